// The built-in table: every name of the filter language resolves, in any ASCII letter case,
// to its function; other names do not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "expr/QziBuiltinRoutines.h"
#include "expr/QziBuiltins.h"
#include "platform/Text.h"

namespace qz {
namespace {

// The names the filter language knows, in the order its documentation lists them.
const std::vector<std::string> kNames = {
    "SUBSTR",   "SUBSTRING", "COPY",      "REPLACESTR", "PADL",       "PADR",         "CHR",
    "UPPER",    "LOWER",     "TRIM",      "TRIMLEFT",   "TRIMRIGHT",  "POS",          "STRTOFLOAT",
    "VARTOSTR", "COALESCE",  "STRTOINT",  "STRTODATE",  "DATETIMEFROMSTRING",           "LENGTH",
    "ORD",      "INTTOSTR",  "FLOATTOSTR", "MAX",       "MIN",        "SUM",          "AVG",
    "COUNT",    "FRAC",      "INT",       "ROUND",      "DIV",        "MOD",          "RANDOM",
    "ABS",      "POWER",     "EXP",       "LN",         "LOG",        "SQR",          "SQRT",
    "PERCENT",  "IIF",       "ISNULL",    "ISNUMERIC",  "ISALPHA",    "ISCONTAIN",    "ISSTARTSWITH",
    "ISENDSWITH", "DATETOSTR", "DATEPART", "TIMEPART",  "YEAR",       "MONTH",        "DAY",
    "HOUR",     "MINUTE",    "SECOND",    "GETDATE",    "NOW"};

// Each row must have a name not seen before, a function and a non-empty reads list, and the set of
// row names must equal kNames exactly, so a built-in added to or dropped from the table needs the
// same change in kNames.
TEST(BuiltinTable, HoldsExactlyTheLanguagesNames) {
    std::set<std::string> inTable;
    for (const TBuiltinRow& row : BuiltinTable()) {
        EXPECT_TRUE(inTable.insert(std::string(row.name)).second) << "listed twice: " << row.name;
        EXPECT_NE(nullptr, row.function) << row.name;
        EXPECT_FALSE(row.reads.empty()) << row.name;
    }
    EXPECT_EQ(std::set<std::string>(kNames.begin(), kNames.end()), inTable);
}

// Table names are upper case, so each is looked up as written, fully lower-cased, and with only
// its first letter capital; all three must give that row's function.
TEST(BuiltinTable, FindsEveryNameInAnyLetterCase) {
    for (const TBuiltinRow& row : BuiltinTable()) {
        const std::string upper(row.name);
        std::string mixed = AsciiLowerCase(upper);
        mixed[0] = AsciiUpper(mixed[0]);
        EXPECT_EQ(row.function, FindBuiltin(upper)) << upper;
        EXPECT_EQ(row.function, FindBuiltin(AsciiLowerCase(upper))) << upper;
        EXPECT_EQ(row.function, FindBuiltin(mixed)) << mixed;
    }
}

// Synonyms must resolve to the very same function pointer, while PADL and PADR must stay apart.
TEST(BuiltinTable, SynonymsShareTheirFunction) {
    EXPECT_EQ(FindBuiltin("SUBSTR"), FindBuiltin("substring"));
    EXPECT_EQ(FindBuiltin("SUBSTR"), FindBuiltin("Copy"));
    EXPECT_EQ(FindBuiltin("GETDATE"), FindBuiltin("now"));
    EXPECT_NE(FindBuiltin("PADL"), FindBuiltin("PADR"));
}

// Lookup matches whole names only: no prefix, extension, surrounding blank, quote, bracket,
// non-ASCII letter, empty or long name finds a function.
TEST(BuiltinTable, OtherNamesAreNotBuiltins) {
    for (const char* name : {"", "SUBST", "SUBSTRX", "PAD", "NAME", "[UPPER]", "'UPPER'", "UPPER ", " UPPER",
                             "\xC9XP", "DATETIMEFROMSTRINGS", "A_VERY_LONG_NAME_THAT_IS_NO_FUNCTION_AT_ALL"}) {
        EXPECT_EQ(nullptr, FindBuiltin(name)) << name;
    }
    // A four-byte view ending in a NUL byte must not match "ABS", so lookup uses the view's full
    // length.
    EXPECT_EQ(nullptr, FindBuiltin(std::string_view("ABS\0", 4)));
}

// Only the clock and random names, in any case, count as bare; near names and the empty name do
// not.
TEST(BuiltinTable, BareNamesAreTheClockAndRandom) {
    for (const char* name : {"GETDATE", "getdate", "NOW", "Now", "RANDOM", "random"}) EXPECT_TRUE(IsBareBuiltin(name)) << name;
    for (const char* name : {"UPPER", "COUNT", "RAND", "NOWS", ""}) EXPECT_FALSE(IsBareBuiltin(name)) << name;
}

}  // namespace
}  // namespace qz
