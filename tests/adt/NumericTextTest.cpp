// Numeric field text read as numbers: integers, 64-bit integers, doubles, or kept as text.
#include <gtest/gtest.h>

#include "adt/AdtDecode.h"

namespace qz {
namespace {

struct NumericCase {
    const char* name;
    std::string text;
    bool decimals;
    Variant expected;
};

std::vector<NumericCase> Cases() {
    using V = Variant;
    return {
        // Integer form (FieldDecimals 0).
        {"LeadingSpaces", "   123", false, V::Integer(123)},
        {"Negative", "   -17", false, V::Integer(-17)},
        {"PlusSign", "+5", false, V::Integer(5)},
        {"MinusZero", "-0", false, V::Integer(0)},
        {"TrailingBlanksAndNuls", std::string("42  \0\0", 6), false, V::Integer(42)},
        {"Int32Max", "2147483647", false, V::Integer(2147483647)},
        {"Int32Min", "-2147483648", false, V::Integer(-2147483647 - 1)},
        {"AboveInt32", "2147483648", false, V::Int64(2147483648)},
        {"BelowInt32", "-2147483649", false, V::Int64(-2147483649)},
        {"Int64Max", "9223372036854775807", false, V::Int64(9223372036854775807)},
        {"Int64Min", "-9223372036854775808", false, V::Int64(-9223372036854775807 - 1)},
        {"AboveInt64IsText", "  9223372036854775808", false, V::String("9223372036854775808")},
        {"ManyLeadingZeros", "0000000000000000000000123", false, V::Integer(123)},
        {"HexByte", "$FF", false, V::Integer(255)},
        {"HexAllOnesWraps", "$FFFFFFFF", false, V::Integer(-1)},
        {"HexLowerCase", " $7fffffff", false, V::Integer(2147483647)},
        {"HexBeyond32BitsIsText", "$100000000", false, V::String("$100000000")},
        {"HexWithoutDigitsIsText", "$", false, V::String("$")},
        {"HexBadDigitIsText", "$G1", false, V::String("$G1")},
        {"FractionInIntegerFieldIsText", "  12.5", false, V::String("12.5")},
        {"InnerSpaceIsText", "12 3", false, V::String("12 3")},
        {"LettersAreText", " abc ", false, V::String("abc")},
        {"SignAloneIsText", " -", false, V::String("-")},
        {"LeadingNulIsText", std::string("\0" "12", 3), false, V::String("12")},
        {"InnerNulIsText", std::string("1\0" "2", 3), false, V::String(std::string("1\0" "2", 3))},
        {"BlanksAreNull", "     ", false, V::Null()},
        {"NulsAreNull", std::string(4, '\0'), false, V::Null()},
        {"ControlBytesAreNull", "\t\r\n ", false, V::Null()},
        {"EmptyIsNull", "", false, V::Null()},

        // Decimal form (FieldDecimals not 0).
        {"Decimal", "  123.45", true, V::Double(123.45)},
        {"DecimalNegative", "-0.5", true, V::Double(-0.5)},
        {"DecimalLeadingPoint", ".5", true, V::Double(0.5)},
        {"DecimalTrailingPoint", "5.", true, V::Double(5.0)},
        {"DecimalWhole", "  7", true, V::Double(7.0)},
        {"Exponent", "1E3", true, V::Double(1000.0)},
        {"NegativeExponent", "1.5e-3", true, V::Double(0.0015)},
        {"ExponentWithoutDigitsIsText", "1e", true, V::String("1e")},
        {"PointAloneIsText", ".", true, V::String(".")},
        {"FifteenSignificantDigits", "123456789012345", true, V::Double(123456789012345.0)},
        {"FifteenDigitsWithTrailingZeros", "12345678901234.50", true, V::Double(12345678901234.5)},
        {"SixteenSignificantDigitsIsText", " 1234567890123456 ", true, V::String("1234567890123456")},
        {"LongFractionIsText", "1.23456789012345678", true, V::String("1.23456789012345678")},
        {"OneSignificantDigitSmall", "0.000000000000000001", true, V::Double(1e-18)},
        {"OneSignificantDigitLarge", "1000000000000000000000", true, V::Double(1e21)},
        {"ZeroWithDecimals", "0.00", true, V::Double(0.0)},
        {"OverflowIsText", "1e400", true, V::String("1e400")},
        {"TrailingLettersAreText", "  12.5xyz", true, V::String("12.5xyz")},
        {"HexIsTextInDecimalField", "$FF", true, V::String("$FF")},
        {"ThousandsSeparatorIsText", "1,234.5", true, V::String("1,234.5")},
        {"DecimalBlankIsNull", "   ", true, V::Null()},
    };
}

class NumericText : public testing::TestWithParam<NumericCase> {};

TEST_P(NumericText, Reads) {
    const NumericCase& c = GetParam();
    Variant out = Variant::String("previous value");
    DecodeNumericText(c.text, c.decimals, out);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(out.Type(), c.expected.Type());
}

INSTANTIATE_TEST_SUITE_P(Forms, NumericText, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<NumericCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz
