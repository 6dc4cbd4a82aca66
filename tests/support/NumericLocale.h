#pragma once
// The numeric locale the tests run under.
#include <initializer_list>
#include <string>

namespace kiostra::test {

// The suite pins LC_NUMERIC to "C" as both programs do, unless KIOSTRA_TEST_NATIVE_NUMERIC is
// set: scripts/test.sh sets it for its Greek pass, so that every test also meets the decimal
// comma of a Greek desktop in the C library, with no second guard to hide a locale-bound
// conversion.
void pinNumericLocaleUnlessAsked();

// LC_NUMERIC set to the first of `names` the machine has, for the scope's life; inactive
// when it has none of them (the test then skips).
class NumericLocaleScope {
public:
    explicit NumericLocaleScope(std::initializer_list<const char*> names);
    ~NumericLocaleScope();
    NumericLocaleScope(const NumericLocaleScope&) = delete;
    NumericLocaleScope& operator=(const NumericLocaleScope&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// As on a Greek desktop: decimal comma.
class GreekNumericScope : public NumericLocaleScope {
public:
    GreekNumericScope() : NumericLocaleScope({"el_GR.UTF-8", "el_GR.utf8"}) {}
};

// The C library's own: decimal point.
class CNumericScope : public NumericLocaleScope {
public:
    CNumericScope() : NumericLocaleScope({"C"}) {}
};

} // namespace kiostra::test
