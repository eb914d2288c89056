// The table of built-in functions. A name is resolved once, when the tree is built; evaluation
// then calls the function directly.
//
// "reads" lists the argument positions a function evaluates, in the order it evaluates them
// (argument 0 is the first written). Positions it does not list are never evaluated, extra
// arguments are ignored, and the first listed position the call lacks fails with
// "List index out of bounds (N)".
#include <algorithm>
#include <array>

#include "expr/QziBuiltinRoutines.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Rows stay in the order written; lookup goes through SortedRows, so the table need not be
// alphabetical. Names must be upper case, because FindRow upper-cases the key and then compares
// exactly: a lower-case name here could never be found. One function may serve several rows
// (SUBSTR, SUBSTRING and COPY all call BiSubstr), and bare and drawsInOrder stay false unless a
// row sets them.
constexpr TBuiltinRow kBuiltins[] = {
    // name                   reads                         function, bare, draws in order
    {"SUBSTR",             "2, 1, 0",                       BiSubstr},
    {"SUBSTRING",          "2, 1, 0",                       BiSubstr},
    {"COPY",               "2, 1, 0",                       BiSubstr},
    {"REPLACESTR",         "3, 4, 2, 1, 0",                 BiReplaceStr},
    {"PADL",               "2 (only when given), 1, 0",     BiPadL},
    {"PADR",               "2 (only when given), 1, 0",     BiPadR},
    {"CHR",                "0",                             BiChr},
    {"UPPER",              "0",                             BiUpper},
    {"LOWER",              "0",                             BiLower},
    {"TRIM",               "0",                             BiTrim},
    {"TRIMLEFT",           "0",                             BiTrimLeft},
    {"TRIMRIGHT",          "0",                             BiTrimRight},
    {"POS",                "1, 0",                          BiPos},
    {"STRTOFLOAT",         "0",                             BiStrToFloat},
    {"VARTOSTR",           "0",                             BiVarToStr},
    {"COALESCE",           "0, 1, ... until one qualifies", BiCoalesce},
    {"STRTOINT",           "0",                             BiStrToInt},
    {"STRTODATE",          "0",                             BiStrToDate},
    {"DATETIMEFROMSTRING", "3, 2, 1, 0",                    BiDateTimeFromString},
    {"LENGTH",             "0",                             BiLength},
    {"ORD",                "0",                             BiOrd},
    {"INTTOSTR",           "0",                             BiIntToStr},
    {"FLOATTOSTR",         "0",                             BiFloatToStr},
    {"MAX",                "all, in order",                 BiMax},
    {"MIN",                "all, in order",                 BiMin},
    {"SUM",                "all, in order",                 BiSum},
    {"AVG",                "all, in order",                 BiAvg},
    {"COUNT",              "none",                          BiCount},
    {"FRAC",               "0",                             BiFrac},
    {"INT",                "0",                             BiInt},
    {"ROUND",              "0",                             BiRound},
    {"DIV",                "0, 1",                          BiDiv},
    {"MOD",                "0, 1",                          BiMod},
    {"RANDOM",             "0 when given",                  BiRandom, true, true},
    {"ABS",                "0",                             BiAbs},
    {"POWER",              "0, 1",                          BiPower},
    {"EXP",                "0",                             BiExp},
    {"LN",                 "0",                             BiLn},
    {"LOG",                "0",                             BiLog},
    {"SQR",                "0",                             BiSqr},
    {"SQRT",               "0",                             BiSqrt},
    {"PERCENT",            "0, 1",                          BiPercent},
    {"IIF",                "0, then 1 or 2",                BiIif},
    {"ISNULL",             "0",                             BiIsNull},
    {"ISNUMERIC",          "0",                             BiIsNumeric},
    {"ISALPHA",            "0",                             BiIsAlpha},
    {"ISCONTAIN",          "1, 0",                          BiIsContain},
    {"ISSTARTSWITH",       "0, 1",                          BiIsStartsWith},
    {"ISENDSWITH",         "0, 1",                          BiIsEndsWith},
    {"DATETOSTR",          "0",                             BiDateToStr},
    {"DATEPART",           "0",                             BiDatePart},
    {"TIMEPART",           "0",                             BiTimePart},
    {"YEAR",               "0",                             BiYear},
    {"MONTH",              "0",                             BiMonth},
    {"DAY",                "0",                             BiDay},
    {"HOUR",               "0",                             BiHour},
    {"MINUTE",             "0",                             BiMinute},
    {"SECOND",             "0",                             BiSecond},
    {"GETDATE",            "none (arguments ignored)",      BiNow, true},
    {"NOW",                "none (arguments ignored)",      BiNow, true},
};

// Sizes the pointer array that SortedRows builds, so it always matches the table.
constexpr size_t kBuiltinCount = std::size(kBuiltins);

// Evaluated at compile time over every row. With the current table the longest name is
// DATETIMEFROMSTRING, 18 characters, so adding a longer name grows FindRow's buffer automatically.
constexpr size_t LongestName() {
    size_t longest = 0;
    for (const TBuiltinRow& row : kBuiltins) longest = std::max(longest, row.name.size());
    return longest;
}
constexpr size_t kLongestName = LongestName();

// The rows ordered by name, for a binary search.
const std::array<const TBuiltinRow*, kBuiltinCount>& SortedRows() {
    // A function-local static, built on the first call and reused afterwards, so the sort runs
    // once rather than per lookup. The pointers stay valid because kBuiltins is a static array.
    static const auto sorted = [] {
        std::array<const TBuiltinRow*, kBuiltinCount> rows{};
        for (size_t i = 0; i < kBuiltinCount; ++i) rows[i] = &kBuiltins[i];
        // Byte-wise std::string_view ordering; the lower_bound comparator in FindRow must use this
        // same ordering or the search misses rows.
        std::sort(rows.begin(), rows.end(),
                  [](const TBuiltinRow* a, const TBuiltinRow* b) { return a->name < b->name; });
        return rows;
    }();
    return sorted;
}

// The row of that name (ASCII letter case ignored), or nullptr.
const TBuiltinRow* FindRow(std::string_view name) {
    // Rejecting names longer than any row before copying keeps the fixed buffer from overflowing:
    // a 19-character name returns nullptr with no search.
    if (name.empty() || name.size() > kLongestName) return nullptr;
    // An upper-cased copy on the stack, so lookup allocates nothing; only the first name.size()
    // bytes are viewed, e.g. "now" becomes "NOW".
    std::array<char, kLongestName> buffer{};
    for (size_t i = 0; i < name.size(); ++i) buffer[i] = AsciiUpper(name[i]);
    const std::string_view upper(buffer.data(), name.size());
    const auto& rows = SortedRows();
    // Finds the first row whose name is not less than the key.
    const auto it = std::lower_bound(rows.begin(), rows.end(), upper,
                                     [](const TBuiltinRow* row, std::string_view key) { return row->name < key; });
    // lower_bound only gives a position, so equality is still checked: "NO" lands on the NOW row,
    // is not equal to it, and gives nullptr.
    return (it != rows.end() && (*it)->name == upper) ? *it : nullptr;
}

}  // namespace

// Exposes the rows in written order, not the sorted order used for lookup.
std::span<const TBuiltinRow> BuiltinTable() { return kBuiltins; }

// A name with no row gives nullptr, which callers use to tell that no built-in exists.
TBuiltinFunction FindBuiltin(std::string_view name) {
    const TBuiltinRow* row = FindRow(name);
    return row != nullptr ? row->function : nullptr;
}

// A null function returns false at once, without a scan.
bool BuiltinDrawsInOrder(TBuiltinFunction function) {
    if (function == nullptr) return false;
    // Matches by function pointer, not by name, with a linear scan over the table. Because rows
    // can share a function, the answer is true when any row with that function is marked.
    for (const TBuiltinRow& row : kBuiltins) {
        if (row.function == function && row.drawsInOrder) return true;
    }
    return false;
}

// Decided per name, so GETDATE and NOW are each bare through their own rows, while a name with no
// row gives false.
bool IsBareBuiltin(std::string_view name) {
    const TBuiltinRow* row = FindRow(name);
    return row != nullptr && row->bare;
}

}  // namespace qz
