#include "expr/QziNumeric.h"

#include <cmath>
#include <cstdlib>

#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {
namespace {

// The largest factorial a Double holds is 170! (about 7.3E306).
constexpr int32_t kLargestFactorial = 170;

// Stores an extended-precision result as a Double: NaN is an invalid operation, a value
// beyond the Double range an overflow, a value too small becomes 0 (or a denormal).
double StoreDouble(long double x) {
    if (std::isnan(x)) throw EInvalidOp(msg::kInvalidFloatOperation);
    const double d = static_cast<double>(x);
    if (std::isinf(d)) throw EOverflow(msg::kFloatOverflow);
    return d;
}

}  // namespace

bool IsNumberText(std::string_view s) {
    // The first occurrence of the locale's decimal separator reads as ".".
    const char separator = Locale().decimalSeparator;
    const size_t separatorAt = separator == '.' ? std::string_view::npos : s.find(separator);
    const size_t n = s.size();
    auto at = [&](size_t k) { return k == separatorAt ? '.' : s[k]; };

    size_t i = 0;
    while (i < n && at(i) == ' ') ++i;
    if (i < n && (at(i) == '+' || at(i) == '-')) ++i;
    const size_t body = i;
    while (i < n && IsAsciiDigit(at(i))) ++i;
    if (i < n && at(i) == '.') {
        ++i;
        while (i < n && IsAsciiDigit(at(i))) ++i;
    }
    if (i < n && (at(i) == 'E' || at(i) == 'e')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-')) ++i;
        const size_t digits = i;
        while (i < n && IsAsciiDigit(at(i))) ++i;
        if (i == digits) return false;
    }
    return i == n && i > body;
}

std::string CleanNumberText(std::string_view s) {
    const LocaleProfile& locale = Locale();
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c != ',' && c != locale.thousandSeparator) out += c;
    }
    const std::string& currency = locale.currencyString;
    size_t at = currency.empty() ? std::string::npos : out.find(currency);
    if (at != std::string::npos) {
        out.erase(at, currency.size());
    } else if ((at = out.find('$')) != std::string::npos) {
        out.erase(at, 1);
    }
    return out;
}

bool IsDateText(std::string_view s) {
    const LocaleProfile& locale = Locale();
    if (s.find(locale.dateSeparator) == std::string_view::npos &&
        s.find(locale.timeSeparator) == std::string_view::npos)
        return false;
    double date = 0;
    return TextToDateTime(s, date);
}

Variant NumericOperand(const Variant& v) {
    const unsigned type = static_cast<unsigned>(v.Type()) & 0xFFFu;
    if (type == varNull || type == varEmpty) return Variant::Integer(0);
    std::string scratch;
    const std::string_view text = TextView(v, scratch);
    if (type == varDate && IsDateText(text)) return Variant::Date(v.DoubleValue());
    std::string cleaned = CleanNumberText(text);
    if (!IsNumberText(cleaned)) return Variant::Integer(0);
    Variant result;
    result.StringBuffer().swap(cleaned);
    return result;
}

long double IntPower(long double base, int32_t n) {
    long double result = 1;
    long double x = base;
    int64_t k = std::llabs(static_cast<long long>(n));
    while (k > 0) {
        if (k % 2 != 0) {
            result *= x;
            --k;
        } else {
            k /= 2;
            x *= x;
        }
    }
    if (n >= 0) return result;
    if (result == 0) {
        // A true zero base has no reciprocal; a non-zero base whose power fell below the
        // extended range has a reciprocal beyond it.
        if (base == 0) throw EZeroDivide(msg::kFloatDivisionByZero);
        throw EOverflow(msg::kFloatOverflow);
    }
    return 1 / result;
}

double Power(double base, double exponent) {
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    const long double b = base;
    const long double e = exponent;
    const bool integral = std::trunc(e) == e;
    if (integral && std::fabs(e) <= 2147483647.0L) return StoreDouble(IntPower(b, static_cast<int32_t>(e)));
    if (b == 0) throw EZeroDivide(msg::kFloatDivisionByZero);
    // A negative base has a real power only for a whole exponent; beyond the 32-bit range the
    // library power gives it the sign of the exponent's parity.
    if (b < 0 && !integral) throw EInvalidOp(msg::kInvalidFloatOperation);
    return StoreDouble(std::pow(b, e));
}

Variant Factorial(int32_t n) {
    if (n < 0) throw EInvalidOp(msg::kInvalidFloatOperation);
    if (n > kLargestFactorial) throw EOverflow(msg::kFloatOverflow);
    Variant result = Variant::Integer(1);
    for (int32_t k = 2; k <= n; ++k) result = Multiply(Variant::Integer(k), result);
    return result;
}

}  // namespace qz
