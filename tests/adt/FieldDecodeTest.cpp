// Decoding of every field type: value, value kind, alignment and cell type.
#include <gtest/gtest.h>

#include "AdtTestSupport.h"
#include "platform/Convert.h"
#include "platform/Errors.h"

namespace qz::tablebuilder {
namespace {

// One parameterised case: a single field written with one cell, plus the value, alignment and cell
// type the reader must report. `name` becomes the test name.
struct DecodeCase {
    std::string name;
    FieldSpec field;
    Cell cell;
    Variant expected;
    TAlignment alignment;
    TQziCellType cellType;
};

// Builds a one-record table of the field, reads the record and returns its cells.
std::vector<CapturedCell> ReadFirstRecord(const std::vector<FieldSpec>& fields, const std::vector<Cell>& values,
                                          TADT& reader) {
    // Record 0 is read into row 0 and the captured cells are returned. The reader is the caller's,
    // so settings made on it beforehand, such as ParseItems, apply to the read.
    const TableImage image = BuildTable(fields, {RecordSpec{values}});
    auto stream = StreamOf(image.adt);
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.ReadRecord(0, 0));
    return log.cells;
}

// Short names keep each case in the table below on one line.
constexpr TAlignment L = taLeftJustify;
constexpr TAlignment R = taRightJustify;
// Milliseconds per day, 24 * 60 * 60 * 1000. A time of t ms is expected as the day fraction t /
// kDay; for example, one hour is 3600000 / 86400000 = 1/24.
const double kDay = 86400000.0;

// In the cases below, Numeric, Double, Currency, the integer types and Money expect right
// justification, and every other type expects left. Date expectations pair 2000-01-01 with 36526,
// and a Julian day J that has no calendar date is expected as J - 2415019.
std::vector<DecodeCase> Cases() {
    // A blank Numeric gives Null but keeps ictDecimal, while a blank Logical or a zero-length memo
    // gives ictEmpty. A 2-byte Integer is zero-extended (FF FF gives 65535), and a 7-byte NChar
    // keeps three whole UTF-16 units. In TimeStampBefore1900, 52200000 ms is 14.5 hours, so the
    // time fraction is subtracted from the negative day -18095 rather than added.
    return {
        // Text types: trimmed of bytes 0..32 at both ends, other bytes unchanged.
        {"StringTrimmed", {"F", aftString, 12}, Cell::Raw(std::string("  Hello\0\0 \t", 11)), Variant::String("Hello"), L, ictString},
        {"StringHighBytesKept", {"F", aftString, 8}, Cell::Text("\xE9t\xE9 \xA0"), Variant::String("\xE9t\xE9 \xA0"), L, ictString},
        {"StringInnerNulKept", {"F", aftString, 5}, Cell::Raw(std::string("a\0b", 3)), Variant::String(std::string("a\0b", 3)), L, ictString},
        {"StringBlankIsEmptyText", {"F", aftString, 6}, Cell::Null(), Variant::String(""), L, ictString},
        {"UnknowIsText", {"F", aftUnknow, 5}, Cell::Text("x y"), Variant::String("x y"), L, ictString},
        {"RawIsText", {"F", aftRaw, 5}, Cell::Raw("\x01\x02z"), Variant::String("z"), L, ictString},
        {"CIStringIsText", {"F", aftCIString, 5}, Cell::Text("Abc"), Variant::String("Abc"), L, ictString},
        {"Type23IsText", {"F", aftType23, 5}, Cell::Text("t23"), Variant::String("t23"), L, ictString},
        {"Type24IsText", {"F", aftType24, 5}, Cell::Text("t24"), Variant::String("t24"), L, ictString},
        {"Type25IsText", {"F", aftType25, 5}, Cell::Text("t25"), Variant::String("t25"), L, ictString},

        // Logical: exactly "T" is True; blank (NUL or space) is Null with ictEmpty.
        {"LogicalTrue", {"F", aftLogical}, Cell::Logical(true), Variant::Boolean(true), L, ictBoolean},
        {"LogicalFalse", {"F", aftLogical}, Cell::Logical(false), Variant::Boolean(false), L, ictBoolean},
        {"LogicalLowerTIsFalse", {"F", aftLogical}, Cell::Text("t"), Variant::Boolean(false), L, ictBoolean},
        {"LogicalOtherIsFalse", {"F", aftLogical}, Cell::Text("?"), Variant::Boolean(false), L, ictBoolean},
        {"LogicalSpaceIsNull", {"F", aftLogical}, Cell::Null(), Variant::Null(), L, ictEmpty},
        {"LogicalNulIsNull", {"F", aftLogical}, Cell::Raw(std::string(1, '\0')), Variant::Null(), L, ictEmpty},
        {"LogicalPaddedTIsFalse", {"F", aftLogical, 2}, Cell::Text("T"), Variant::Boolean(false), L, ictBoolean},

        // Numeric: text read as Integer, 64-bit integer or Double.
        {"NumericInteger", {"F", aftNumeric, 10}, Cell::Int(123), Variant::Integer(123), R, ictDecimal},
        {"NumericNegative", {"F", aftNumeric, 10}, Cell::Int(-17), Variant::Integer(-17), R, ictDecimal},
        {"NumericBeyond32Bits", {"F", aftNumeric, 14}, Cell::Int(12345678901), Variant::Int64(12345678901), R, ictDecimal},
        {"NumericDecimals", {"F", aftNumeric, 10, 2}, Cell::Double(12.5), Variant::Double(12.5), R, ictDecimal},
        {"NumericBlankIsNull", {"F", aftNumeric, 10}, Cell::Null(), Variant::Null(), R, ictDecimal},
        {"NumericBadTextIsText", {"F", aftNumeric, 10}, Cell::Text("12a"), Variant::String("12a"), R, ictDecimal},

        // Date: a Julian day number; 0 is Null; days without a calendar date still have a value.
        {"Date", {"F", aftDate}, Cell::Date(2000, 1, 1), Variant::Date(36526), L, ictDateTime},
        {"DateBefore1900", {"F", aftDate}, Cell::Date(1899, 12, 29), Variant::Date(-1), L, ictDateTime},
        {"DateFirstDay", {"F", aftDate}, Cell::Date(1, 1, 1), Variant::Date(-693593), L, ictDateTime},
        {"DateLastDay", {"F", aftDate}, Cell::Date(9999, 12, 31), Variant::Date(2958465), L, ictDateTime},
        {"DateZeroIsNull", {"F", aftDate}, Cell::Null(), Variant::Null(), L, ictDateTime},
        {"DateWithoutCalendarDate", {"F", aftDate}, Cell::JulianDate(1), Variant::Date(1.0 - 2415019), L, ictDateTime},
        {"DateWideField", {"F", aftDate, 8}, Cell::Date(2023, 12, 31), Variant::Date(45291), L, ictDateTime},

        // CompactDate: yyyymmdd text.
        {"CompactDate", {"F", aftCompactDate}, Cell::Date(2023, 12, 31), Variant::Date(45291), L, ictDateTime},
        {"CompactDateBadDigitIsNull", {"F", aftCompactDate}, Cell::Text("2023123X"), Variant::Null(), L, ictDateTime},
        {"CompactDateBadDayIsNull", {"F", aftCompactDate}, Cell::Text("20231232"), Variant::Null(), L, ictDateTime},
        {"CompactDateBlankIsNull", {"F", aftCompactDate}, Cell::Null(), Variant::Null(), L, ictDateTime},
        {"CompactDateShortIsNull", {"F", aftCompactDate}, Cell::Text("2023"), Variant::Null(), L, ictDateTime},

        // Double and Currency: eight zero bytes are 0; only the 8-byte marker is Null.
        {"DoubleOne", {"F", aftDouble}, Cell::Double(1.0), Variant::Double(1.0), R, ictDecimal},
        {"DoubleZeroBytesAreZero", {"F", aftDouble}, Cell::Raw(std::string(8, '\0')), Variant::Double(0.0), R, ictDecimal},
        {"DoubleMarkerIsNull", {"F", aftDouble}, Cell::Null(), Variant::Null(), R, ictDecimal},
        {"DoubleHuge", {"F", aftDouble}, Cell::Double(-2.5e300), Variant::Double(-2.5e300), R, ictDecimal},
        {"CurrencyValue", {"F", aftCurrency}, Cell::Double(3.25), Variant::Double(3.25), R, ictDecimal},
        {"CurrencyMarkerIsNull", {"F", aftCurrency}, Cell::Null(), Variant::Null(), R, ictDecimal},

        // Integer and AutoInc: signed 32-bit; the 4-byte marker is Null.
        {"IntegerZero", {"F", aftInteger}, Cell::Int(0), Variant::Integer(0), R, ictInteger},
        {"IntegerMinusOne", {"F", aftInteger}, Cell::Int(-1), Variant::Integer(-1), R, ictInteger},
        {"IntegerMax", {"F", aftInteger}, Cell::Int(2147483647), Variant::Integer(2147483647), R, ictInteger},
        {"IntegerMarkerIsNull", {"F", aftInteger}, Cell::Null(), Variant::Null(), R, ictInteger},
        {"IntegerWideMarkerIsNull", {"F", aftInteger, 8}, Cell::Raw(std::string("\x20\0\0\0\0\0\0\x80", 8)), Variant::Null(), R, ictInteger},
        {"IntegerNarrowIsZeroExtended", {"F", aftInteger, 2}, Cell::Raw("\xFF\xFF"), Variant::Integer(65535), R, ictInteger},
        {"AutoInc", {"F", aftAutoInc}, Cell::Int(42), Variant::Integer(42), R, ictInteger},

        // ShortInt: signed 16-bit; 00 80 is Null.
        {"ShortIntMinusOne", {"F", aftShortInt}, Cell::Int(-1), Variant::Integer(-1), R, ictInteger},
        {"ShortIntMax", {"F", aftShortInt}, Cell::Int(32767), Variant::Integer(32767), R, ictInteger},
        {"ShortIntNearMin", {"F", aftShortInt}, Cell::Int(-32767), Variant::Integer(-32767), R, ictInteger},
        {"ShortIntMarkerIsNull", {"F", aftShortInt}, Cell::Null(), Variant::Null(), R, ictInteger},

        // Time: milliseconds since midnight; only FF FF FF FF is Null.
        {"TimeOneHour", {"F", aftTime}, Cell::Time(3600000), Variant::Date(3600000 / kDay), L, ictDateTime},
        {"TimeMidnightIsZero", {"F", aftTime}, Cell::Time(0), Variant::Date(0), L, ictDateTime},
        {"TimeLastMillisecond", {"F", aftTime}, Cell::Time(86399999), Variant::Date(86399999 / kDay), L, ictDateTime},
        {"TimeMarkerIsNull", {"F", aftTime}, Cell::Null(), Variant::Null(), L, ictDateTime},

        // TimeStamp and ModTime: Julian day and milliseconds.
        {"TimeStampNoon", {"F", aftTimeStamp}, Cell::TimeStamp(2000, 1, 1, 43200000), Variant::Date(36526.5), L, ictDateTime},
        {"TimeStampMidnight", {"F", aftTimeStamp}, Cell::Date(2023, 12, 31), Variant::Date(45291), L, ictDateTime},
        {"TimeStampBefore1900KeepsDayAndTimeApart", {"F", aftTimeStamp}, Cell::TimeStamp(1850, 6, 15, 52200000),
         Variant::Date(-18095 - 52200000 / kDay), L, ictDateTime},
        {"TimeStampDayZeroIsNull", {"F", aftTimeStamp}, Cell::Null(), Variant::Null(), L, ictDateTime},
        {"TimeStampDayZeroWithTimeIsNull", {"F", aftTimeStamp}, Cell::JulianDate(0, 5000), Variant::Null(), L, ictDateTime},
        {"TimeStampWithoutCalendarDate", {"F", aftTimeStamp}, Cell::JulianDate(100, 0), Variant::Date(100.0 - 2415019), L, ictDateTime},
        {"ModTime", {"F", aftModTime}, Cell::TimeStamp(2000, 1, 1, 43200000), Variant::Date(36526.5), L, ictDateTime},

        // Money: signed 64-bit count of 1/10000 units, exact.
        {"Money", {"F", aftMoney}, Cell::Money(12345), Variant::Currency(12345), R, ictDecimal},
        {"MoneyAbove32Bits", {"F", aftMoney}, Cell::Money(2147483648), Variant::Currency(2147483648), R, ictDecimal},
        {"MoneyLargest", {"F", aftMoney}, Cell::Money(9223372036854775807), Variant::Currency(9223372036854775807), R, ictDecimal},
        {"MoneyNegative", {"F", aftMoney}, Cell::Money(-5000), Variant::Currency(-5000), R, ictDecimal},
        {"MoneyZeroBytesAreZero", {"F", aftMoney}, Cell::Raw(std::string(8, '\0')), Variant::Currency(0), R, ictDecimal},
        {"MoneyMinIsNull", {"F", aftMoney}, Cell::Null(), Variant::Null(), R, ictDecimal},
        {"MoneyMarkerIsNull", {"F", aftMoney}, Cell::Raw(std::string("\x20\0\0\0\0\0\0\x80", 8)), Variant::Null(), R, ictDecimal},

        // LongLong and RowVersion: signed 64-bit integers.
        {"LongLong", {"F", aftLongLong}, Cell::Int(9007199254740993), Variant::Int64(9007199254740993), R, ictInteger},
        {"LongLongMinusOne", {"F", aftLongLong}, Cell::Int(-1), Variant::Int64(-1), R, ictInteger},
        {"LongLongNull", {"F", aftLongLong}, Cell::Null(), Variant::Null(), R, ictInteger},
        {"RowVersion", {"F", aftRowVersion}, Cell::Int(5), Variant::Int64(5), R, ictInteger},

        // NChar and NVarChar: UTF-16 converted to Windows-1252, then trimmed.
        {"NChar", {"F", aftNChar, 20}, Cell::Wide(u"Gr\u00F6\u00DFe"), Variant::String("Gr\xF6\xDF" "e"), L, ictString},
        {"NCharUnmappableIsQuestionMark", {"F", aftNChar, 8}, Cell::Wide(u"\u4E2D!"), Variant::String("?!"), L, ictString},
        {"NVarCharTrimmed", {"F", aftNVarChar, 12}, Cell::Wide(u"  a  "), Variant::String("a"), L, ictString},
        {"NCharOddLengthDropsLastByte", {"F", aftNChar, 7}, Cell::Raw(std::string("A\0B\0C\0D", 7)), Variant::String("ABC"), L, ictString},

        // Codes the reader does not know give no value.
        {"UnknownCode29", {"F", 29, 4}, Cell::Raw("abcd"), Variant::Null(), L, ictUnknown},
        {"UnknownHighByte", {"F", 0x0104, 4}, Cell::Raw("abcd"), Variant::Null(), L, ictUnknown},

        // Memo references without contents.
        {"MemoLengthZeroIsNull", {"F", aftMemo}, Cell::MemoRef(3, 0), Variant::Null(), L, ictEmpty},
        {"MemoNegativeLengthIsNull", {"F", aftBinary}, Cell::MemoRef(3, -5), Variant::Null(), L, ictEmpty},
    };
}

// Fixture that hands each DecodeCase to the test through GetParam.
class FieldDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(FieldDecoding, ValueAlignmentAndCellType) {
    // A fresh reader per case keeps one case's settings and state from reaching the next.
    const DecodeCase& c = GetParam();
    TADT reader;
    // One field and one cell, so exactly one cell event is expected.
    const std::vector<CapturedCell> cells = ReadFirstRecord({c.field}, {c.cell}, reader);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].value, c.expected);
    // The variant type is checked apart from the value. This pins, for example,
    // NumericBeyond32Bits to Int64 and Money to Currency.
    EXPECT_EQ(cells[0].value.Type(), c.expected.Type());
    EXPECT_EQ(cells[0].alignment, c.alignment);
    EXPECT_EQ(cells[0].cellType, c.cellType);
    EXPECT_EQ(cells[0].column, 0);
    // Column 0 and row 0 are the only field and the row that ReadFirstRecord passes to ReadRecord.
    EXPECT_EQ(cells[0].row, 0);
}

// The case name becomes the generated test name, so names must stay unique and use only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Types, FieldDecoding, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(FieldDecodingText, TimeStampBefore1900ReadsBackAsWritten) {
    TADT reader;
    // 52200000 ms after midnight is 14:30. The test checks that the negative-day value from the
    // case list turns back into the same date and time as text.
    const auto cells = ReadFirstRecord({{"F", aftTimeStamp}}, {Cell::TimeStamp(1850, 6, 15, 52200000)}, reader);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(VarToText(cells[0].value), "6/15/1850 2:30:00 PM");
}

TEST(FieldDecodingText, DatesWithoutCalendarDateHaveNoTextButDoNotStopTheRecord) {
    TADT reader;
    // Three date-type fields get Julian days that have no calendar date, followed by an ordinary
    // integer field.
    const auto cells = ReadFirstRecord({{"A", aftTimeStamp}, {"B", aftDate}, {"C", aftModTime}, {"D", aftInteger}},
                                       {Cell::JulianDate(1721425, 1000), Cell::JulianDate(5373485), Cell::JulianDate(-7),
                                        Cell::Int(9)},
                                       reader);
    ASSERT_EQ(cells.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // Each value still decodes to varDate, but turning it into text throws EVariantError.
        EXPECT_EQ(cells[i].value.Type(), varDate) << i;
        EXPECT_THROW(VarToText(cells[i].value), EVariantError) << i;
    }
    // The integer after them is still decoded, so the unconvertible dates did not end the record
    // early.
    EXPECT_EQ(cells[3].value, Variant::Integer(9));
}

TEST(FieldDecodingRecord, EveryFieldIsReportedInColumnOrderWithTheRowAsked) {
    TADT reader;
    const TableImage image = BuildTable({{"ID", aftAutoInc}, {"NAME", aftString, 10}, {"PAID", aftLogical}},
                                        {RecordSpec{{Cell::Int(1), Cell::Text("Ann"), Cell::Logical(true)}},
                                         RecordSpec{{Cell::Int(2), Cell::Text("Bob"), Cell::Null()}}});
    auto stream = StreamOf(image.adt);
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    // Record 1 is read into row 7: the row in every event comes from the caller, not from the
    // record index.
    EXPECT_TRUE(reader.ReadRecord(1, 7));
    ASSERT_EQ(log.cells.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.cells[i].row, 7);
        EXPECT_EQ(log.cells[i].column, i);
    }
    EXPECT_EQ(log.cells[0].value, Variant::Integer(2));
    EXPECT_EQ(log.cells[1].value, Variant::String("Bob"));
    EXPECT_EQ(log.cells[2].value, Variant::Null());
    EXPECT_EQ(log.statuses, (std::vector<std::pair<int64_t, TQziRowStatus>>{{7, rsNormal}}));
    // One status event for the row asked for, and one progress report carrying the record index 1
    // rather than the row.
    EXPECT_EQ(log.progress, (std::vector<int64_t>{1}));
    EXPECT_EQ(reader.CurrentRecord, 1);
}

TEST(FieldDecodingRecord, MemoFieldOfLengthZeroGivesNoCell) {
    TADT reader;
    // With the memo field as written, all three fields give a cell, which shows that the cell
    // missing below comes from the patch alone.
    const auto cells = ReadFirstRecord({{"A", aftInteger}, {"M", aftMemo, 8}, {"B", aftInteger}},
                                       {Cell::Int(1), Cell::MemoRef(1, 5), Cell::Int(2)}, reader);
    ASSERT_EQ(cells.size(), 3u);
    TADT reader2;
    const TableImage image = BuildTable({{"A", aftInteger}, {"M", aftMemo, 8}, {"B", aftInteger}},
                                        {RecordSpec{{Cell::Int(1), Cell::MemoRef(1, 5), Cell::Int(2)}}},
                                        TableOptions{.patches = {DescriptorPatch(1, 135, Le16(0))}});
    auto stream = StreamOf(image.adt);
    EventLog log;
    log.Attach(reader2);
    reader2.LoadFromStream(*stream);
    EXPECT_TRUE(reader2.ReadRecord(0, 0));
    ASSERT_EQ(log.cells.size(), 2u);
    EXPECT_EQ(log.cells[0].column, 0);
    // The remaining cells keep their descriptor indices, 0 and 2, instead of being renumbered.
    EXPECT_EQ(log.cells[1].column, 2);
}

TEST(FieldDecodingRecord, BlockNumbersInsteadOfMemoContentsWithoutBlobs) {
    TADT reader;
    // With ipiBLOB excluded, memo-type fields report the block number of their reference instead
    // of contents.
    reader.ParseItems.Exclude(ipiBLOB);
    const auto cells = ReadFirstRecord({{"M", aftMemo}, {"N", aftNMemo}, {"Z", aftImage}},
                                       {Cell::MemoRef(77, 12), Cell::MemoRef(0xFFFFFFFF, 3), Cell::MemoRef(5, 0)}, reader);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].value, Variant::Integer(77));
    EXPECT_EQ(cells[0].cellType, ictInteger);
    // The block number is an Integer cell, but left-justified, unlike ordinary integer fields.
    EXPECT_EQ(cells[0].alignment, taLeftJustify);
    // Block 0xFFFFFFFF comes back as -1, so the block number is read as a signed 32-bit value.
    EXPECT_EQ(cells[1].value, Variant::Integer(-1));
    EXPECT_EQ(cells[2].value, Variant::Null());
    // A reference of length zero gives Null with ictEmpty whatever its block number.
    EXPECT_EQ(cells[2].cellType, ictEmpty);
}

TEST(FieldDecodingRecord, NoCellHandlerMeansNoStatusEventEither) {
    const TableImage image = BuildTable({{"A", aftInteger}}, {RecordSpec{{Cell::Int(1)}}});
    auto stream = StreamOf(image.adt);
    TADT reader;
    int statusEvents = 0;
    // Only a status handler is set. With no cell handler, the reader raises no status event
    // either, yet ReadRecord still succeeds.
    reader.OnRecordStatusChanged = [&](TCustomSpreadSheetFile&, int32_t, int64_t, TQziRowStatus) { ++statusEvents; };
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.ReadRecord(0, 0));
    EXPECT_EQ(statusEvents, 0);
}

TEST(FieldDecodingDirect, DecodeFieldFillsTheCallersValueWithoutEvents) {
    const TableImage image = BuildTable({{"ID", aftInteger}, {"NAME", aftString, 10}},
                                        {RecordSpec{{Cell::Int(5), Cell::Text("first")}},
                                         RecordSpec{{Cell::Int(6), Cell::Text("second")}}});
    auto stream = StreamOf(image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    Variant value;
    TAlignment alignment = taCenter;
    TQziCellType cellType = ictUnknown;
    // DecodeField needs a record made current by LoadRecord. Before that it returns false.
    EXPECT_FALSE(reader.DecodeField(0, value, alignment, cellType));  // no current record yet
    ASSERT_EQ(reader.LoadRecord(1), TAdtRecordState::Delivered);
    // Fields can be decoded in any order, and each call also sets the caller's alignment and cell
    // type.
    ASSERT_TRUE(reader.DecodeField(1, value, alignment, cellType));
    EXPECT_EQ(value, Variant::String("second"));
    EXPECT_EQ(alignment, taLeftJustify);
    EXPECT_EQ(cellType, ictString);
    ASSERT_TRUE(reader.DecodeField(0, value, alignment, cellType));
    EXPECT_EQ(value, Variant::Integer(6));
    EXPECT_EQ(alignment, taRightJustify);
    // The table has two fields, so index 2 and index -1 are both rejected with false.
    EXPECT_FALSE(reader.DecodeField(2, value, alignment, cellType));
    EXPECT_FALSE(reader.DecodeField(-1, value, alignment, cellType));
    EXPECT_TRUE(log.cells.empty());
    EXPECT_TRUE(log.statuses.empty());
    // DecodeField emits no cell or status events. The single progress entry, 1, comes from loading
    // record 1.
    EXPECT_EQ(log.progress, (std::vector<int64_t>{1}));
    EXPECT_EQ(reader.CurrentRecord, 1);
}

TEST(FieldDecodingDirect, TextValuesReuseTheCallersBuffer) {
    // The first value fills all 40 characters, so its string storage is large enough to hold the
    // shorter second value.
    const TableImage image = BuildTable({{"NAME", aftString, 40}},
                                        {RecordSpec{{Cell::Text(std::string(40, 'a'))}}, RecordSpec{{Cell::Text("short")}}});
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    Variant value;
    TAlignment alignment;
    TQziCellType cellType;
    ASSERT_EQ(reader.LoadRecord(0), TAdtRecordState::Delivered);
    ASSERT_TRUE(reader.DecodeField(0, value, alignment, cellType));
    // Keeps the address of the string storage after the first decode.
    const char* buffer = value.StringValue().data();
    ASSERT_EQ(reader.LoadRecord(1), TAdtRecordState::Delivered);
    ASSERT_TRUE(reader.DecodeField(0, value, alignment, cellType));
    EXPECT_EQ(value, Variant::String("short"));
    // The address is unchanged, so the second decode wrote into the existing string instead of
    // replacing it.
    EXPECT_EQ(value.StringValue().data(), buffer);
}

}  // namespace
}  // namespace qz::tablebuilder
