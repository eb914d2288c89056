/*
 * Tests the helpers that build a converted text line: qualifier quoting, selecting fields from a
 * name list, a field type's letter, and a field value's text. Each helper is called directly, with
 * literal inputs and the exact expected strings.
 */
#include "app/TextLine.h"

#include <gtest/gtest.h>

#include "platform/DateTime.h"

namespace qz {
namespace {

// Each occurrence of the qualifier is doubled and the result is enclosed in it; an empty qualifier
// leaves the value as it is. For "aab" with "ab", the one occurrence gives "aabab", and enclosing
// gives "abaababab".
TEST(QuoteValue, QualifiersAreDoubledAndValuesEnclosed) {
    const struct {
        const char* value;
        const char* qualifier;
        const char* expected;
    } cases[] = {
        {"ab", "|", "|ab|"},
        {"a|b", "|", "|a||b|"},
        {"||", "|", "||||||"},
        {"ab", "", "ab"},
        {"say \"hi\"", "\"", "\"say \"\"hi\"\"\""},
        {"x''y", "''", "''x''''y''"},
        {"'''", "''", "'''''''''''"},
        {"abab", "ab", "abababababab"},
        {"aab", "ab", "abaababab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " with " + c.qualifier);
        EXPECT_EQ(QuoteValue(c.value, c.qualifier), c.expected);
    }
}

// Run time is what this test exercises; its assertions only bound the size of the result.
TEST(QuoteValue, LongValueWithTwoCharacterQualifierIsLinear) {
    const std::string value(2'000'000, '\'');
    const std::string quoted = QuoteValue(value, "''");
    // Every position from the end on starts an occurrence once the tail is qualified.
    EXPECT_EQ(quoted.size() % 2, 0u);
    EXPECT_GT(quoted.size(), value.size() * 2);
}

// An empty list selects every field. Otherwise only whole names listed before a ';' match, in any
// letter case, so "zipcode;" does not select ZIP.
TEST(FieldSelection, WholeNamesCaseInsensitive) {
    EXPECT_TRUE(FieldSelected("", "Anything"));
    EXPECT_TRUE(FieldSelected("zip;name;", "NAME"));
    EXPECT_TRUE(FieldSelected("zip;name;", "Zip"));
    EXPECT_FALSE(FieldSelected("zip;name;", "CITY"));
    EXPECT_FALSE(FieldSelected("zipcode;", "ZIP"));
    EXPECT_FALSE(FieldSelected("zip;", "IP"));
}

// Codes 0 to 28 each have a letter; any code outside that range gives '?'.
TEST(TypeLetters, EveryCodeAndUnknownOnes) {
    std::string letters;
    for (int code = 0; code <= 28; ++code) letters.push_back(TypeLetter(code));
    EXPECT_EQ(letters, "ULNDSMBIVCDISTTARCMLCRMTTTNNN");
    EXPECT_EQ(TypeLetter(29), '?');
    EXPECT_EQ(TypeLetter(-1), '?');
    EXPECT_EQ(TypeLetter(3584), '?');
}

// The leading "<" separates an empty value from a failed append, which returns "#error#".
std::string FieldText(const Variant& v, int type = 4) {
    std::string out = "<";
    if (!AppendFieldText(out, v, type)) return "#error#";
    return out;
}

// A wide character outside one byte becomes '?'. Currency -5000 shows as -0.5, and NaN or an
// out-of-range date fails.
TEST(FieldText, ValuesOnADataLine) {
    EXPECT_EQ(FieldText(Variant::Null()), "<");
    EXPECT_EQ(FieldText(Variant()), "<");
    EXPECT_EQ(FieldText(Variant::Boolean(true)), "<1");
    EXPECT_EQ(FieldText(Variant::Boolean(false)), "<0");
    EXPECT_EQ(FieldText(Variant::String("a\tb")), "<a\tb");
    EXPECT_EQ(FieldText(Variant::Wide(u"caf\u00e9\u4e2d")), "<caf\xe9?");
    EXPECT_EQ(FieldText(Variant::Integer(-42)), "<-42");
    EXPECT_EQ(FieldText(Variant::Int64(-9223372036854775807LL - 1)), "<-9223372036854775808");
    EXPECT_EQ(FieldText(Variant::Double(0.1 + 0.2)), "<0.3");
    EXPECT_EQ(FieldText(Variant::Currency(-5000)), "<-0.5");
    EXPECT_EQ(FieldText(Variant::Date(EncodeDate(2023, 12, 31))), "<12/31/2023");
    EXPECT_EQ(FieldText(Variant::Double(std::numeric_limits<double>::quiet_NaN())), "#error#");
    EXPECT_EQ(FieldText(Variant::Date(3000000.0)), "#error#");
}

// A time stamp below 1 shows its time alone, as with 0.25 giving 6:00:00 AM.
TEST(FieldText, TimeStampsAlwaysShowTheTime) {
    const double midnight = EncodeDate(2023, 12, 31);
    EXPECT_EQ(FieldText(Variant::Date(midnight), aftTimeStamp), "<12/31/2023 12:00:00 AM");
    EXPECT_EQ(FieldText(Variant::Date(midnight + 0.5), aftTimeStamp), "<12/31/2023 12:00:00 PM");
    EXPECT_EQ(FieldText(Variant::Date(0.25), aftTimeStamp), "<6:00:00 AM");
    EXPECT_EQ(FieldText(Variant::Date(0), aftTimeStamp), "<12:00:00 AM");
    EXPECT_EQ(FieldText(Variant::Null(), aftTimeStamp), "<");
    // Other date fields keep the date alone.
    EXPECT_EQ(FieldText(Variant::Date(midnight), 22), "<12/31/2023");
}

}  // namespace
}  // namespace qz
