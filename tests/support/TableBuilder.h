// Test-only writer of Advantage tables (.adt) and their memo files (.adm).
//
// A table is described by its fields and its records; each record gives one Cell per field
// (a missing one is Null). Values are encoded as the database engine stores them for the
// field's type; Raw and MemoRef cells and the patch lists write any bytes at all, for damaged
// tables. Records are streamed: a TableWriter holds one record at a time, so benchmarks can
// write millions of them. BuildTable makes small tables in memory.
//
//   TableWriter w("/tmp/t.adt", {{"ID", aftAutoInc}, {"NAME", aftString, 20}});
//   w.Add({Cell::Int(1), Cell::Text("Ann")});
//   w.Add({Cell::Int(2), Cell::Text("Bob")}, /*deleted=*/true);
//   w.Finish();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adt/AdtFormat.h"

namespace qz::tablebuilder {

// Julian day number of a proleptic Gregorian date (2000-01-01 is 2451545).
int32_t JulianDay(int year, int month, int day);

struct FieldSpec {
    std::string name;
    uint16_t type = aftString;
    uint16_t length = 0;     // 0: the type's usual length (DefaultFieldLength)
    uint32_t decimals = 0;
    int64_t offset = -1;     // record byte of the field; -1: right after the previous field
};
uint16_t DefaultFieldLength(uint16_t type);

// One field value of a record.
class Cell {
public:
    enum class Kind { Null, Int, Double, Money, Date, Time, Logical, Text, Wide, Memo, WideMemo, Raw, MemoRef };

    Cell() = default;
    static Cell Null() { return Cell(); }
    // Integer types, Numeric (as digits), Double/Currency, Money (whole units), text types.
    static Cell Int(int64_t v);
    // Double/Currency, Numeric (with the field's decimals), Money (rounded to 1/10000).
    static Cell Double(double v);
    // A Money amount in 1/10000 units.
    static Cell Money(int64_t units);
    // Date, TimeStamp/ModTime (midnight), CompactDate.
    static Cell Date(int year, int month, int day);
    // TimeStamp/ModTime with milliseconds since midnight.
    static Cell TimeStamp(int year, int month, int day, int32_t ms);
    // A day given by its Julian day number (any value, even without a calendar date).
    static Cell JulianDate(int32_t julianDay, int32_t ms = 0);
    // Time: milliseconds since midnight.
    static Cell Time(int32_t ms);
    static Cell Logical(bool v);
    // 8-bit text: left-justified in text fields, right-justified in Numeric, the contents of a
    // Memo/Binary/Image/VarChar field, the text of a Logical or CompactDate field.
    static Cell Text(std::string text);
    // UTF-16 text of NChar and NVarChar fields (padded with spaces).
    static Cell Wide(std::u16string text);
    // Memo, Binary, Image, VarChar contents, or the raw bytes of an NMemo (odd lengths too).
    static Cell Memo(std::string bytes);
    // NMemo contents (UTF-16LE in the memo file).
    static Cell WideMemo(std::u16string text);
    // The field's exact bytes (zero-padded or cut to the field's length).
    static Cell Raw(std::string bytes);
    // A memo reference as stored: block number and length, nothing written to the memo file.
    static Cell MemoRef(uint32_t block, int32_t length);

    Kind kind() const { return kind_; }

private:
    friend class TableWriter;
    Kind kind_ = Kind::Null;
    int64_t i_ = 0;
    double d_ = 0;
    int32_t ms_ = 0;
    int year_ = 0, month_ = 0, day_ = 0;
    std::string s_;
    std::u16string w_;
};

// Bytes written over what the writer produced, at a position (a file position for the table,
// a record byte for a record).
struct Patch {
    int64_t position = 0;
    std::string bytes;
};
// A patch of field descriptor `field` at descriptor byte `offset`.
Patch DescriptorPatch(int field, int offset, std::string bytes);
// A little-endian 32-bit / 16-bit value as bytes.
std::string Le32(uint32_t v);
std::string Le16(uint16_t v);

struct RecordSpec {
    std::vector<Cell> values;
    bool deleted = false;          // linked into the deleted-record chain
    std::vector<Patch> patches = {};  // record bytes, applied last
};

enum class MemoMode { Auto, Always, Never };

struct TableOptions {
    std::string password{};        // the password area's text (at most 20 bytes)
    uint32_t memoBlockSize = 8;
    // Auto: a memo file is written when a field is of a memo type.
    MemoMode memo = MemoMode::Auto;
    // The memo file's path; empty: the table's path with the extension ".adm".
    std::string memoPath{};
    // Zero bytes between the descriptors and the first record (DataStart moves with them).
    uint32_t gapBeforeData = 0;
    // Header values written instead of the true ones (the records stay where they are).
    std::optional<uint32_t> recordCount{}, dataStart{}, recordLength{}, firstDeleted{};
    std::optional<uint16_t> fieldCount{};
    // Table-file bytes written last (header, descriptors, anything).
    std::vector<Patch> patches{};
};

// A table held in memory.
struct TableImage {
    std::string adt;
    std::string adm;
    bool hasMemo = false;
    // Writes the table and, when it has one, its memo file (the path with ".adm").
    void Save(const std::string& adtPath) const;
};

class TableWriter {
public:
    // Writes to adtPath (and the memo file beside it).
    TableWriter(const std::string& adtPath, std::vector<FieldSpec> fields, TableOptions options = {});
    // Builds the table in memory (see TakeImage).
    explicit TableWriter(std::vector<FieldSpec> fields, TableOptions options = {});
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void Add(const RecordSpec& record);
    void Add(const std::vector<Cell>& values, bool deleted = false);
    // Leaves count all-zero records without writing them (a hole in a sparse file).
    void SkipRecords(int64_t count);
    // Writes the header values and the patches and closes the files.
    void Finish();
    // The table of an in-memory writer, after Finish.
    TableImage TakeImage();

    int64_t RecordsWritten() const { return records_; }
    uint32_t RecordLength() const { return recordLength_; }
    uint32_t DataStart() const { return dataStart_; }
    const std::vector<FieldSpec>& Fields() const { return fields_; }  // offsets and lengths resolved

private:
    class Sink;
    void Start();
    void EncodeField(const FieldSpec& field, const Cell& cell, char* out);
    std::string WriteMemo(const FieldSpec& field, const std::string& bytes);

    std::vector<FieldSpec> fields_;
    TableOptions options_;
    std::unique_ptr<Sink> adt_;
    std::unique_ptr<Sink> adm_;
    uint32_t recordLength_ = 0;
    uint32_t dataStart_ = 0;
    int64_t records_ = 0;
    int64_t lastDeleted_ = -1;
    uint64_t nextMemoBlock_ = 0;
    std::string record_;
    bool finished_ = false;
    TableImage image_;
};

// The whole table in memory.
TableImage BuildTable(std::vector<FieldSpec> fields, const std::vector<RecordSpec>& records,
                      TableOptions options = {});
// The whole table to a file (and its memo file).
void WriteTable(const std::string& adtPath, std::vector<FieldSpec> fields,
                const std::vector<RecordSpec>& records, TableOptions options = {});

}  // namespace qz::tablebuilder
