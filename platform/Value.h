#pragma once
// A field value as the store files hold it: null, integer, real or text.
// Conversions follow the forgiving rules of the original data engine:
// numeric text reads as a number, any non-zero number is true.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kiostra {

// GCC 12 warns that the text of a moved Value "may be used uninitialized" wherever a Value
// is moved into a container: a known false positive of its std::variant.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(int64_t(v)) {}
    Value(long v) : v_(int64_t(v)) {}
    Value(long long v) : v_(int64_t(v)) {}
    Value(unsigned v) : v_(int64_t(v)) {}
    Value(bool v) : v_(int64_t(v ? -1 : 0)) {} // True is stored as -1
    Value(double v) : v_(v) {}
    Value(float v) : v_(double(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }

    // Null reads as 0 / 0.0 / "" / false.
    int64_t toInt64() const; // reals round half to even; numeric text is parsed
    int toInt() const { return int(toInt64()); }
    double toDouble() const;
    std::string toText() const; // integers plainly, reals with '.' and no trailing zeros
    bool toBool() const;        // non-zero is true; "True"/"-1" text is true

    const std::variant<std::monostate, int64_t, double, std::string>& raw() const { return v_; }
    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, int64_t, double, std::string> v_;
};

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

} // namespace kiostra
