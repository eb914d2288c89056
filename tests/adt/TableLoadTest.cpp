// Loading the header and field descriptors; full-load and on-demand modes; the reader's API.
#include <gtest/gtest.h>

#include "AdtTestSupport.h"
#include "platform/Errors.h"

namespace qz::tablebuilder {
namespace {

// Builds a three-field table (aftAutoInc ID, a 12-byte aftString Name, aftMoney PRICE) holding
// records 1, 2 and 3, and passes the options through so tests can add descriptor patches or a gap
// before the data.
TableImage ThreeRecordTable(TableOptions options = {}) {
    return BuildTable({{"ID", aftAutoInc}, {"Name", aftString, 12}, {"PRICE", aftMoney}},
                      {RecordSpec{{Cell::Int(1), Cell::Text("one"), Cell::Money(10000)}},
                       RecordSpec{{Cell::Int(2), Cell::Text("two"), Cell::Money(20000)}},
                       RecordSpec{{Cell::Int(3), Cell::Text("three"), Cell::Money(30000)}}},
                      std::move(options));
}

// The twelve patched bytes start at descriptor offset 128. After loading, the reader rewrites them
// in place as plain little-endian values: the type at 128..129, the offset as 32 bits from 130,
// the length at 134..135 and the decimals at 136. Bytes 137..139 are left zero.
TEST(TableLoad, DescriptorBytesAreRewrittenToPlainLittleEndianValues) {
    TableOptions options;
    // Type 00 0E (TimeStamp), offset bytes 131..132 = 05 00, length bytes 135..136 = 0A 00,
    // decimals bytes 137..139 = 00 00 02; bytes 130, 133 and 134 are not part of any value.
    options.patches = {DescriptorPatch(0, 128, std::string("\x00\x0E\x99\x05\x00\x99\x77\x0A\x00\x00\x00\x02", 12))};
    // The field is built as aftInteger, but the patch changes its type code to 14, so every type
    // check below must read 14.
    const TableImage image = BuildTable({{"STAMP", aftInteger}}, {}, options);
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    FieldDescriptor d;
    reader.GetFieldDescriptor(0, d);
    EXPECT_EQ(d.FieldName(), "STAMP");
    EXPECT_EQ(d.FieldType(), 14);
    EXPECT_EQ(d.Bytes[128], 14);
    EXPECT_EQ(d.Bytes[129], 0);
    EXPECT_EQ(d.FieldOffset(), 5u);
    EXPECT_EQ(d.FieldLength(), 10);
    EXPECT_EQ(d.Bytes[134], 10);
    EXPECT_EQ(d.Bytes[135], 0);
    EXPECT_EQ(d.FieldDecimals(), 2u);
    EXPECT_EQ(d.Bytes[136], 2);
    EXPECT_EQ(d.Bytes[139], 0);
    // The 16-bit offset 5 read from 131..132 is stored back at 130, over the 0x99 that had no
    // meaning.
    EXPECT_EQ(d.Bytes[130], 5);  // the 32-bit offset overwrote the unused bytes
    EXPECT_EQ(reader.FieldType(0), 14);
}

// A length of 300 needs both length bytes: 300 = 0x012C, stored as 2C 01. The next field then
// starts at 5 + 300 = 305.
TEST(TableLoad, FieldOf300BytesKeepsItsLength) {
    const std::string text(300, 'x');
    const TableImage image =
        BuildTable({{"LONG", aftString, 300}, {"AFTER", aftInteger}}, {RecordSpec{{Cell::Text(text), Cell::Int(77)}}});
    auto stream = StreamOf(image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    FieldDescriptor d;
    reader.GetFieldDescriptor(0, d);
    EXPECT_EQ(d.FieldLength(), 300);
    EXPECT_EQ(d.Bytes[134], 0x2C);
    EXPECT_EQ(d.Bytes[135], 0x01);
    reader.GetFieldDescriptor(1, d);
    EXPECT_EQ(d.FieldOffset(), 305u);
    // The whole 300-character text is delivered, and the integer is read from offset 305 right
    // after it.
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    ASSERT_EQ(log.cells.size(), 2u);
    EXPECT_EQ(log.cells[0].value, Variant::String(text));
    EXPECT_EQ(log.cells[1].value, Variant::Integer(77));
}

// The patch bytes 01 04 are read as the type 0x0104 with the high byte first, and the reader
// stores them back swapped. A type code with no reading of its own gives a null cell instead of a
// failure.
TEST(TableLoad, TypeCodeIsReadBigEndian) {
    TableOptions options;
    options.patches = {DescriptorPatch(0, 128, "\x01\x04")};
    const TableImage image = BuildTable({{"ODD", aftString, 4}}, {RecordSpec{{Cell::Text("abcd")}}}, options);
    auto stream = StreamOf(image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    FieldDescriptor d;
    reader.GetFieldDescriptor(0, d);
    EXPECT_EQ(d.FieldType(), 0x0104);
    EXPECT_EQ(d.Bytes[128], 0x04);
    EXPECT_EQ(d.Bytes[129], 0x01);
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    ASSERT_EQ(log.cells.size(), 1u);
    EXPECT_TRUE(log.cells[0].value.IsNull());
}

// Before any load, both getters overwrite the 0xAA fill with zeros, field 0 included, though no
// field exists yet. Sheets already holds one sheet, and it is a TQzAdvantageTable.
TEST(TableLoad, HeaderBeforeAnyLoadIsZero) {
    TADT reader;
    TableHeader header;
    header.Bytes.fill(0xAA);
    reader.GetTableHeader(header);
    for (uint8_t b : header.Bytes) ASSERT_EQ(b, 0);
    ASSERT_EQ(reader.Sheets.Count(), 1);
    EXPECT_NE(dynamic_cast<TQzAdvantageTable*>(&reader.Sheets.SheetAt(0)), nullptr);
    FieldDescriptor d;
    d.Bytes.fill(0xAA);
    reader.GetFieldDescriptor(0, d);
    for (uint8_t b : d.Bytes) ASSERT_EQ(b, 0);
}

// DataStart is 1000: a 400-byte header plus three 200-byte descriptors. RecordLength is 29: 5
// leading bytes plus 4 + 12 + 8 for the fields. FieldName past the last field gives empty text.
TEST(TableLoad, HeaderValuesAndFieldsAfterLoad) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    TableHeader header;
    reader.GetTableHeader(header);
    EXPECT_EQ(header.RecordCount(), 3u);
    EXPECT_EQ(header.FieldCount(), 3);
    EXPECT_EQ(header.DataStart(), 400u + 3 * 200);
    EXPECT_EQ(header.RecordLength(), 5u + 4 + 12 + 8);
    EXPECT_EQ(header.FirstDeleted(), 0u);
    EXPECT_EQ(reader.RecordCount(), 3);
    EXPECT_EQ(reader.FieldCount(), 3);
    EXPECT_EQ(reader.RecordsInFile(), 3);
    EXPECT_EQ(reader.FieldName(1), "Name");
    EXPECT_EQ(reader.FieldType(2), aftMoney);
    EXPECT_EQ(reader.FieldName(3), "");
    // The default mode is on-demand, so the reader keeps the stream it was given for later reads.
    EXPECT_EQ(reader.TableStream(), stream.get());
    EXPECT_EQ(reader.LastDeletedLink(), 0);
}

// Loading reports sheet 0 with rows 0..3 and columns 0..3, one more than the last index of each.
// It then reports one width per field, equal to the field's byte length: 4, 12, 8.
TEST(TableLoad, DimensionsAndColumnWidthsAreReported) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    std::vector<std::string> events;
    reader.OnDimensions = [&](TCustomSpreadSheetFile&, int32_t sheet, int64_t firstRow, int64_t lastRow,
                              int32_t firstColumn, int32_t lastColumn) {
        events.push_back("dim " + std::to_string(sheet) + " " + std::to_string(firstRow) + " " +
                         std::to_string(lastRow) + " " + std::to_string(firstColumn) + " " + std::to_string(lastColumn));
    };
    reader.OnColumnWidth = [&](TCustomSpreadSheetFile&, int32_t sheet, int32_t column, int32_t width) {
        events.push_back("width " + std::to_string(sheet) + " " + std::to_string(column) + " " + std::to_string(width));
    };
    reader.LoadFromStream(*stream);
    EXPECT_EQ(events, (std::vector<std::string>{"dim 0 0 3 0 3", "width 0 0 4", "width 0 1 12", "width 0 2 8"}));
}

// ColumnIndex ignores case and returns -1 when no field matches. GetColumnNames with an empty
// second argument lists every field paired with its index.
TEST(TableLoad, ColumnIndexAndNamesByFieldName) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    EXPECT_EQ(reader.ColumnIndex("NAME"), 1);
    EXPECT_EQ(reader.ColumnIndex("name"), 1);
    EXPECT_EQ(reader.ColumnIndex("price"), 2);
    EXPECT_EQ(reader.ColumnIndex("nothing"), -1);
    TQzStringList list;
    reader.GetColumnNames(list, "");
    EXPECT_EQ(list, (TQzStringList{{"ID", 0}, {"Name", 1}, {"PRICE", 2}}));
}

// The caption is the text after the last slash or backslash, with its case kept. A name with
// neither is used whole.
TEST(TableLoad, SheetCaptionIsTheFileNamePart) {
    const TableImage image = ThreeRecordTable();
    for (const auto& [name, caption] : std::vector<std::pair<std::string, std::u16string>>{
             {"/data/dir/Parts.ADT", u"Parts.ADT"}, {"C:\\data\\parts.adt", u"parts.adt"}, {"plain.adt", u"plain.adt"}}) {
        auto stream = StreamOf(image.adt);
        TADT reader;
        reader.FileName = name;
        reader.LoadFromStream(*stream);
        EXPECT_EQ(reader.Sheets.SheetAt(0).Caption, caption) << name;
    }
}

// By default AutoDimension is on. Asking for both normal and deleted rows turns it off on the next
// load.
TEST(TableLoad, AutoDimensionFollowsTheDeliveredStatuses) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.Sheets.SheetAt(0).Cells.AutoDimension);
    reader.LoadRowStatuses = {rsNormal, rsDeleted};
    reader.LoadFromStream(*stream);
    EXPECT_FALSE(reader.Sheets.SheetAt(0).Cells.AutoDimension);
}

// Record n begins at DataStart + n * RecordLength, and SeekRecord leaves the stream one byte past
// that point. For record 2 this is 1000 + 2 * 29 + 1 = 1059. Only records 0..2 lie wholly in the
// file, so 3 and -1 fail.
TEST(TableLoad, SeekRecordFindsOnlyRecordsWhollyInTheFile) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadFromStream(*stream);
    const int64_t length = reader.RecordLength();
    EXPECT_FALSE(reader.SeekRecord(3));
    ASSERT_TRUE(reader.SeekRecord(2));
    EXPECT_EQ(stream->Position(), 400 + 3 * 200 + 2 * length + 1);
    EXPECT_FALSE(reader.SeekRecord(-1));
    EXPECT_TRUE(reader.RecordInFile(0));
    EXPECT_FALSE(reader.RecordInFile(3));
}

// GetTableHeader casts sheet 0 to TQzAdvantageTable. When SheetClass makes a plain TSpreadSheet,
// that cast throws EInvalidCast.
TEST(TableLoad, SheetZeroOfAnotherClassIsAnInvalidCast) {
    TADT reader;
    reader.Sheets.SheetClass = [] { return std::make_unique<TSpreadSheet>(); };
    TableHeader header;
    try {
        reader.GetTableHeader(header);
        FAIL() << "expected an invalid cast";
    } catch (const EInvalidCast& e) {
        EXPECT_STREQ(e.what(), "Invalid class typecast");
    }
}

// The table follows a 12-byte preamble that begins with BDOC. LoadFromDocStream still finds all
// three records, and cell 1 of record 2 is the Name "three".
TEST(TableLoad, TableAfterADocumentPreamble) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(std::string("BDOC\1\2\3\4\5\6\7\x08", 12) + image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromDocStream(*stream);
    EXPECT_EQ(reader.RecordCount(), 3);
    ASSERT_TRUE(reader.ReadRecord(2, 0));
    ASSERT_EQ(log.cells.size(), 3u);
    EXPECT_EQ(log.cells[1].value, Variant::String("three"));
}

// Every field is a 4-byte aftInteger, so field 4999 starts at 5 + 4 * 4999 = 20001. The lookup by
// lower-case name must still find field 4321 among 5000.
TEST(TableLoad, FiveThousandFields) {
    std::vector<FieldSpec> fields;
    std::vector<Cell> values;
    for (int i = 0; i < 5000; ++i) {
        fields.push_back({"F" + std::to_string(i), aftInteger});
        values.push_back(Cell::Int(i * 3));
    }
    TableWriter writer(fields);
    writer.Add(values);
    // Only the last value changes, so reading record 1 proves the second record was read and not
    // the first.
    values.back() = Cell::Int(-9);
    writer.Add(values);
    const TableImage image = writer.TakeImage();
    auto stream = StreamOf(image.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    EXPECT_EQ(reader.FieldCount(), 5000);
    FieldDescriptor d;
    reader.GetFieldDescriptor(4999, d);
    EXPECT_EQ(d.FieldName(), "F4999");
    EXPECT_EQ(d.FieldOffset(), 5u + 4 * 4999);
    EXPECT_EQ(reader.ColumnIndex("f4321"), 4321);
    ASSERT_TRUE(reader.ReadRecord(1, 1));
    ASSERT_EQ(log.cells.size(), 5000u);
    EXPECT_EQ(log.cells[4321].value, Variant::Integer(4321 * 3));
    EXPECT_EQ(log.cells[4999].value, Variant::Integer(-9));
    EXPECT_EQ(log.cells[4999].column, 4999);
}

// Loading a second stream replaces the first table. The old fields 1 and 2 are gone, and record 1
// no longer lies in the file.
TEST(TableLoad, ReusedReaderTakesTheNewTable) {
    const TableImage first = ThreeRecordTable();
    const TableImage second = BuildTable({{"ONLY", aftLogical}}, {RecordSpec{{Cell::Logical(true)}}});
    auto s1 = StreamOf(first.adt);
    auto s2 = StreamOf(second.adt);
    TADT reader;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*s1);
    reader.LoadFromStream(*s2);
    EXPECT_EQ(reader.FieldCount(), 1);
    FieldDescriptor d;
    reader.GetFieldDescriptor(1, d);
    EXPECT_EQ(d.FieldName(), "");
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    ASSERT_EQ(log.cells.size(), 1u);
    EXPECT_EQ(log.cells[0].value, Variant::Boolean(true));
    EXPECT_FALSE(reader.RecordInFile(1));
}

// There are 100 bytes between the descriptors and the records, so records can only be found
// through the header's DataStart. On demand, the records are read one by one; a full load delivers
// them during LoadFromStream. Cells 0, 4 and 8 are row 0's ID, row 1's Name and row 2's PRICE.
TEST(TableLoad, RecordsAfterAGapAreFoundByDataStart) {
    TableOptions options;
    options.gapBeforeData = 100;
    const TableImage image = ThreeRecordTable(options);
    for (bool onDemand : {true, false}) {
        auto stream = StreamOf(image.adt);
        TADT reader;
        reader.LoadOnDemand = onDemand;
        EventLog log;
        log.Attach(reader);
        reader.LoadFromStream(*stream);
        if (onDemand) {
            for (int n = 0; n < 3; ++n) ASSERT_TRUE(reader.ReadRecord(n, n));
        }
        ASSERT_EQ(log.cells.size(), 9u) << onDemand;
        EXPECT_EQ(log.cells[0].value, Variant::Integer(1));
        EXPECT_EQ(log.cells[4].value, Variant::String("two"));
        EXPECT_EQ(log.cells[8].value, Variant::Currency(30000));
    }
}

// A full load delivers 9 cells, 3 statuses and progress 0, 1, 2, then lets go of the stream. Cell
// 6 is the first field of row 2.
TEST(TableLoad, FullLoadDeliversEveryRecordAndReleasesTheStream) {
    const TableImage image = ThreeRecordTable();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadOnDemand = false;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    ASSERT_EQ(log.cells.size(), 9u);
    EXPECT_EQ(log.cells[6].row, 2);
    EXPECT_EQ(log.cells[6].value, Variant::Integer(3));
    EXPECT_EQ(log.statuses.size(), 3u);
    EXPECT_EQ(log.progress, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(reader.TableStream(), nullptr);
    log.Clear();
    EXPECT_TRUE(reader.ReadRecord(0, 0));  // nothing loaded any more: nothing reported
    EXPECT_TRUE(log.cells.empty());
}

// With one field per record, five cells means rows 0..4 of the ten were read.
TEST(TableLoad, FullLoadStopsAfterTheLastRowOfTheRange) {
    TableWriter writer({{"N", aftInteger}});
    for (int i = 0; i < 10; ++i) writer.Add({Cell::Int(i)});
    const TableImage image = writer.TakeImage();
    auto stream = StreamOf(image.adt);
    TADT reader;
    reader.LoadOnDemand = false;
    reader.Range.LastRow = 3;
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    // Records are read until one numbered beyond LastRow has been read.
    EXPECT_EQ(log.cells.size(), 5u);
}

// A full load from a file keeps FileName, leaves no stream behind and fills sheet 0. GetCell(1, 2)
// is row 2's Name and GetCell(2, 0) is row 0's PRICE, so GetCell takes the column first.
TEST(TableLoad, LoadFromFileInFullLoadModeFillsSheetZero) {
    TempDir dir;
    const std::string path = dir.File("people.adt");
    ThreeRecordTable().Save(path);
    TADT reader;
    reader.LoadOnDemand = false;
    reader.LoadFromFile(path);
    EXPECT_EQ(reader.FileName, path);
    EXPECT_EQ(reader.TableStream(), nullptr);
    TQzAdvantageTable& sheet = dynamic_cast<TQzAdvantageTable&>(reader.Sheets.SheetAt(0));
    EXPECT_EQ(sheet.Caption, u"people.adt");
    EXPECT_EQ(sheet.Header.RecordCount(), 3u);
    EXPECT_EQ(sheet.Cells.RowCount, 3);
    EXPECT_EQ(sheet.Cells.ColCount, 3);
    EXPECT_EQ(sheet.Cells.GetCell(1, 2), Variant::String("three"));
    EXPECT_EQ(sheet.Cells.GetCell(2, 0), Variant::Currency(10000));
    EXPECT_EQ(sheet.Cells.LastRow, 3);
    EXPECT_EQ(sheet.ColWidths, (std::vector<int32_t>{4, 12, 8}));
}

// On demand, LoadFromFile reads the header and then closes the file. ReadRecord therefore reports
// nothing, and LoadRecord answers NoTable.
TEST(TableLoad, LoadFromFileInOnDemandModeLeavesNothingToRead) {
    TempDir dir;
    const std::string path = dir.File("t.adt");
    ThreeRecordTable().Save(path);
    TADT reader;
    reader.LoadFromFile(path);
    EXPECT_EQ(reader.RecordCount(), 3);
    EXPECT_EQ(reader.TableStream(), nullptr);
    int cells = 0;
    reader.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t, int32_t, int32_t, const Variant&, TAlignment,
                             TQziCellType) { ++cells; };
    EXPECT_TRUE(reader.ReadRecord(0, 0));
    EXPECT_EQ(cells, 0);
    EXPECT_EQ(reader.LoadRecord(0), TAdtRecordState::NoTable);
}

// A missing file throws EQziFileException, and its message quotes the path as given.
TEST(TableLoad, LoadFromFileOfAMissingFile) {
    TADT reader;
    try {
        reader.LoadFromFile("/no/such/table.adt");
        FAIL() << "expected the missing-file error";
    } catch (const EQziFileException& e) {
        EXPECT_STREQ(e.what(), "File /no/such/table.adt does not exist.");
    }
}

// FieldTypeName covers the codes 0..28, one name each. Code 29 and above give empty text. Code 14
// is TimeStamp, as in the descriptor patch test.
TEST(TableLoad, TypeNames) {
    EXPECT_EQ(FieldTypeName(0), "Unknow");
    EXPECT_EQ(FieldTypeName(14), "TimeStamp");
    EXPECT_EQ(FieldTypeName(28), "NMemo");
    EXPECT_EQ(FieldTypeName(29), "");
    EXPECT_EQ(FieldTypeNames.size(), 29u);
}

}  // namespace
}  // namespace qz::tablebuilder
