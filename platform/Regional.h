#pragma once
// Greek regional conventions, fixed whatever the machine's locale: decimal comma, thousands
// dot, dates dd/MM/yyyy, times HH:mm; VB's Format patterns, CInt/CLng, IsNumeric, IsDate;
// and the one text form of dates in the store files.
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiostra::regional {

// A VB run-time error (6 overflow, 13 type mismatch) raised by a conversion.
class VbError : public std::runtime_error {
public:
    VbError(int number, std::string message) : std::runtime_error(std::move(message)), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// VB Format of a number with a numeric pattern ("###,###,##0.00", "##0.0", "0.00",
// "000,000,000.00000", "0"): rounds half away from zero at the pattern's decimals, Greek
// separators ("1.234,50"). Only the first section of a ";" pattern is used; a value that
// rounds to zero shows no minus sign.
std::string format(double value, std::string_view pattern);

// The value as plain decimal text ("-1234.50000": '.' separator, no grouping) rounded half
// away from zero at `decimals` places, read at VB's precision of 15 significant digits so that
// binary noise (100.4 - 50.6) does not show. VbError 6 for infinity and NaN.
std::string roundedText(double value, int decimals);

// Plain C-form numbers ('.' separator, no grouping) for figures that are stored, sent to a
// register or compared. These never consult the process locale, which on a Greek desktop
// would read "12.34" as 12 and print a comma.
// The value rounded half away from zero at `decimals` places, as roundedText reads it.
double rounded(double value, int decimals);
// "12.34", "-0.5", "3", "1e-3" → the number; blanks around are allowed, nothing else.
std::optional<double> parsePlain(std::string_view text);
// The shortest C-form text that reads back as the same double ("0.1", "12.62", "3").
std::string plainText(double value);
// As printf's "%.*f" and "%.*g" in the C locale.
std::string fixedText(double value, int decimals);
std::string generalText(double value, int significantDigits);

// Number typed the Greek way: decimal comma, optional thousands dots, optional sign and blanks.
// Thousands dots must stand between groups of three ("1.234"); "1.5" is refused rather than
// read as fifteen. No exponents, currency signs or hex forms.
std::optional<double> parseNumber(std::string_view text);
bool isNumeric(std::string_view text);
// CInt / CLng: round half to even; VbError 6 outside the type's range, 13 for non-numeric text.
int16_t cInt(double v);
int32_t cLng(double v);
int16_t cInt(std::string_view text);
int32_t cLng(std::string_view text);
// CSng/CDbl of Greek text (VbError 13 when not numeric).
double cDbl(std::string_view text);

// IsDate / CDate on Greek input: d/m/yyyy, d-m-yyyy, d.m.yyyy, two-digit years (00-29 → 20xx,
// 30-99 → 19xx).
std::optional<QDate> parseDate(std::string_view text);
bool isDate(std::string_view text);
std::optional<QTime> parseTime(std::string_view text);

std::string formatDate(const QDate& d); // dd/MM/yyyy
std::string formatTime(const QTime& t); // HH:mm

// The store-file text form: "YYYY-MM-DD HH:MM:SS"; a date alone at 00:00:00, a time alone on
// 1899-12-30.
std::string toDbText(const QDate& d);
std::string toDbText(const QDateTime& dt);
std::string toDbText(const QTime& t);
std::optional<QDateTime> fromDbText(std::string_view text);

} // namespace kiostra::regional
