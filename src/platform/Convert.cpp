// Values as text: the standard variant conversion with the locale profile.
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/DateText.h"
#include "platform/DateTime.h"
#include "platform/DigitText.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

namespace {

void AppendInteger(std::string& out, int64_t x) {
    // 24 bytes hold the longest int64 text, which is 20 characters with its sign.
    char buf[24];
    digits::AppendRange(out, buf, digits::Signed(buf, x));
}

}  // namespace

// digits is clamped to 1..17, and 17 significant digits are enough to tell any two doubles apart.
// For NaN and infinities it returns false before anything is appended.
bool AppendFloatText(std::string& out, double v, int digits) {
    if (!std::isfinite(v)) return false;
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    char buf[kGeneralTextCapacity];
    out.append(buf, FormatGeneral(buf, v, digits));
    return true;
}

std::string FloatToText(double v, int digits) {
    std::string out;
    if (!AppendFloatText(out, v, digits)) throw EVariantError(msg::kInvalidVariantConversion);
    return out;
}

void AppendCurrencyText(std::string& out, int64_t units) {
    char buf[kValueTextRoom];
    digits::AppendRange(out, buf, WriteCurrencyText(buf, units));
}

// Empty succeeds and appends nothing. Null and any type not listed here return false, and the
// variant-to-text callers above turn that false into an EVariantError.
bool AppendVarText(std::string& out, const Variant& v) {
    switch (v.Type()) {
        case varEmpty:
            return true;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64:
            AppendInteger(out, v.Int64Value());
            return true;
        case varSingle:
            return AppendFloatText(out, v.DoubleValue(), 7);
        case varDouble:
            return AppendFloatText(out, v.DoubleValue(), 15);
        case varCurrency:
            AppendCurrencyText(out, v.CurrencyUnits());
            return true;
        case varDate:
            return AppendDateTimeText(out, v.DoubleValue());
        case varBoolean:
            out += v.BooleanValue() ? "True" : "False";
            return true;
        case varString:
            out += v.StringValue();
            return true;
        case varOleStr:
            AppendWideToAnsi(out, v.WideValue());
            return true;
        case varNull:
            return false;
    }
    return false;
}

std::string VarToText(const Variant& v) {
    // Strings are returned directly, without going through an appended buffer.
    if (v.Type() == varString) return v.StringValue();
    std::string out;
    if (!AppendVarText(out, v)) throw EVariantError(msg::kInvalidVariantConversion);
    return out;
}

// std::round moves halves away from zero, and an odd result is pulled back one step toward zero.
// Example: 2.5 rounds to 3, which is odd, so the result is 2; -2.5 rounds to -3, which becomes -2;
// 3.5 rounds to 4 and stays. NaN and infinities are returned unchanged.
double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    double r = std::round(x);  // halves away from zero
    if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0) r -= (x > 0 ? 1.0 : -1.0);
    return r;
}

}  // namespace qz
