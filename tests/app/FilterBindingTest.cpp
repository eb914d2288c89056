/*
 * Tests the text helpers and the TRunGlue object that the converter drives. StripEnclosing and
 * NextListItem cut name and list text. HandleCellValue fills the row buffer that GetFieldValue
 * reads back. ConvertTable is run twice with one glue object and one filter over two tables, and
 * FilterRunsOnAnyThread is asked of filters with and without RANDOM. The ConvertTable test writes
 * real tables into a temporary directory and removes it at the end.
 */
#include <gtest/gtest.h>

#include "app/Converter.h"
#include "cells/QzSheetFile.h"

namespace qz {
namespace {

// Only the outermost matching pair goes, so [[x]] leaves [x]. A lone quote counts as both ends and
// leaves nothing, doubled inner quotes are not undone, and a pair of other characters is left
// alone.
TEST(StripEnclosing, RemovesOnlyAMatchingPair) {
    const struct {
        const char* text;
        char opening, closing;
        bool stripped;
        const char* result;
    } cases[] = {
        {"[Name]", '[', ']', true, "Name"},
        {"[[x]]", '[', ']', true, "[x]"},
        {"[Name", '[', ']', false, "[Name"},
        {"Name]", '[', ']', false, "Name]"},
        {"\"", '"', '"', true, ""},
        {"\"\"", '"', '"', true, ""},
        {"\"a\"\"b\"", '"', '"', true, "a\"\"b"},
        {"'a'", '"', '"', false, "'a'"},
    };
    // SCOPED_TRACE names the failing case's text in any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(StripEnclosing(c.opening, c.closing, text), c.stripped);
        EXPECT_EQ(text, c.result);
    }
}

// Each call moves the text before the next separator from list into item. Trailing blanks are
// dropped (" F " gives " F", "last\t" gives "last") while leading ones stay. Two adjacent
// separators give an empty item, and once list is empty every further call gives an empty item.
TEST(NextListItem, CutsItemsKeepingLeadingBlanks) {
    std::string list = "M; F ;;last\t";
    std::string item;
    NextListItem(';', list, item);
    EXPECT_EQ(item, "M");
    NextListItem(';', list, item);
    EXPECT_EQ(item, " F");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "last");
    EXPECT_EQ(list, "");
    NextListItem(';', list, item);
    EXPECT_EQ(item, "");
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// The fourth argument of HandleCellValue is the column and the fifth the format index. A report at
// column 3 grows Cells to four entries, and columns never reported stay null.
TEST(GlueCells, CellReportsFillTheRowBufferAndReadBack) {
    TRunGlue glue;
    TSpreadSheetRow row;
    glue.RowBuffer = &row;
    // An empty subclass is enough to give HandleCellValue a sender object.
    struct Sender : TSpreadSheetFile {} sender;
    glue.HandleCellValue(sender, 0, 0, 3, 0, Variant::Boolean(true), taRightJustify, ictBoolean);
    glue.HandleCellValue(sender, 0, 0, 1, 7, Variant::String("x"), taLeftJustify, ictString);
    ASSERT_EQ(row.Cells.size(), 4u);
    EXPECT_EQ(row.Cells[0], nullptr);
    EXPECT_EQ(row.Cells[1]->FormatIndex, 7);
    EXPECT_EQ(row.Cells[3]->Alignment, taRightJustify);

    // Values read back as text, so Boolean true comes out as "1". An unfilled column, an index
    // past the end and a negative index all give Null.
    EXPECT_EQ(glue.GetFieldValue(3), Variant::String("1"));
    EXPECT_EQ(glue.GetFieldValue(1), Variant::String("x"));
    EXPECT_EQ(glue.GetFieldValue(0), Variant::Null());
    EXPECT_EQ(glue.GetFieldValue(9), Variant::Null());
    EXPECT_EQ(glue.GetFieldValue(-1), Variant::Null());

    // A second report at the same column replaces the value, and ClearValues empties it again.
    glue.HandleCellValue(sender, 0, 0, 3, 0, Variant::Boolean(false), taRightJustify, ictBoolean);
    EXPECT_EQ(glue.GetFieldValue(3), Variant::String("0"));
    row.ClearValues();
    EXPECT_EQ(glue.GetFieldValue(3), Variant::Null());
}

}  // namespace
}  // namespace qz

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TableBuilder.h"

namespace qz {
namespace {

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Both tables hold 1 then 2 but name their fields in swapped order, so A is 1 only in a.adt. An
// empty b.txt shows that A was bound to b.adt's own field rather than to the position it had in
// a.adt.
TEST(GlueFilter, OneGlueObjectConvertsTwoTablesWithTheirOwnFieldBindings) {
    using namespace tablebuilder;
    const std::string dir = std::filesystem::temp_directory_path() / "quillex-glue-filter";
    std::filesystem::create_directories(dir);
    WriteTable(dir + "/a.adt", {{"A", aftInteger}, {"B", aftInteger}}, {{{Cell::Int(1), Cell::Int(2)}}});
    WriteTable(dir + "/b.adt", {{"B", aftInteger}, {"A", aftInteger}}, {{{Cell::Int(1), Cell::Int(2)}}});
    TConversionSettings settings;
    TRunGlue glue;
    glue.FilterText = "A=1";
    ConvertTable(glue, dir + "/a.adt", dir + "/a.txt", settings);
    ConvertTable(glue, dir + "/b.adt", dir + "/b.txt", settings);
    EXPECT_EQ(ReadAll(dir + "/a.txt"), "1\t2\r\n");
    EXPECT_EQ(ReadAll(dir + "/b.txt"), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Whether a filter may run on several threads is asked of its compiled tree: a RANDOM call
// anywhere in it keeps the records in order; the word in a text, a field's name or a quoted
// name does not.
TEST(GlueFilter, RunsOnAnyThreadUnlessItCallsRandom) {
    const struct {
        const char* filter;
        bool anyThread;
    } cases[] = {
        {"", true},
        {"NAME=\"RANDOM\"", true},
        {"NAME='RANDOM(10)>5'", true},
        {"NOW>0", true},
        {"RANDOM(10)>5", false},
        {"random(10)>5", false},
        {"RANDOM>0.5", false},  // written bare
        {"(ID>1)AND(IIF(ID>2, RANDOM(3), 0)=1)", false},
        {"UPPER(NAME)=\"A\"", true},
        {"(ID>", false},  // does not compile: the one-thread loop raises its error
    };
    // Each case gets a new TRunGlue, so no filter text carries over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        TRunGlue glue;
        glue.FilterText = c.filter;
        EXPECT_EQ(glue.FilterRunsOnAnyThread(), c.anyThread);
    }
}

}  // namespace
}  // namespace qz
