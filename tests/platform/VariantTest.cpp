// The tagged value: type codes, equality, buffer reuse, readable form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "platform/Variant.h"

namespace qz {
namespace {

// The codes follow the OLE variant numbering: 11 for boolean, 17 for unsigned byte, 20 for 64-bit
// integer. Narrow string takes 0x100, outside that numbering.
TEST(Variant, TypeCodesFollowTheOleNumbering) {
    EXPECT_EQ(Variant().Type(), 0);
    EXPECT_EQ(Variant::Null().Type(), 1);
    EXPECT_EQ(Variant::Smallint(1).Type(), 2);
    EXPECT_EQ(Variant::Integer(1).Type(), 3);
    EXPECT_EQ(Variant::Single(1).Type(), 4);
    EXPECT_EQ(Variant::Double(1).Type(), 5);
    EXPECT_EQ(Variant::Currency(1).Type(), 6);
    EXPECT_EQ(Variant::Date(1).Type(), 7);
    EXPECT_EQ(Variant::Wide(u"x").Type(), 8);
    EXPECT_EQ(Variant::Boolean(true).Type(), 11);
    EXPECT_EQ(Variant::Byte(1).Type(), 17);
    EXPECT_EQ(Variant::Int64(1).Type(), 20);
    EXPECT_EQ(Variant::String("x").Type(), 0x100);
    // Both text kinds report IsText even when empty, so the check goes by type, not by content.
    EXPECT_TRUE(Variant::String("").IsText());
    EXPECT_TRUE(Variant::Wide(u"").IsText());
    EXPECT_FALSE(Variant::Integer(0).IsText());
}

TEST(Variant, Payloads) {
    EXPECT_EQ(Variant::Smallint(-5).IntegerValue(), -5);
    EXPECT_EQ(Variant::Byte(200).IntegerValue(), 200);
    EXPECT_EQ(Variant::Int64(-9000000000LL).Int64Value(), -9000000000LL);
    EXPECT_EQ(Variant::Currency(-12345).CurrencyUnits(), -12345);
    // Single keeps the float, and DoubleValue widens it, so the result is float 0.1 widened rather
    // than the double 0.1.
    EXPECT_EQ(Variant::Single(0.1f).DoubleValue(), static_cast<double>(0.1f));
    EXPECT_TRUE(Variant::Boolean(true).BooleanValue());
    EXPECT_FALSE(Variant::Boolean(false).BooleanValue());
    // Built from a char pointer, the text stops at the first NUL. Built from a string_view, all
    // three bytes are kept.
    EXPECT_EQ(Variant::String("a\0b").StringValue(), "a");
    EXPECT_EQ(Variant::String(std::string_view("a\0b", 3)).StringValue(), std::string("a\0b", 3));
    EXPECT_EQ(Variant::Wide(u"\u20AC").WideValue(), u"\u20AC");
}

struct EqualityCase {
    const char* name;
    Variant a;
    Variant b;
    bool equal;
};

class VariantEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(VariantEquality, ComparesTypeAndPayload) {
    // Both operand orders are checked so equality is shown to be symmetric.
    EXPECT_EQ(GetParam().a == GetParam().b, GetParam().equal);
    EXPECT_EQ(GetParam().b == GetParam().a, GetParam().equal);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The type must match exactly even when the numbers agree, so Integer 5 differs from Smallint,
// Int64 and Double 5. For doubles, 0.0 equals −0.0, yet NaN equals NaN, unlike plain IEEE
// comparison. Text comparison is case-sensitive, and narrow and wide text never compare equal.
const EqualityCase kEqualityCases[] = {
    {"EmptyEmpty", Variant(), Variant(), true},
    {"NullNull", Variant::Null(), Variant::Null(), true},
    {"EmptyNull", Variant(), Variant::Null(), false},
    {"SameInteger", Variant::Integer(5), Variant::Integer(5), true},
    {"OtherInteger", Variant::Integer(5), Variant::Integer(6), false},
    {"IntegerAndSmallint", Variant::Integer(5), Variant::Smallint(5), false},
    {"IntegerAndInt64", Variant::Integer(5), Variant::Int64(5), false},
    {"IntegerAndDouble", Variant::Integer(5), Variant::Double(5), false},
    {"DoubleAndDate", Variant::Double(5), Variant::Date(5), false},
    {"ZeroSigns", Variant::Double(0.0), Variant::Double(-0.0), true},
    {"SameNaN", Variant::Double(kNaN), Variant::Double(kNaN), true},
    {"NaNAndNumber", Variant::Double(kNaN), Variant::Double(1), false},
    {"Currency", Variant::Currency(10000), Variant::Currency(10000), true},
    {"CurrencyAndInt64", Variant::Currency(10000), Variant::Int64(10000), false},
    {"Booleans", Variant::Boolean(true), Variant::Boolean(true), true},
    {"TrueFalse", Variant::Boolean(true), Variant::Boolean(false), false},
    {"Strings", Variant::String("abc"), Variant::String("abc"), true},
    {"StringsDifferInCase", Variant::String("abc"), Variant::String("ABC"), false},
    {"StringAndWide", Variant::String("abc"), Variant::Wide(u"abc"), false},
    {"Wides", Variant::Wide(u"abc"), Variant::Wide(u"abc"), true},
};

INSTANTIATE_TEST_SUITE_P(Pairs, VariantEquality, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, ReusedCellKeepsItsTextBuffer) {
    Variant cell;
    // A 100-byte string fixes a buffer address and capacity that the later steps must keep.
    cell.SetString(std::string(100, 'x'));
    const char* buffer = cell.StringValue().data();
    const size_t capacity = cell.StringValue().capacity();
    // Switching to an integer and then to Null must not release the text buffer, since the shorter
    // string set afterwards lands at the same address with the same capacity.
    cell.SetInteger(5);
    cell.SetNull();
    cell.SetString("short");
    EXPECT_EQ(cell.StringValue(), "short");
    EXPECT_EQ(cell.StringValue().data(), buffer);
    EXPECT_EQ(cell.StringValue().capacity(), capacity);
    // Copying another text in reuses the buffer as well.
    const Variant other = Variant::String(std::string(60, 'y'));
    // Copy-assigning 60 bytes fits in the existing capacity, so the text is copied into the same
    // buffer.
    cell = other;
    EXPECT_EQ(cell.StringValue(), std::string(60, 'y'));
    EXPECT_EQ(cell.StringValue().data(), buffer);
    // So does writing through the buffer accessor.
    std::string& raw = cell.StringBuffer();
    EXPECT_EQ(cell.Type(), varString);
    EXPECT_TRUE(raw.empty());
    raw.append("abc");
    EXPECT_EQ(cell.StringValue().data(), buffer);
    EXPECT_EQ(cell, Variant::String("abc"));
}

TEST(Variant, CopiesCarryOnlyTheActivePayload) {
    Variant a = Variant::String("text");
    a.SetInteger(7);
    // The string set before SetInteger stays in a's buffer. The copy must carry only the integer,
    // so b's string is empty.
    Variant b = a;
    EXPECT_EQ(b, Variant::Integer(7));
    EXPECT_TRUE(b.StringValue().empty());
    Variant c;
    c = std::move(b);
    EXPECT_EQ(c, Variant::Integer(7));
    Variant w = Variant::Wide(u"wide");
    Variant d(std::move(w));
    EXPECT_EQ(d, Variant::Wide(u"wide"));
    const Variant& same = d;
    // Self-assignment through a reference must leave the wide text intact.
    d = same;
    EXPECT_EQ(d, Variant::Wide(u"wide"));
}

TEST(Variant, ClearMakesEmpty) {
    Variant v = Variant::String("x");
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v, Variant());
}

TEST(Variant, DebugStrings) {
    EXPECT_EQ(DebugString(Variant()), "Empty");
    EXPECT_EQ(DebugString(Variant::Null()), "Null");
    EXPECT_EQ(DebugString(Variant::Integer(5)), "Integer(5)");
    EXPECT_EQ(DebugString(Variant::Smallint(-5)), "Smallint(-5)");
    EXPECT_EQ(DebugString(Variant::Int64(1LL << 40)), "Int64(1099511627776)");
    EXPECT_EQ(DebugString(Variant::Double(0.1)), "Double(0.1)");
    // Unlike the text conversion, the readable form prints a double with the digits needed to
    // recover it exactly.
    EXPECT_EQ(DebugString(Variant::Double(0.1 + 0.2)), "Double(0.30000000000000004)");
    EXPECT_EQ(DebugString(Variant::Single(0.1f)), "Single(0.1)");
    EXPECT_EQ(DebugString(Variant::Date(45291.5)), "Date(45291.5)");
    // Currency shows its raw units over 10000 instead of a decimal.
    EXPECT_EQ(DebugString(Variant::Currency(12345)), "Currency(12345/10000)");
    EXPECT_EQ(DebugString(Variant::Boolean(false)), "Boolean(False)");
    EXPECT_EQ(DebugString(Variant::String("a\"b\xE9")), "String(\"a\\\"b\\xE9\")");
    EXPECT_EQ(DebugString(Variant::Wide(u"a\u20AC")), "Wide(\"a\\u20AC\")");
    std::ostringstream os;
    // PrintTo is the function gtest calls to print a value in failure messages, so failing variant
    // checks show this readable form.
    PrintTo(Variant::String("abc"), &os);
    EXPECT_EQ(os.str(), "String(\"abc\")");
}

}  // namespace
}  // namespace qz
