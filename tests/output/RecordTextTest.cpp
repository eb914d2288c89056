// The texts that the line writer makes straight from a record's bytes against the texts of the
// decoded values: a table of every field type that a record holds (memos aside), at the usual
// widths and at unusual ones, with fields that overlap and a field cut by the record's end, is
// written with each line shape and format twice, once as planned and once with every value
// decoded (DecodeEveryValue); the lines must be the same bytes. The records hold the edge values
// of each type (Null markers, blanks, dates outside the calendar, NaN, negative zero, the ends
// of the integers, Numeric texts that are no numbers, amounts with more decimals than a money
// column keeps, texts with the characters each format escapes) and then bytes drawn at random
// (with doubles of a few decimals, digits and printable texts among them), in several code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TableBuilder.h"
#include "adt/AdtFormat.h"
#include "adt/QzADT.h"
#include "output/LineWriter.h"
#include "platform/Streams.h"

namespace qz {
namespace {

using namespace tablebuilder;

std::string Bytes8(uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string DoubleBytes(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return Bytes8(bits);
}
std::string DayAndMs(uint32_t day, uint32_t ms) { return Le32(day) + Le32(ms); }

// The table's fields: name, type, length, decimals, record byte (-1: after the previous one).
const std::vector<FieldSpec> kFields = {
    {"LOG", aftLogical},
    {"NUMD", aftNumeric, 12, 3},
    {"NUMI", aftNumeric, 10, 0},
    {"NUMW", aftNumeric, 20, 4},
    {"DAY", aftDate},
    {"STR", aftString, 10},
    {"CDATE", aftCompactDate, 8},
    {"DBL", aftDouble},
    {"INT", aftInteger},
    {"SHORT", aftShortInt},
    {"TIM", aftTime},
    {"TS", aftTimeStamp},
    {"AUTO", aftAutoInc},
    {"RAWB", aftRaw, 6},
    {"CUR", aftCurrency},
    {"MON", aftMoney},
    {"LONG", aftLongLong},
    {"CI", aftCIString, 8},
    {"ROWV", aftRowVersion},
    {"MOD", aftModTime},
    {"NCH", aftNChar, 8},
    {"NVCH", aftNVarChar, 8},
    {"UNK", aftUnknow, 4},
    {"T23", 23, 3},
    {"BAD", 40, 4},                   // a type code the reader does not know
    {"INT2", aftInteger, 2},          // narrower than usual
    {"DBL12", aftDouble, 12},         // wider than usual
    {"DAY3", aftDate, 3},
    {"LONGSTR", aftString, 300},      // longer than a text copied into the line's chunk
    {"CUT", aftInteger, 4},           // the record ends in its middle (TableOptions::recordLength)
    {"OVER", aftInteger, 4, 0, 28},   // over the bytes of DBL
    {"OVERS", aftString, 6, 0, 20},   // over CDATE and DBL
};

// Bytes that the fields of each type hold at the edges of their values.
std::vector<std::string> EdgeBytes(uint16_t type, uint32_t length) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::string> edges = {std::string(length, '\0'), std::string(length, ' '), std::string(length, '\xFF')};
    switch (type) {
        case aftLogical:
            for (const char* b : {"T", "F", "t", "x", "?"}) edges.push_back(b);
            break;
        case aftNumeric:
            for (const char* t : {"-0.000", "  12.500", "1e5", "1.5E-3", "$FF", "$", "abc", "+7", "- 1",
                                  "99999999999", "0.0000001", "12345678901", "-9223372036854", " 1.5 \t",
                                  ".5", "5.", "00012", "1,5", "  -0", "0", "  0.000", "-0.5", "\t12.5",
                                  "  -123456.789", "1234567890.1", "12.3 4", "-", "-.5", "0.0012",
                                  // at the edges of the shape written without reading the number
                                  "12345678901234.5", "123456789012345.5", "123456789012345", "1234567890123456",
                                  "000000000000000001.25", "0.00001", "-0.000012", "0.000001", "1200.000",
                                  "-000.0100", "7.\x01\x02", "  8.25\0\0", "9.5\xA0", "--1", "1.2.3", "1.5-"}) {
                edges.push_back(std::string(t).substr(0, length));
            }
            break;
        case aftDate:
            for (uint32_t day : {1u, 1721425u, 1721426u, 2415019u, 2415020u, 2451545u, 5373484u, 5373485u,
                                 0x80000000u, 0xFFFFFFFFu}) {
                edges.push_back(Le32(day));
            }
            break;
        case aftDouble:
        case aftCurrency:
            for (double v : {-0.0, 0.0, nan, inf, -inf, 5e-324, 1e-5, 9.99999e-6, 1e15, 999999999999999.0,
                             0.1 + 0.2, -1.5, 1.7976931348623157e308, 123456.789, 0.12345, 1.00005, 0.99995,
                             -0.00005, 123456789012.3456, 99999999999.99995, 1e-8, 1.5e-9, 12345678.9, 1e14,
                             -100.0, 0.5, 9999999.99999999, 12.3456,
                             // Currency's rounding to 4 decimals at and around the half
                             0.00005, 0.000049999999999999996, 2.00015, -7.123450000000001, 999999999999999.9,
                             -999999999999999.875, 1e-300}) {
                edges.push_back(DoubleBytes(v));
            }
            edges.push_back(Bytes8(0x8000000000000020ull));
            break;
        case aftInteger:
        case aftAutoInc:
            for (uint32_t v : {0x80000000u, 0x7FFFFFFFu, 0x80000001u, 0u, 0xFFFFFFFFu}) edges.push_back(Le32(v));
            break;
        case aftShortInt:
            for (uint16_t v : {0x8000, 0x7FFF, 0x8001, 0, 0xFFFF}) edges.push_back(Le16(v));
            break;
        case aftTime:
            for (uint32_t v : {0xFFFFFFFFu, 0u, 86399999u, 86400000u, 0x80000000u, 43200000u}) edges.push_back(Le32(v));
            break;
        case aftTimeStamp:
        case aftModTime:
            edges.push_back(DayAndMs(2451545, 0));
            edges.push_back(DayAndMs(2451545, 86399999));
            edges.push_back(DayAndMs(2415019, 0));
            edges.push_back(DayAndMs(2415018, 1000));
            edges.push_back(DayAndMs(1, 0));
            edges.push_back(DayAndMs(0, 5000));
            edges.push_back(DayAndMs(0x20, 0x20202020));
            edges.push_back(DayAndMs(0x21, 0));
            edges.push_back(DayAndMs(2451545, 0xFFFFFFFFu));
            edges.push_back(DayAndMs(1721426, 86399999));  // the calendar's first day
            edges.push_back(DayAndMs(5373484, 1));         // and its last
            edges.push_back(DayAndMs(2415018, 43200000));  // before 30 December 1899
            edges.push_back(DayAndMs(2440587, 86399999));  // the last moment before 1970
            edges.push_back(DayAndMs(1721425, 0));         // before the calendar
            break;
        case aftMoney:
        case aftLongLong:
        case aftRowVersion:
            for (uint64_t v : {0x8000000000000000ull, 0x8000000000000020ull, 0x7FFFFFFFFFFFFFFFull, 0ull,
                               0xFFFFFFFFFFFFFFFFull, 123456789ull}) {
                edges.push_back(Bytes8(v));
            }
            break;
        default:
            for (const char* t : {"  a b  ", "\x01x\x1F", "x\0y", "\x80\xFF", "\"q\"\t,", "::", "  ", "it's",
                                  "a\\b", "\x7F~", "x\ry", "caf\xE9", "plain text"}) {
                edges.push_back(std::string(t, std::strlen(t) + (t[1] == '\0' ? 2 : 0)).substr(0, length));
            }
            break;
    }
    return edges;
}

uint32_t FieldLength(const FieldSpec& f) { return f.length != 0 ? f.length : DefaultFieldLength(f.type); }

// The table: a record of Nulls, records of each field's edge bytes (the k-th edge of every field
// in record k), then records of random bytes, some with random digits in the Numeric fields.
std::string TableBytes() {
    std::vector<RecordSpec> records;
    records.push_back({std::vector<Cell>(kFields.size())});
    size_t mostEdges = 0;
    for (const FieldSpec& f : kFields) mostEdges = std::max(mostEdges, EdgeBytes(f.type, FieldLength(f)).size());
    for (size_t k = 0; k < mostEdges; ++k) {
        RecordSpec r;
        for (const FieldSpec& f : kFields) {
            const std::vector<std::string> edges = EdgeBytes(f.type, FieldLength(f));
            r.values.push_back(Cell::Raw(edges[k % edges.size()]));
        }
        records.push_back(r);
    }
    uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    };
    for (int n = 0; n < 400; ++n) {
        RecordSpec r;
        for (const FieldSpec& f : kFields) {
            std::string bytes(FieldLength(f), '\0');
            const bool digits = f.type == aftNumeric && n % 2 == 0;
            const bool printable = (f.type == aftString || f.type == aftCIString) && n % 2 == 0;
            for (char& b : bytes) {
                b = digits      ? "  -.0123456789"[next() % 14]
                    : printable ? static_cast<char>(0x20 + next() % 0x60)
                                : static_cast<char>(next());
            }
            // Doubles and amounts of a few decimals, as tables mostly hold them (m / 10^k).
            if ((f.type == aftDouble || f.type == aftCurrency) && bytes.size() == 8 && n % 2 == 0) {
                const uint64_t m = uint64_t{next()} * next() % (n % 4 == 0 ? 1000000000000000ull : 10000000);
                const double v = static_cast<double>(m) / std::pow(10.0, static_cast<int>(next() % 10));
                bytes = DoubleBytes(n % 3 == 0 ? -v : v);
            }
            // Numbers as a Numeric field usually holds them, some with more digits than it has.
            if (n % 4 == 1 && f.type == aftNumeric) {
                std::string number = next() % 3 == 0 ? "-" : "";
                for (uint32_t d = 1 + next() % 9; d > 0; --d) number.push_back(static_cast<char>('0' + next() % 10));
                if (next() % 2 == 0) number.push_back('.');
                for (uint32_t d = number.back() == '.' ? 1 + next() % 5 : 0; d > 0; --d) {
                    number.push_back(static_cast<char>('0' + next() % 10));
                }
                number.insert(0, next() % 3, ' ');
                number.resize(bytes.size(), ' ');
                bytes = number;
            }
            // Every other record, dates and timestamps inside the calendar.
            if (n % 2 == 0 && FieldLength(f) == DefaultFieldLength(f.type)) {
                const uint32_t day = 1721426 + next() % 3652059;
                if (f.type == aftDate) bytes = Le32(day);
                if (f.type == aftTimeStamp || f.type == aftModTime) bytes = DayAndMs(day, next() % 86400000);
            }
            r.values.push_back(Cell::Raw(bytes));
        }
        records.push_back(r);
    }
    TableOptions options;
    options.memo = MemoMode::Never;
    // The record's end as the table builder makes it (after the field that ends last), then
    // two bytes less: CUT ends the record, and keeps two of its bytes.
    int64_t after = 1, end = 1;
    for (const FieldSpec& f : kFields) {
        after = (f.offset < 0 ? after : f.offset) + FieldLength(f);
        end = std::max(end, after);
    }
    options.recordLength = static_cast<uint32_t>(end - 2);
    return BuildTable(kFields, records, options).adt;
}

TOutputDescription Shape(TOutputFormat format, const std::string& delimiter, const std::string& qualifier) {
    TOutputDescription d;
    d.format = format;
    d.delimiter = delimiter;
    d.quoted = !qualifier.empty();
    d.qualifier = qualifier;
    return d;
}

TOutputDescription InCodePage(TOutputDescription d, int codePage) {
    d.options.CodePage = codePage;
    return d;
}

// A writer of every field of the reader's table.
struct Writer {
    Writer(const TOutputDescription& description, TADT& reader, bool decodeEveryValue) : writer(description) {
        for (int32_t i = 0; i < reader.FieldCount(); ++i) {
            const FieldSpec& f = kFields[static_cast<size_t>(i)];
            writer.AddColumn({i, reader.FieldType(i), f.name, FieldLength(f), f.decimals});
        }
        writer.ReadBytesFrom(&reader);
        if (decodeEveryValue) writer.DecodeEveryValue();
        values.resize(static_cast<size_t>(reader.FieldCount()));
    }
    // The line of the reader's current record, each value decoded as the converter decodes it.
    std::string Line(TADT& reader) {
        std::string line;
        writer.WriteRecord(line, [&](const TColumnPlan& c) -> const Variant* {
            Variant& v = values[static_cast<size_t>(c.field)];
            TAlignment alignment = taLeftJustify;
            TQziCellType cellType = ictUnknown;
            if (!reader.DecodeField(c.field, v, alignment, cellType)) v.SetNull();
            return &v;
        });
        return line;
    }
    TLineWriter writer;
    std::vector<Variant> values;
};

TEST(RecordText, SameLinesAsTheDecodedValuesInEveryShapeAndFormat) {
    const std::string bytes = TableBytes();
    struct ShapeCase {
        const char* name;
        TOutputDescription description;
    };
    const ShapeCase shapes[] = {
        {"tab", Shape(TOutputFormat::Text, "\t", "")},
        {"comma, quoted", Shape(TOutputFormat::Text, ",", "\"")},
        {"two-character qualifier", Shape(TOutputFormat::Text, ";", "''")},
        {"two-character delimiter", Shape(TOutputFormat::Text, "::", "")},
        {"no delimiter", Shape(TOutputFormat::Text, "", "")},
        {"delimiter of 40 characters", Shape(TOutputFormat::Text, std::string(40, '|'), "")},
        {"delimiter of 300 characters", Shape(TOutputFormat::Text, std::string(300, '~'), "")},
        {"JSON lines", Shape(TOutputFormat::JsonLines, "", "")},
        {"PostgreSQL", Shape(TOutputFormat::PostgreSql, "", "")},
        {"SQLite", Shape(TOutputFormat::Sqlite, "", "")},
        {"Parquet", Shape(TOutputFormat::Parquet, "", "")},
        {"JSON lines, code page 866", InCodePage(Shape(TOutputFormat::JsonLines, "", ""), 866)},
        {"PostgreSQL, code page 1251", InCodePage(Shape(TOutputFormat::PostgreSql, "", ""), 1251)},
        {"SQLite, code page 437", InCodePage(Shape(TOutputFormat::Sqlite, "", ""), 437)},
        {"Parquet, code page 1251", InCodePage(Shape(TOutputFormat::Parquet, "", ""), 1251)},
        {"JSON lines, no code page known", InCodePage(Shape(TOutputFormat::JsonLines, "", ""), 1)},
        {"Parquet, no code page known", InCodePage(Shape(TOutputFormat::Parquet, "", ""), 1)},
    };
    for (const ShapeCase& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TMemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        TADT reader;
        reader.LoadRowStatuses = {rsNormal};
        reader.LoadFromStream(stream);
        ASSERT_EQ(reader.FieldCount(), static_cast<int32_t>(kFields.size()));
        Writer planned(shape.description, reader, false);
        Writer decoded(shape.description, reader, true);
        int64_t lines = 0;
        for (int64_t n = 0; reader.RecordInFile(n); ++n) {
            ASSERT_EQ(reader.LoadRecord(n), TAdtRecordState::Delivered);
            const std::string expected = decoded.Line(reader);
            ASSERT_EQ(planned.Line(reader), expected) << "record " << n + 1;
            ++lines;
        }
        EXPECT_GT(lines, 400);
        EXPECT_EQ(planned.writer.UnfitValues(), decoded.writer.UnfitValues());
    }
}

// The delimited text's columns that are written from the record's bytes: the fields of the
// types that have such a text, at their usual width (any width for texts and Numeric) and
// wholly inside the record; and none when every value is decoded or an output option changes
// values.
TEST(RecordText, WrittenFromTheBytesWhereTheFieldAllows) {
    const std::string bytes = TableBytes();
    TMemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    TADT reader;
    reader.LoadRowStatuses = {rsNormal};
    reader.LoadFromStream(stream);
    ASSERT_EQ(reader.LoadRecord(0), TAdtRecordState::Delivered);
    const std::string fromBytes = ";LOG;NUMD;NUMI;NUMW;DAY;STR;DBL;INT;SHORT;TIM;TS;AUTO;RAWB;CUR;MON;LONG;CI;ROWV;MOD;UNK;T23;"
                                  "OVER;OVERS;";
    auto written = [&](Writer& w) {
        w.Line(reader);  // the columns are planned at the first line
        std::string names = ";";
        for (const TColumnPlan& c : w.writer.Columns()) {
            if (c.fromRecord != nullptr) names += kFields[static_cast<size_t>(c.field)].name + ";";
        }
        return names;
    };
    Writer plain(Shape(TOutputFormat::Text, "\t", ""), reader, false);
    EXPECT_EQ(written(plain), fromBytes);
    Writer quoted(Shape(TOutputFormat::Text, ",", "\""), reader, false);
    EXPECT_EQ(written(quoted), fromBytes);
    Writer decoded(Shape(TOutputFormat::Text, "\t", ""), reader, true);
    EXPECT_EQ(written(decoded), ";");
    // Parquet's own routines, for the fixed-size types at their usual width and the 8-bit texts.
    Writer parquet(Shape(TOutputFormat::Parquet, "", ""), reader, false);
    parquet.Line(reader);
    std::string own = ";";
    for (const TColumnPlan& c : parquet.writer.Columns()) {
        if (c.text != FormatRow(TOutputFormat::Parquet).valueWriter) own += kFields[static_cast<size_t>(c.field)].name + ";";
    }
    EXPECT_EQ(own, ";LOG;NUMD;NUMI;DAY;STR;DBL;INT;SHORT;TIM;TS;AUTO;RAWB;CUR;MON;LONG;CI;ROWV;MOD;UNK;T23;OVER;OVERS;");
    TOutputDescription exact = Shape(TOutputFormat::Text, "\t", "");
    exact.options.ExactNumbers = true;
    Writer options(exact, reader, false);
    EXPECT_EQ(written(options), ";");
}

}  // namespace
}  // namespace qz
