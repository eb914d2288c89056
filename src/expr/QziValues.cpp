// The value rules: every binary operation looks up the rule for its pair of operand classes in
// the class matrix, then the implementation for that rule in the operation table, and runs
// that one implementation. Conversions follow the value's type code.
#include "expr/QziValues.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "expr/QziUtils.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace qz {
namespace {

// The length of a text value (a wide text gives at most one character per code unit); 0 for
// the other values, whose texts are short.
uint64_t TextLengthOf(const Variant& v) {
    if (v.Type() == varString) return v.StringValue().size();
    if (v.Type() == varOleStr) return v.WideValue().size();
    return 0;
}

// ---- Faults ------------------------------------------------------------------------------

[[noreturn]] void FailOperation() { throw EVariantError(msg::kInvalidVariantOperation); }
[[noreturn]] void FailConversion() { throw EVariantError(msg::kInvalidVariantConversion); }
[[noreturn]] void FailDivByZero() { throw EDivByZero(msg::kDivisionByZero); }
[[noreturn]] void FailZeroDivide() { throw EZeroDivide(msg::kFloatDivisionByZero); }
[[noreturn]] void FailInvalidFloat() { throw EInvalidOp(msg::kInvalidFloatOperation); }
[[noreturn]] void FailOverflow() { throw EOverflow(msg::kFloatOverflow); }

// The type code without the flag bits above 0xFFF.
unsigned BaseType(const Variant& v) { return static_cast<unsigned>(v.Type()) & 0xFFFu; }

// Integer-valued codes whose payload is an exact 64-bit integer (Smallint, Integer, Byte, Int64).
bool HoldsExactInteger(const Variant& v) {
    const unsigned t = BaseType(v);
    return t == varSmallint || t == varInteger || t == varByte || t == varInt64;
}

// ---- The class matrix --------------------------------------------------------------------

// The rule that a binary operation (and Compare) applies: the class whose rule decides, or
// Error for pairs that no operation accepts.
enum class TRule : uint8_t { Error, Null, Integer, Real, Currency, Text, Boolean, Date };

// kRuleMatrix[class of the left operand][class of the right operand]. Empty on either side is
// an error; Null spreads; Date dominates every other class, then Currency; Text meets a number
// as a Real (Integer and Real) and a Boolean as a Boolean; Integer and Boolean stay Integer.
constexpr TRule kRuleMatrix[8][8] = {
    //             Empty        Null         Integer        Real           Currency        Text           Boolean        Date
    /* Empty    */ {TRule::Error, TRule::Error, TRule::Error,    TRule::Error,    TRule::Error,    TRule::Error,    TRule::Error,    TRule::Error},
    /* Null     */ {TRule::Error, TRule::Null,  TRule::Null,     TRule::Null,     TRule::Null,     TRule::Null,     TRule::Null,     TRule::Null},
    /* Integer  */ {TRule::Error, TRule::Null,  TRule::Integer,  TRule::Real,     TRule::Currency, TRule::Real,     TRule::Integer,  TRule::Date},
    /* Real     */ {TRule::Error, TRule::Null,  TRule::Real,     TRule::Real,     TRule::Currency, TRule::Real,     TRule::Real,     TRule::Date},
    /* Currency */ {TRule::Error, TRule::Null,  TRule::Currency, TRule::Currency, TRule::Currency, TRule::Currency, TRule::Currency, TRule::Date},
    /* Text     */ {TRule::Error, TRule::Null,  TRule::Real,     TRule::Real,     TRule::Currency, TRule::Text,     TRule::Boolean,  TRule::Date},
    /* Boolean  */ {TRule::Error, TRule::Null,  TRule::Integer,  TRule::Real,     TRule::Currency, TRule::Boolean,  TRule::Boolean,  TRule::Date},
    /* Date     */ {TRule::Error, TRule::Null,  TRule::Date,     TRule::Date,     TRule::Date,     TRule::Date,     TRule::Date,     TRule::Date},
};

TRule SelectRule(const Variant& a, const Variant& b) {
    return kRuleMatrix[static_cast<int>(ValueClass(a))][static_cast<int>(ValueClass(b))];
}

// ---- The operation table -----------------------------------------------------------------

enum class TOp : uint8_t { Add, Subtract, Multiply, Divide, IntDivide, Modulo, And, Or };

// The implementations that the rules name. The integer rule and the real rule are also the
// fallbacks that the other classes use.
enum class TImpl : uint8_t {
    Fail,                // "Invalid variant operation"
    Null,                // the result is Null
    IntegerRule,         // 32-bit integers; Add/Subtract/Multiply overflow redone by RealRule
    RealRule,            // Doubles
    CurrencySum,         // exact sums of 1/10000 units
    CurrencyDifference,
    CurrencyProduct,
    CurrencyQuotient,
    Concatenate,         // ToText(A) followed by ToText(B)
    Logical,             // ToBoolean of both, a Boolean result
    DateSum,             // real sum typed Date
    DateDifference,      // Date - Date is a Double number of days; otherwise typed Date
};

// kOperationTable[rule][operation]: what each rule does for each binary operation.
constexpr TImpl kOperationTable[8][8] = {
    //              Add                 Subtract                  Multiply                Divide                  IntDivide           Modulo              And                 Or
    /* Error    */ {TImpl::Fail,        TImpl::Fail,              TImpl::Fail,            TImpl::Fail,            TImpl::Fail,        TImpl::Fail,        TImpl::Fail,        TImpl::Fail},
    /* Null     */ {TImpl::Null,        TImpl::Null,              TImpl::Null,            TImpl::Null,            TImpl::Null,        TImpl::Null,        TImpl::Null,        TImpl::Null},
    /* Integer  */ {TImpl::IntegerRule, TImpl::IntegerRule,       TImpl::IntegerRule,     TImpl::RealRule,        TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule},
    /* Real     */ {TImpl::RealRule,    TImpl::RealRule,          TImpl::RealRule,        TImpl::RealRule,        TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule},
    /* Currency */ {TImpl::CurrencySum, TImpl::CurrencyDifference, TImpl::CurrencyProduct, TImpl::CurrencyQuotient, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule},
    /* Text     */ {TImpl::Concatenate, TImpl::RealRule,          TImpl::RealRule,        TImpl::RealRule,        TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule},
    /* Boolean  */ {TImpl::RealRule,    TImpl::RealRule,          TImpl::RealRule,        TImpl::RealRule,        TImpl::IntegerRule, TImpl::IntegerRule, TImpl::Logical,     TImpl::Logical},
    /* Date     */ {TImpl::DateSum,     TImpl::DateDifference,    TImpl::RealRule,        TImpl::RealRule,        TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule, TImpl::IntegerRule},
};

// ---- Real arithmetic ---------------------------------------------------------------------

double RealQuotient(double x, double y) {
    if (y == 0) {
        if (x == 0 || std::isnan(x)) FailInvalidFloat();
        FailZeroDivide();
    }
    return x / y;
}

double RealResult(TOp op, double x, double y) {
    switch (op) {
        case TOp::Add: return CheckedReal(x + y);
        case TOp::Subtract: return CheckedReal(x - y);
        case TOp::Multiply: return CheckedReal(x * y);
        case TOp::Divide: return CheckedReal(RealQuotient(x, y));
        default: FailOperation();  // the table never sends DIV, MOD, AND or OR here
    }
}

Variant RealRule(TOp op, const Variant& a, const Variant& b) {
    const double x = ToReal(a);
    const double y = ToReal(b);
    return Variant::Double(RealResult(op, x, y));
}

// ---- Integer arithmetic ------------------------------------------------------------------

bool FitsInt32(int64_t x) {
    return x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max();
}

Variant IntegerRule(TOp op, const Variant& a, const Variant& b) {
    const int64_t x = ToInteger(a);
    const int64_t y = ToInteger(b);
    int64_t r = 0;
    switch (op) {
        case TOp::Add: r = x + y; break;
        case TOp::Subtract: r = x - y; break;
        case TOp::Multiply: r = x * y; break;
        case TOp::IntDivide:
            if (y == 0) FailDivByZero();
            r = x / y;  // truncated toward zero
            break;
        case TOp::Modulo:
            if (y == 0) FailDivByZero();
            return Variant::Integer(static_cast<int32_t>(x % y));  // signed like the dividend
        case TOp::And: return Variant::Integer(static_cast<int32_t>(x & y));
        case TOp::Or: return Variant::Integer(static_cast<int32_t>(x | y));
        case TOp::Divide: return RealRule(op, a, b);
    }
    if (FitsInt32(r)) return Variant::Integer(static_cast<int32_t>(r));
    // Beyond 32 bits: sums, differences and products are done again by the real rule. The one
    // quotient that does not fit (-2147483648 DIV -1) is the exact Double 2147483648.
    if (op == TOp::IntDivide) return Variant::Double(static_cast<double>(r));
    return RealRule(op, a, b);
}

// ---- Currency arithmetic -----------------------------------------------------------------
// A currency is a signed 64-bit count of 1/10000 units. Sums, differences and products with
// integers are exact; products and quotients with reals are computed in extended precision
// and rounded to the nearest unit, ties to even. A result beyond the 64-bit range of units
// fails with "Floating point overflow", as a real result beyond the Double range does.

constexpr int64_t kUnitsPerCurrency = 10000;

using Int128 = __int128;

int64_t UnitsOf(Int128 units) {
    if (units < std::numeric_limits<int64_t>::min() || units > std::numeric_limits<int64_t>::max())
        FailOverflow();
    return static_cast<int64_t>(units);
}

// x rounded to the nearest integer, ties to even (the default rounding mode is never changed).
long double RoundHalfEvenL(long double x) { return std::nearbyint(x); }

int64_t UnitsOf(long double units) {
    if (std::isnan(units)) FailInvalidFloat();
    const long double r = RoundHalfEvenL(units);
    if (!(r >= -0x1p63L && r < 0x1p63L)) FailOverflow();
    return static_cast<int64_t>(r);
}

// n / d rounded to the nearest integer, ties to even; d is not 0.
Int128 DivideHalfEven(Int128 n, Int128 d) {
    Int128 q = n / d;
    const Int128 r = n % d;
    if (r == 0) return q;
    const Int128 twiceRest = 2 * (r < 0 ? -r : r);
    const Int128 absDivisor = d < 0 ? -d : d;
    if (twiceRest > absDivisor || (twiceRest == absDivisor && (q & 1) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

// Values that take part in currency arithmetic as exact integers: the Integer class, 64-bit
// integers and Booleans (True is -1).
bool IntegerForCurrency(const Variant& v, int64_t& out) {
    if (HoldsExactInteger(v)) {
        out = v.Int64Value();
        return true;
    }
    if (BaseType(v) == varBoolean) {
        out = v.BooleanValue() ? -1 : 0;
        return true;
    }
    return false;
}

int64_t CurrencyProduct(const Variant& a, const Variant& b) {
    const bool aCurrency = BaseType(a) == varCurrency;
    const bool bCurrency = BaseType(b) == varCurrency;
    if (aCurrency && bCurrency) {
        return UnitsOf(DivideHalfEven(Int128(a.CurrencyUnits()) * b.CurrencyUnits(), kUnitsPerCurrency));
    }
    const Variant& money = aCurrency ? a : b;
    const Variant& factor = aCurrency ? b : a;
    int64_t whole = 0;
    if (IntegerForCurrency(factor, whole)) return UnitsOf(Int128(money.CurrencyUnits()) * whole);
    const long double f = ToReal(factor);
    return UnitsOf(static_cast<long double>(money.CurrencyUnits()) * f);
}

// A currency divided by a value that is not a currency.
int64_t CurrencyQuotient(int64_t units, const Variant& divisor) {
    int64_t whole = 0;
    if (IntegerForCurrency(divisor, whole)) {
        if (whole == 0) {
            if (units == 0) FailInvalidFloat();
            FailZeroDivide();
        }
        return UnitsOf(DivideHalfEven(units, whole));
    }
    const double d = ToReal(divisor);
    if (d == 0) {
        if (units == 0) FailInvalidFloat();
        FailZeroDivide();
    }
    return UnitsOf(static_cast<long double>(units) / d);
}

Variant CurrencyRule(TImpl impl, const Variant& a, const Variant& b) {
    switch (impl) {
        case TImpl::CurrencySum:
        case TImpl::CurrencyDifference: {
            const int64_t x = ToCurrency(a);
            const int64_t y = ToCurrency(b);
            int64_t r = 0;
            const bool overflow = impl == TImpl::CurrencySum ? __builtin_add_overflow(x, y, &r)
                                                             : __builtin_sub_overflow(x, y, &r);
            if (overflow) FailOverflow();
            return Variant::Currency(r);
        }
        case TImpl::CurrencyProduct: return Variant::Currency(CurrencyProduct(a, b));
        default: break;
    }
    // Quotient: only a currency divided by something else stays a currency; any value divided
    // by a currency is a Double.
    if (BaseType(b) == varCurrency || BaseType(a) != varCurrency) return RealRule(TOp::Divide, a, b);
    return Variant::Currency(CurrencyQuotient(a.CurrencyUnits(), b));
}

// ---- One binary operation ----------------------------------------------------------------

Variant Binary(TOp op, const Variant& a, const Variant& b) {
    const TRule rule = SelectRule(a, b);
    const TImpl impl = kOperationTable[static_cast<int>(rule)][static_cast<int>(op)];
    switch (impl) {
        case TImpl::Fail: FailOperation();
        case TImpl::Null: return Variant::Null();
        case TImpl::IntegerRule: return IntegerRule(op, a, b);
        case TImpl::RealRule: return RealRule(op, a, b);
        case TImpl::CurrencySum:
        case TImpl::CurrencyDifference:
        case TImpl::CurrencyProduct:
        case TImpl::CurrencyQuotient: return CurrencyRule(impl, a, b);
        case TImpl::Concatenate: {
            Variant result;
            std::string& text = result.StringBuffer();
            CheckBuiltTextLength(TextLengthOf(a) + TextLengthOf(b));
            AppendText(text, a);
            AppendText(text, b);
            return result;
        }
        case TImpl::Logical: {
            const bool x = ToBoolean(a);
            const bool y = ToBoolean(b);
            return Variant::Boolean(op == TOp::And ? (x && y) : (x || y));
        }
        case TImpl::DateSum: {
            const double x = ToReal(a);
            const double y = ToReal(b);
            return Variant::Date(RealResult(TOp::Add, x, y));
        }
        case TImpl::DateDifference: {
            const double x = ToReal(a);
            const double y = ToReal(b);
            const double days = RealResult(TOp::Subtract, x, y);
            if (BaseType(a) == varDate && BaseType(b) == varDate) return Variant::Double(days);
            return Variant::Date(days);
        }
    }
    FailOperation();
}

// ---- Comparison --------------------------------------------------------------------------

template <typename T>
TCompareResult Order(const T& x, const T& y) {
    if (x < y) return TCompareResult::Less;
    if (y < x) return TCompareResult::Greater;
    return TCompareResult::Equal;  // also for NaN, which no expression produces
}

// The real value of an operand for comparison. 64-bit integers are kept exact: extended
// precision holds every 64-bit integer and every Double, so two different integers never
// compare equal through rounding to a Double.
long double RealForCompare(const Variant& v) {
    if (BaseType(v) == varInt64) return static_cast<long double>(v.Int64Value());
    return ToReal(v);
}

// The currency units of an operand for comparison, and on which side of the currency range it
// lies: -1 below, +1 above, 0 within (units valid). A value beyond the range is less or
// greater than every currency, so comparing it never fails.
int UnitsForCompare(const Variant& v, int64_t& units) {
    const unsigned t = BaseType(v);
    if (t == varCurrency) {
        units = v.CurrencyUnits();
        return 0;
    }
    int64_t whole = 0;
    long double scaled = 0;
    if (IntegerForCurrency(v, whole)) {
        scaled = static_cast<long double>(whole) * kUnitsPerCurrency;
    } else {
        scaled = static_cast<long double>(ToReal(v)) * kUnitsPerCurrency;
        if (std::isnan(scaled)) FailInvalidFloat();
        scaled = RoundHalfEvenL(scaled);
    }
    if (scaled < -0x1p63L) return -1;
    if (scaled >= 0x1p63L) return 1;
    units = static_cast<int64_t>(scaled);
    return 0;
}

TCompareResult CompareCurrency(const Variant& a, const Variant& b) {
    int64_t x = 0;
    int64_t y = 0;
    const int sideA = UnitsForCompare(a, x);
    const int sideB = UnitsForCompare(b, y);
    if (sideA != 0 || sideB != 0) return Order(sideA, sideB);
    return Order(x, y);
}

// ---- Conversion helpers ------------------------------------------------------------------

int32_t RoundToInt32(double x) {
    if (std::isnan(x)) FailInvalidFloat();
    const double r = RoundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) FailInvalidFloat();
    return static_cast<int32_t>(r);
}

int32_t CurrencyToInt32(int64_t units) {
    const Int128 r = DivideHalfEven(units, kUnitsPerCurrency);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        FailInvalidFloat();
    return static_cast<int32_t>(r);
}

double CurrencyToReal(int64_t units) {
    return static_cast<double>(static_cast<long double>(units) / kUnitsPerCurrency);
}

void AppendInteger(std::string& out, int64_t x) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
    out.append(digits, end);
}

}  // namespace

// ---- Public operations -------------------------------------------------------------------

TValueClass ValueClass(const Variant& v) {
    switch (BaseType(v)) {
        case varNull: return TValueClass::Null;
        case varSmallint:
        case varInteger:
        case varByte: return TValueClass::Integer;
        case varSingle:
        case varDouble:
        case varInt64: return TValueClass::Real;
        case varCurrency: return TValueClass::Currency;
        case varOleStr:
        case varString: return TValueClass::Text;
        case varBoolean: return TValueClass::Boolean;
        case varDate: return TValueClass::Date;
        default: return TValueClass::Empty;
    }
}

Variant Add(const Variant& a, const Variant& b) { return Binary(TOp::Add, a, b); }
Variant Subtract(const Variant& a, const Variant& b) { return Binary(TOp::Subtract, a, b); }
Variant Multiply(const Variant& a, const Variant& b) { return Binary(TOp::Multiply, a, b); }
Variant Divide(const Variant& a, const Variant& b) { return Binary(TOp::Divide, a, b); }
Variant IntDivide(const Variant& a, const Variant& b) { return Binary(TOp::IntDivide, a, b); }
Variant Modulo(const Variant& a, const Variant& b) { return Binary(TOp::Modulo, a, b); }
Variant And(const Variant& a, const Variant& b) { return Binary(TOp::And, a, b); }
Variant Or(const Variant& a, const Variant& b) { return Binary(TOp::Or, a, b); }

Variant Not(const Variant& a) {
    const unsigned t = BaseType(a);
    if (t == varNull) return Variant::Null();
    if (t == varBoolean) return Variant::Boolean(!a.BooleanValue());
    const bool numeric = (t >= 2 && t <= 10) || (t >= 12 && t <= 17) || t == varInt64 || t == varString;
    if (!numeric) FailOperation();
    return Variant::Integer(~ToInteger(a));
}

TCompareResult Compare(const Variant& a, const Variant& b) {
    switch (SelectRule(a, b)) {
        case TRule::Error: FailOperation();
        case TRule::Null:
            if (BaseType(a) == varNull) return BaseType(b) == varNull ? TCompareResult::Equal : TCompareResult::Less;
            return TCompareResult::Greater;
        case TRule::Integer: {
            const int32_t x = ToInteger(a);
            return Order(x, ToInteger(b));
        }
        case TRule::Real:
        case TRule::Date: {
            const long double x = RealForCompare(a);
            return Order(x, RealForCompare(b));
        }
        case TRule::Currency: return CompareCurrency(a, b);
        case TRule::Text: {
            std::string scratchA;
            std::string scratchB;
            const std::string_view x = TextView(a, scratchA);
            const std::string_view y = TextView(b, scratchB);
            // char_traits<char> orders characters as unsigned bytes; a shorter prefix is less.
            const int c = x.compare(y);
            return c < 0 ? TCompareResult::Less : (c > 0 ? TCompareResult::Greater : TCompareResult::Equal);
        }
        case TRule::Boolean: {
            const bool x = ToBoolean(a);
            return Order(x, ToBoolean(b));
        }
    }
    FailOperation();
}

// ---- Conversions -------------------------------------------------------------------------

int32_t ToInteger(const Variant& v) {
    switch (BaseType(v)) {
        case varEmpty: return 0;
        case varSmallint:
        case varInteger:
        case varByte: return v.IntegerValue();
        case varSingle:
        case varDouble:
        case varDate: return RoundToInt32(v.DoubleValue());
        case varInt64:
            if (!FitsInt32(v.Int64Value())) FailInvalidFloat();
            return static_cast<int32_t>(v.Int64Value());
        case varCurrency: return CurrencyToInt32(v.CurrencyUnits());
        case varBoolean: return v.BooleanValue() ? -1 : 0;
        case varString:
        case varOleStr: {
            std::string scratch;
            int32_t out = 0;
            if (!TextToInteger(TextView(v, scratch), out)) FailConversion();
            return out;
        }
        default: FailConversion();
    }
}

double ToReal(const Variant& v) {
    switch (BaseType(v)) {
        case varEmpty: return 0;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: return static_cast<double>(v.Int64Value());
        case varSingle:
        case varDouble:
        case varDate: return v.DoubleValue();
        case varCurrency: return CurrencyToReal(v.CurrencyUnits());
        case varBoolean: return v.BooleanValue() ? -1 : 0;
        case varString:
        case varOleStr: {
            std::string scratch;
            double out = 0;
            // A number beyond the Double range does not read as a Double either.
            if (!TextToDouble(TextView(v, scratch), out) || !std::isfinite(out)) FailConversion();
            return out;
        }
        default: FailConversion();
    }
}

bool ToBoolean(const Variant& v) {
    switch (BaseType(v)) {
        case varEmpty: return false;
        case varBoolean: return v.BooleanValue();
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: return v.Int64Value() != 0;
        case varCurrency: return v.CurrencyUnits() != 0;
        case varSingle:
        case varDouble:
        case varDate: return v.DoubleValue() != 0;
        case varString:
        case varOleStr: {
            std::string scratch;
            bool out = false;
            if (!TextToBoolean(TextView(v, scratch), out)) FailConversion();
            return out;
        }
        default: FailConversion();
    }
}

double ToDate(const Variant& v) {
    switch (BaseType(v)) {
        case varString:
        case varOleStr: {
            std::string scratch;
            double out = 0;
            if (!TextToDateTime(TextView(v, scratch), out)) FailConversion();
            return out;
        }
        case varEmpty:
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64:
        case varSingle:
        case varDouble:
        case varDate:
        case varCurrency:
        case varBoolean: return ToReal(v);
        default: FailConversion();
    }
}

int64_t ToCurrency(const Variant& v) {
    switch (BaseType(v)) {
        case varCurrency: return v.CurrencyUnits();
        case varEmpty: return 0;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: return UnitsOf(Int128(v.Int64Value()) * kUnitsPerCurrency);
        case varBoolean: return v.BooleanValue() ? -kUnitsPerCurrency : 0;
        case varSingle:
        case varDouble:
        case varDate:
        case varString:
        case varOleStr: return UnitsOf(static_cast<long double>(ToReal(v)) * kUnitsPerCurrency);
        default: FailConversion();
    }
}

void AppendText(std::string& out, const Variant& v) {
    switch (BaseType(v)) {
        case varEmpty: return;
        case varString: out += v.StringValue(); return;
        case varOleStr: AppendWideToAnsi(out, v.WideValue()); return;
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: AppendInteger(out, v.Int64Value()); return;
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varBoolean:
            if (!AppendVarText(out, v)) FailConversion();
            return;
        default: FailConversion();
    }
}

std::string_view TextView(const Variant& v, std::string& scratch) {
    if (BaseType(v) == varString) return v.StringValue();
    scratch.clear();
    AppendText(scratch, v);
    return scratch;
}

std::string ToText(const Variant& v) {
    if (BaseType(v) == varString) return v.StringValue();
    std::string text;
    AppendText(text, v);
    return text;
}

std::string ValueText(const Variant& v) {
    if (BaseType(v) == varNull) return std::string();
    return ToText(v);
}

std::string_view ValueTextView(const Variant& v, std::string& scratch) {
    if (BaseType(v) == varNull) return std::string_view();
    return TextView(v, scratch);
}

double CheckedReal(double x) {
    if (std::isnan(x)) FailInvalidFloat();
    if (std::isinf(x)) FailOverflow();
    return x;
}

Variant CheckedDouble(double x) { return Variant::Double(CheckedReal(x)); }

}  // namespace qz
