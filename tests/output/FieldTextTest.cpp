#include "output/FieldText.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "platform/DateTime.h"

namespace qz {
namespace {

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

// The CPU time this thread spends quoting n single quotes with the qualifier '' (the least of
// three runs); checks the result on the way.
double QuotingSeconds(size_t n) {
    const std::string value(n, '\'');
    double least = 1e9;
    for (int run = 0; run < 3; ++run) {
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const std::string quoted = QuoteValue(value, "''");
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // Every quote after the first starts an occurrence once the tail is qualified: the n
        // quotes, 2 (n - 1) inserted ones and the two enclosing qualifiers.
        EXPECT_EQ(quoted.size(), 3 * n + 2) << n;
        EXPECT_EQ(quoted.find_first_not_of('\''), std::string::npos) << n;
        least = std::min(least, static_cast<double>(end.tv_sec - start.tv_sec) +
                                    static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9);
    }
    return least;
}

TEST(QuoteValue, TwoCharacterQualifierOfQuotesOnly) {
    for (size_t n : {1u, 2u, 3u, 4u, 17u}) {
        EXPECT_EQ(QuoteValue(std::string(n, '\''), "''"), std::string(3 * n + 2, '\'')) << n;
    }
    EXPECT_EQ(QuoteValue("", "''"), "''''");
}

// Work that grows linearly with the value: eight times the value takes about eight times the
// CPU time, where work growing with its square would take 64 times. CPU time of this thread,
// not wall time, and a ratio of two runs in the same test, so that the machine's load does
// not decide.
TEST(QuoteValue, LongValueWithTwoCharacterQualifierTakesLinearTime) {
    constexpr size_t kSmall = 250'000;
    constexpr size_t kLarge = 8 * kSmall;
    QuotingSeconds(kSmall);  // the first allocations of this size, outside the measure
    const double small = QuotingSeconds(kSmall);
    const double large = QuotingSeconds(kLarge);
    RecordProperty("small_seconds", std::to_string(small));
    RecordProperty("large_seconds", std::to_string(large));
    EXPECT_LT(large, 24 * std::max(small, 1e-3)) << "seconds for " << kSmall << ": " << small << ", for " << kLarge
                                                 << ": " << large;
}

TEST(FieldSelection, WholeNamesCaseInsensitive) {
    EXPECT_TRUE(FieldSelected("", "Anything"));
    EXPECT_TRUE(FieldSelected("zip;name;", "NAME"));
    EXPECT_TRUE(FieldSelected("zip;name;", "Zip"));
    EXPECT_FALSE(FieldSelected("zip;name;", "CITY"));
    EXPECT_FALSE(FieldSelected("zipcode;", "ZIP"));
    EXPECT_FALSE(FieldSelected("zip;", "IP"));
}

TEST(TypeLetters, EveryCodeAndUnknownOnes) {
    std::string letters;
    for (int code = 0; code <= 28; ++code) letters.push_back(TypeLetter(code));
    EXPECT_EQ(letters, "ULNDSMBIVCDISTTARCMLCRMTTTNNN");
    EXPECT_EQ(TypeLetter(29), '?');
    EXPECT_EQ(TypeLetter(-1), '?');
    EXPECT_EQ(TypeLetter(3584), '?');
}

std::string FieldText(const Variant& v, int type = 4) {
    std::string out = "<";
    if (!AppendFieldText(out, v, type)) return "#error#";
    return out;
}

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
