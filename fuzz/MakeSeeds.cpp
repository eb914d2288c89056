// Writes the seed corpora of the fuzz targets:
//   qz_fuzz_seeds OUTDIR FILTER_LIST
// OUTDIR/table/ gets tables made by the table builder (every field type, deleted records, memo
// files of several block sizes, damaged headers), each in the table target's input layout;
// OUTDIR/index/ gets index files made by the index builder; OUTDIR/dictionary/ gets data
// dictionaries made by the dictionary builder, in the table target's input layout;
// OUTDIR/filter/ gets one file per line of FILTER_LIST.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DictionaryBuilder.h"
#include "FuzzInput.h"
#include "IndexBuilder.h"
#include "TableBuilder.h"

namespace {

using namespace qz;
using namespace qz::tablebuilder;

// One table seed. name becomes the file name under OUTDIR/table, fields, records and options go to
// BuildTable, and flags becomes byte 0 of the joined input, the load flags that the table target
// reads.
struct SeedTable {
    std::string name;
    std::vector<FieldSpec> fields;
    std::vector<RecordSpec> records;
    TableOptions options{};
    uint8_t flags = 0;
};

// The file is truncated and written whole. If any write fails, the stream's state catches it, the
// path is reported on standard error and the whole program exits with status 1.
void Save(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The order of these fields must match EveryTypeValues position by position, since each record's
// cells are given in field order. Both lists hold 29 entries, so changing or adding one means
// changing the other at the same place.
std::vector<FieldSpec> EveryType() {
    return {{"ID", aftAutoInc},       {"NAME", aftString, 12}, {"OK", aftLogical},       {"NUM", aftNumeric, 10, 2},
            {"BORN", aftDate},        {"NOTE", aftMemo},       {"BIN", aftBinary},       {"PIC", aftImage},
            {"VC", aftVarChar},       {"CD", aftCompactDate},  {"PRICE", aftDouble},     {"QTY", aftInteger},
            {"SMALL", aftShortInt},   {"AT", aftTime},         {"STAMP", aftTimeStamp},  {"RAW", aftRaw, 6},
            {"CUR", aftCurrency},     {"MONEY", aftMoney},     {"BIG", aftLongLong},     {"CI", aftCIString, 8},
            {"ROWV", aftRowVersion},  {"MOD", aftModTime},     {"T23", aftType23, 4},    {"T24", aftType24, 4},
            {"T25", aftType25, 4},    {"NC", aftNChar, 12},    {"NVC", aftNVarChar, 12}, {"NM", aftNMemo},
            {"UNK", aftUnknow, 3}};
}

// The values depend on i so that the records differ. For i = 2, BORN is 2002-03-03 (1 + 2 % 12, 1
// + 2 % 28), NOTE ends in 14 'm' characters and MONEY is 246900. BIN's bytes are built with an
// explicit length of 4 so that the zero byte stays in the string.
std::vector<Cell> EveryTypeValues(int i) {
    return {Cell::Int(i),
            Cell::Text("name " + std::to_string(i)),
            Cell::Logical(i % 2 == 0),
            Cell::Double(12.5 * i),
            Cell::Date(2000 + i, 1 + i % 12, 1 + i % 28),
            Cell::Memo("memo text " + std::string(static_cast<size_t>(i * 7), 'm')),
            Cell::Memo(std::string("\x00\x01\x02\xff", 4)),
            Cell::Memo("img"),
            Cell::Text("varchar"),
            Cell::Date(1999, 12, 31),
            Cell::Double(-0.25 * i),
            Cell::Int(-i * 1000),
            Cell::Int(-i),
            Cell::Time(3600000 * i),
            Cell::TimeStamp(2023, 12, 31, 47109000 + i),
            Cell::Raw("\x01raw"),
            Cell::Double(1.5),
            Cell::Money(123450 * i),
            Cell::Int(9007199254740993LL + i),
            Cell::Text("ci"),
            Cell::Int(i),
            Cell::TimeStamp(1850, 6, 15, 52200000),
            Cell::Text("t23"),
            Cell::Text("t24"),
            Cell::Text("t25"),
            Cell::Wide(u"Zo\u00eb"),
            Cell::Wide(u"\u20ac\u0416"),
            Cell::WideMemo(u"wide memo \u0416"),
            Cell::Text("u")};
}

// Each variant is a copy pushed after one change. Before the next change, the option set by the
// previous variant is undone (flags set to 0, reset, clear), so each entry differs from its base
// in one way only.
std::vector<SeedTable> Tables() {
    std::vector<SeedTable> tables;
    {
        SeedTable t{"every-type", EveryType(), {}};
        // RecordSpec's second value is true only for the record with i == 1.
        for (int i = 0; i < 3; ++i) t.records.push_back(RecordSpec{EveryTypeValues(i), i == 1});
        tables.push_back(t);
        t.name = "every-type-deleted-delivered";
        // kDeliverDeleted in byte 0 makes the target deliver the deleted record as well.
        t.flags = qz::fuzz::kDeliverDeleted;
        tables.push_back(t);
        t.name = "every-type-memo-references";
        // kMemoReferences in byte 0 makes memo fields give their block numbers instead of their
        // contents.
        t.flags = qz::fuzz::kMemoReferences;
        tables.push_back(t);
        t.name = "every-type-block-64";
        // Flags go back to 0 so that the two block-size variants test only memoBlockSize, here 64
        // and then 1.
        t.flags = 0;
        t.options.memoBlockSize = 64;
        tables.push_back(t);
        t.name = "every-type-block-1";
        t.options.memoBlockSize = 1;
        tables.push_back(t);
    }
    {
        // Both records are given no cells at all, against the full set of every field type.
        SeedTable t{"nulls", EveryType(), {RecordSpec{{}}, RecordSpec{{}}}};
        tables.push_back(t);
    }
    {
        SeedTable t{"small", {{"ID", aftInteger}, {"NAME", aftString, 10}}, {}};
        for (int i = 0; i < 5; ++i) {
            t.records.push_back(RecordSpec{{Cell::Int(i), Cell::Text("n" + std::to_string(i))}, i % 2 == 1});
        }
        tables.push_back(t);
        // recordCount is set to 1000 while only five records are built.
        t.name = "small-record-count-beyond";
        t.options.recordCount = 1000;
        tables.push_back(t);
        t.name = "small-first-deleted-beyond";
        // recordCount is reset before firstDeleted is set, and firstDeleted is reset before the
        // password, so each of these variants carries a single option.
        t.options.recordCount.reset();
        t.options.firstDeleted = 77;
        tables.push_back(t);
        t.name = "small-password";
        t.options.firstDeleted.reset();
        t.options.password = "secret";
        tables.push_back(t);
        t.name = "small-gap";
        t.options.password.clear();
        t.options.gapBeforeData = 37;
        tables.push_back(t);
    }
    {
        // Numeric fields holding text: leading spaces, an exponent, a '$' form, trailing letters,
        // and raw bytes with a zero byte kept by the explicit length of 4.
        SeedTable t{"numeric-text",
                    {{"I", aftNumeric, 12}, {"D", aftNumeric, 20, 3}, {"H", aftNumeric, 10}},
                    {RecordSpec{{Cell::Text("  -17"), Cell::Text("1.5E+300"), Cell::Text("$FFFFFFFF")}},
                     RecordSpec{{Cell::Text("99999999999"), Cell::Text("0.12345678901234567"), Cell::Text("12a")}},
                     RecordSpec{{Cell::Raw(std::string("12\0 ", 4)), Cell::Text("-.5e-3"), Cell::Text("$")}}}};
        tables.push_back(t);
    }
    {
        // Declared widths paired with raw bytes and texts of their own lengths. W300 holds 290
        // characters, and Z has a width of 0 and a Null.
        SeedTable t{"odd-widths",
                    {{"I2", aftInteger, 2}, {"D8", aftDate, 8}, {"S1", aftShortInt, 1}, {"T3", aftTimeStamp, 3},
                     {"M4", aftMemo, 4}, {"N1", aftNChar, 1}, {"W300", aftString, 300}, {"Z", aftMoney, 0}},
                    {RecordSpec{{Cell::Raw("\xff\xff"), Cell::Raw("\x59\x67\x25\x00\x01"), Cell::Raw("\x80"),
                                 Cell::Raw("\x01\x02\x03"), Cell::Raw("\x01\x00\x00\x00"), Cell::Raw("a"),
                                 Cell::Text(std::string(290, 'w')), Cell::Null()}}}};
        tables.push_back(t);
    }
    {
        // Memo references built directly, including the largest block and length values, a length
        // of -1 and a length of 0. MemoMode::Always gives the table a memo file even so.
        SeedTable t{"memo-references",
                    {{"M", aftMemo}, {"NM", aftNMemo}, {"B", aftBinary}},
                    {RecordSpec{{Cell::MemoRef(1, 5), Cell::MemoRef(1, 7), Cell::MemoRef(0xFFFFFFFF, 0x7FFFFFFF)}},
                     RecordSpec{{Cell::MemoRef(2, -1), Cell::MemoRef(100, 3), Cell::MemoRef(1, 0)}}}};
        t.options.memo = MemoMode::Always;
        tables.push_back(t);
    }
    {
        SeedTable t{"overlapping-fields",
                    {{"A", aftInteger, 4, 0, 3}, {"B", aftDouble, 8, 0, 1}, {"C", aftString, 20, 0, 0},
                     {"D", aftTimeStamp, 8, 0, 40}},
                    {RecordSpec{{Cell::Int(5), Cell::Null(), Cell::Null(), Cell::Null()}}}};
        tables.push_back(t);
    }
    {
        // Field types given as plain numbers rather than named aft constants.
        SeedTable t{"unknown-types",
                    {{"A", 29, 4}, {"B", 0x0104, 4}, {"C", 0xFFFF, 4}},
                    {RecordSpec{{Cell::Raw("abcd"), Cell::Raw("efgh"), Cell::Raw("ijkl")}}}};
        tables.push_back(t);
    }
    {
        // One field and no records.
        SeedTable t{"empty", {{"ID", aftInteger}}, {}};
        tables.push_back(t);
    }
    return tables;
}

struct SeedIndex {
    std::string name;
    std::vector<TagSpec> tags;
    IndexOptions options{};
};

// one and two are built with explicit lengths, so every listed byte is kept. The
// interior-directory tags are listed out of name order, with directoryLeafEntries set to 2. empty
// has no tags at all.
std::vector<SeedIndex> Indexes() {
    const std::string one = std::string("\xBF\xF0", 2), two = std::string("\xC0", 1);
    return {
        {"two-tags",
         {{"ORDNUM", "F1", 8, true, false, "", 0x00, std::nullopt, {{one, 1}, {two, 2}}},
          {"CUSTDATE", "UPPER(F2);F3", 18, false, true, "", 0x00, std::nullopt, {{"ACME", 1}, {"ACMF", 2}}}}},
        {"kinds",
         {{"ACTIVE", "F2", 20, true, false, "F5 > 0"}, {"ORDER", "F6", 10}, {"ORDER DATE", "F6;F3", 18},
          {"ODD BITS", "F1", 10, false, false, "", 0x20, uint8_t{0xE0}}}},
        {"interior-directory",
         {{"G", "F7", 8}, {"B", "F2", 8}, {"E", "F5", 8}, {"A", "F1", 8}, {"F", "F6", 8}, {"C", "F3", 8}},
         {.directoryLeafEntries = 2}},
        {"empty", {}},
    };
}

struct SeedDictionary {
    std::string name;
    std::vector<DictObject> objects;
};

std::vector<SeedDictionary> Dictionaries() {
    std::vector<SeedDictionary> out{{"shop", ShopObjects()}};
    {
        // A default that continues in a More Property memo, comments on every kind of object, a
        // deleted record and an object of a type the reader does not know.
        std::vector<DictObject> o = ShopObjects();
        o[10].entries[0] = DictText("1" + std::string(299, ' '));
        o[1].comment = "buyers";
        o[3].comment = "label";
        o[12].comment = "key";
        o[14].comment = "relation";
        DictObject stale = o[8];
        stale.deleted = true;
        o.push_back(stale);
        o.push_back({60, 1, "View", "v", {DictText("SELECT 1")}});
        out.push_back({"shop-more", o});
    }
    {
        // Keys and a relation the reader leaves out: a condition, a full-text key, a rule of 7.
        std::vector<DictObject> o = ShopObjects();
        o[13].entries[1] = DictText("Quantity > 0");
        o[5].entries[2] = DictU32(0x22);
        o[14].entries[5] = DictU8(7);
        out.push_back({"shop-left-out", o});
    }
    return out;
}

}  // namespace

// The exit status is 2 for wrong usage and 1 when the filter list or a seed file can't be handled.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz_fuzz_seeds OUTDIR FILTER_LIST\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "table");
    std::filesystem::create_directories(out / "filter");
    std::filesystem::create_directories(out / "index");
    std::filesystem::create_directories(out / "dictionary");

    for (const SeedTable& t : Tables()) {
        const TableImage image = BuildTable(t.fields, t.records, t.options);
        // memo views the bytes of image.adm. It is passed only when image.hasMemo is set, and
        // image lives until the end of the iteration.
        const std::string_view memo = image.adm;
        Save(out / "table" / t.name, qz::fuzz::JoinTableInput(t.flags, image.adt, image.hasMemo ? &memo : nullptr));
        if (image.hasMemo) {
            // The twin has the same table bytes but no memo mark, so the target removes the
            // scratch memo file and the reader meets a table whose memo file is absent.
            Save(out / "table" / (t.name + "-no-memo"), qz::fuzz::JoinTableInput(t.flags, image.adt, nullptr));
        }
    }

    // Index seeds are the raw file bytes with no flag byte, since the index target reads its whole
    // input as the file.
    for (const SeedIndex& i : Indexes()) Save(out / "index" / i.name, BuildIndex(i.tags, i.options).bytes);

    for (const SeedDictionary& d : Dictionaries()) {
        const DictionaryImage image = BuildDictionary(d.objects);
        const std::string_view memo = image.am;
        // Dictionary seeds use the table target's layout with flags 0, because the dictionary
        // target ignores byte 0.
        Save(out / "dictionary" / d.name, qz::fuzz::JoinTableInput(0, image.add, image.hasMemo ? &memo : nullptr));
        if (image.hasMemo) Save(out / "dictionary" / (d.name + "-no-memo"), qz::fuzz::JoinTableInput(0, image.add, nullptr));
    }

    std::ifstream list(argv[2], std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::string line;
    int count = 0;
    // Empty lines are skipped and count rises only for a written file, so the names run
    // filter-001, filter-002 and so on without gaps. A line is saved as its bytes without the
    // newline.
    while (std::getline(list, line)) {
        if (line.empty()) continue;
        char name[32];
        std::snprintf(name, sizeof name, "filter-%03d", ++count);
        Save(out / "filter" / name, line);
    }
    return 0;
}
