// QzADT: the reader of Advantage table files (.adt, with the memo file .adm beside them).
//
// TADT is a TSpreadSheetFile: it reports every field of every record as a cell (row = record,
// column = field). The file layout is described in adt/AdtFormat.h; field decoding by type in
// adt/AdtDecode.h; the memo file in adt/AdtMemo.h.
//
// Use by a converter (on-demand mode, the default):
//
//   TADT reader;
//   reader.FileName = path;                       // the memo file is found beside it
//   reader.LoadRowStatuses = {rsNormal};          // deleted records are not delivered
//   auto stream = TFileStream::OpenRead(path);
//   reader.LoadFromStream(*stream);               // header, descriptors, deleted set, password
//   for (int64_t n = 0; n < reader.RecordCount(); ++n) {
//       if (!reader.RecordInFile(n)) break;       // the file ends here: no further record
//       if (reader.LoadRecord(n) != TAdtRecordState::Delivered) continue;
//       for (int32_t i = 0; i < reader.FieldCount(); ++i)
//           if (reader.DecodeField(i, value, alignment, cellType)) ...;
//   }
//
// or, through events, reader.OnCellValue = ...; reader.ReadRecord(n, row) per record.
//
// Records are read only while they lie wholly in the file. ReadRecord and LoadRecord deliver
// nothing for a record that does not (ReadRecord returns false, LoadRecord NotInFile): the
// caller ends its record loop at the first such record, which RecordInFile(n) tells beforehand.
// A file that shrinks while it is read ends where a read first comes back short: that record
// and every later one count as not in the file, exactly as for a table cut before the load.
//
// Records are read through a read-ahead window with positional reads: sequential reading costs
// one system call per window, not per record, and the table stream's position is not used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adt/AdtDecode.h"
#include "adt/AdtFormat.h"
#include "adt/AdtMemo.h"
#include "adt/FieldTypes.h"
#include "cells/QzSheetFile.h"
#include "platform/ReadAhead.h"

namespace qz {

// A table whose password was not given.
class EQziCryptException : public Exception {
    using Exception::Exception;
};

namespace msg {
inline constexpr const char* kEncryptedNoPassword =
    "This file is encrypted but valid password is not specified.";
inline constexpr const char* kTableDamaged = "The table file is damaged.";
}  // namespace msg

// Sheet 0 of a TADT: the table's header and field descriptors as loaded.
class TQzAdvantageTable : public TSpreadSheet {
public:
    TableHeader Header;
    // The descriptors that lie in the file (in their in-memory form); the others of FieldCount
    // are zero and not stored.
    std::vector<FieldDescriptor> Descriptors;
};

class TADT;
// Asked for a password while the offered one does not match. Setting cont to false stops asking.
using TQziOnPasswordEvent = std::function<void(TADT& sender, std::string& password, bool& cont)>;

// Outcome of LoadRecord.
enum class TAdtRecordState {
    Delivered,  // read; its status is in LoadRowStatuses
    Skipped,    // read; its status is not in LoadRowStatuses (a deleted record, say)
    NotInFile,  // the record does not lie wholly in the file: end the record loop
    NoTable,    // no table stream (nothing loaded, or loaded by LoadFromFile)
};

// The set of deleted records: one bit per record that lies in the file.
class TAdtDeletedSet {
public:
    void Reset(uint64_t records);  // an empty set over records 0 .. records - 1
    void Clear() { Reset(0); }
    void Add(int64_t record);      // records outside the set's range are ignored
    // Add, safe while other threads add to the same set (and none reads it).
    void AddShared(int64_t record);
    bool Contains(int64_t record) const {
        if (record < 0 || static_cast<uint64_t>(record) >= records_) return false;
        const uint64_t r = static_cast<uint64_t>(record);
        return (bits_[r >> 6] >> (r & 63)) & 1;
    }
    std::vector<int64_t> Members() const;  // in ascending order

private:
    std::vector<uint64_t> bits_;
    uint64_t records_ = 0;
};

class TADT : public TSpreadSheetFile {
public:
    // Sheets make TQzAdvantageTable; LoadOnDemand true; NameKind nkFieldName.
    TADT();
    ~TADT() override;

    std::string Password;
    // Read the table as if its password area were zero: no password is asked for or checked.
    // Nothing is decrypted: records are decoded as in any table.
    bool IgnorePassword = false;
    // The memo file chosen by the caller before loading (empty: the table has none); when unset,
    // the memo file is looked for beside FileName at the first memo read.
    std::optional<std::string> MemoFileName;
    TQziOnPasswordEvent OnPassword;
    // Threads that the load's scan for deleted records may use (the table's stream must then
    // read at a position from several threads at once, as a file does).
    int ScanThreads = 1;
    // A reader of the same table, loaded a moment before and kept while this one reads: the load
    // shares its deleted records instead of scanning the table file for them again (a worker of
    // the threaded conversion).
    const TADT* DeletedRecordsFrom = nullptr;
    // Told, during the load and before the password is checked, why the header cannot describe
    // a table (HeaderFault); it may raise to end the load.
    std::function<void(const std::string& fault)> OnHeaderFault;
    // Shared by all readers; asked when a reader's OnPassword is unassigned. Unassigned by default.
    static TQziOnPasswordEvent DefaultPasswordHandler;

    // True when any byte of the header's password area is not zero.
    bool IsEncrypted() override;
    std::string ReadMemoText(uint32_t block, int32_t length) override;
    std::u16string ReadMemoWideText(uint32_t block, int32_t length) override;
    // Checks the name, Reset, opens the file, LoadFromStream, closes the file. Meant for the
    // full-load mode: in on-demand mode no record can be read afterwards.
    void LoadFromFile(const std::string& name) override;
    // Loads the table that starts at the stream's current position: header, descriptors
    // (OnDimensions, OnColumnWidth), the password check, the deleted-record set; in full-load
    // mode then every record (ReadRecord) and EndLoad. Throws EQziCryptException for a wrong or
    // missing password and EQziFileException "The table file is damaged." for a RecordLength of
    // 0 with records. The stream is borrowed: it must outlive the reading of records.
    void LoadFromStream(TStream& stream) override;
    // Loads what describes the table, for showing it rather than reading it: header,
    // descriptors and the deleted-record set, as LoadFromStream does but with neither the
    // password check nor the RecordLength check, so that encrypted and damaged tables can be
    // described too (OnDimensions and OnColumnWidth are raised as by LoadFromStream). No record
    // is read, even in full-load mode: afterwards LoadRecord answers NoTable, so no record of
    // an encrypted table is ever read this way. The stream is needed only during the call.
    void LoadDescriptionFromStream(TStream& stream);
    void BeginLoad() override;
    // Forgets the table stream, closes the memo file, frees the deleted set and buffers.
    void EndLoad() override;
    // True when record n lies wholly in the file (same as RecordInFile); never throws.
    bool SeekRecord(int64_t n) override;
    // Reads record n and, when its status is in LoadRowStatuses, raises OnCellValue for each
    // field (row r) and SetRowStatus(0, r, status). Returns false when the record is not
    // delivered: its status is not in LoadRowStatuses, or it does not lie wholly in the file.
    // Returns true without events when no table is loaded, or OnCellValue is unassigned.
    bool ReadRecord(int64_t n, int64_t r) override;
    // The field whose name equals name (ASCII case ignored), else the inherited answer.
    int32_t ColumnIndex(std::string_view name) override;
    // The inherited list, then every field name with its column index.
    void GetColumnNames(TQzStringList& list, std::string_view names) override;

    // Offers Password (asking OnPassword or DefaultPasswordHandler first, while they continue)
    // until it equals the stored password, letter case significant.
    bool CheckPassword();

    // Copies sheet 0's header / descriptor (zero for an index without a stored descriptor).
    // Raise EInvalidCast when sheet 0 is not a TQzAdvantageTable.
    void GetTableHeader(TableHeader& header);
    void GetFieldDescriptor(int32_t index, FieldDescriptor& descriptor);

    // ---- Direct access for the converter (no events) ----

    // Why the loaded header cannot describe a table, or empty. Checked, in this order: the file
    // is shorter than the table header; the field descriptors reach past the end of the file;
    // the records start inside the descriptors; a field reaches past the end of the record.
    // A table the database engine writes has none of these, whatever its fields and records.
    std::string HeaderFault() const;

    // The loaded header's values.
    int64_t RecordCount() const { return recordCount_; }
    int32_t FieldCount() const { return fieldCount_; }
    uint32_t RecordLength() const { return recordLength_; }
    std::string FieldName(int32_t column) const;
    // The field's type code (the 16-bit value; codes 29 and up are unknown to the reader).
    uint16_t FieldType(int32_t column) const;
    // True when record n lies wholly in the table file (n may be beyond RecordCount).
    bool RecordInFile(int64_t n) const { return n >= 0 && n < recordsInFile_; }
    // Records that lie wholly in the file, counted from 0 (fewer once the file was found to
    // have shrunk since it was loaded).
    int64_t RecordsInFile() const { return recordsInFile_; }
    bool IsDeleted(int64_t n) const { return deletedSet_->Contains(n); }
    // The deleted records found at load, ascending.
    std::vector<int64_t> DeletedRecords() const { return deletedSet_->Members(); }
    int32_t LastDeletedLink() const { return lastDeletedLink_; }
    TStream* TableStream() const { return tableStream_; }
    const AdtMemoFile& MemoFile() const { return memo_; }
    AdtMemoFile& MemoFile() { return memo_; }
    // Looks for the memo file now, if no read has yet (AdtMemoFile::LookUp), and returns it.
    const AdtMemoFile& LookUpMemoFile() {
        memo_.LookUp();
        return memo_;
    }

    // Reads record n as the current record: CurrentRecord, ReportProgress, its status and
    // LastDeletedLink. Raises no cell events and does not call SetRowStatus.
    TAdtRecordState LoadRecord(int64_t n);
    // Status of the current record.
    TQziRowStatus CurrentStatus() const { return currentStatus_; }
    // Byte 0 of the current record (0 without one). In tables of a data dictionary, a record
    // stored encrypted has the bit of value 2 set there; records in clear begin with 04.
    uint8_t RecordFlags() const { return haveRecord_ ? recordFlags_ : 0; }
    // Decodes field `column` of the current record into value (whose text buffer is reused).
    // False when there is no cell: no current record, a column outside the fields, or a memo
    // field of length 0.
    bool DecodeField(int32_t column, Variant& value, TAlignment& alignment, TQziCellType& cellType);
    // The current record's data (record byte 1 at position 0), for writers that make a field's
    // text straight from its bytes; nullptr without a current record.
    const ByteReader* CurrentRecordData() const { return haveRecord_ ? &record_ : nullptr; }
    // Where field `column` lies in a record's data: its first byte (negative: before the data)
    // and its FieldLength; and whether its FieldDecimals is not zero. False for a column without
    // a stored descriptor.
    bool FieldPlace(int32_t column, int64_t& start, uint32_t& length, bool& hasDecimals) const {
        if (column < 0 || static_cast<size_t>(column) >= plans_.size()) return false;
        const FieldPlan& plan = plans_[static_cast<size_t>(column)];
        start = plan.start;
        length = plan.length;
        hasDecimals = plan.hasDecimals;
        return true;
    }
    // The FieldLength bytes of field `column` of the current record, as the file holds them
    // (bytes outside the record read as zero): for writers that need more than the decoded
    // value (NChar and NVarChar as UTF-16, RAW untrimmed). Empty without a current record or a
    // stored descriptor.
    ByteReader FieldBytes(int32_t column) const;
    // Field `column` of the current record as UTF-16 text (NChar, NVarChar), its control
    // characters and blanks trimmed at both ends as the reader trims 8-bit text: a view of
    // buffer's units, valid until buffer changes.
    std::u16string_view FieldWideText(int32_t column, std::u16string& buffer) const;
    // The field's bytes untrimmed (RAW), as a view of buffer or of the record.
    std::string_view FieldRawBytes(int32_t column, std::string& buffer) const { return FieldBytes(column).Text(buffer); }
    // Whether decoding field `column` of the current record reads the memo file (a memo field
    // that refers to contents), and so looks for the memo file if no read has yet.
    bool ReadsMemo(int32_t column) const;
    // The reference of field `column` of the current record when it is of a memo type with 8-bit
    // contents (Memo, Binary, Image, VarChar) and refers to contents: its block and length.
    bool MemoReference(int32_t column, uint32_t& block, int64_t& length) const;

private:
    struct FieldPlan {
        int64_t start = 0;  // position of the field's first byte in the record's data
        uint32_t length = 0;
        uint16_t typeCode = 0;
        bool hasDecimals = false;
        const FieldTypeRow* type = nullptr;
        FieldInput input;  // what the decoder sees, made once per load
    };

    TQzAdvantageTable& Sheet0();
    // The load of LoadFromStream, or of LoadDescriptionFromStream when describeOnly.
    void LoadTable(TStream& stream, bool describeOnly);
    void ReadHeaderAndDescriptors(TStream& stream);
    void BuildDeletedSet(TStream& stream);
    void ReadAllRecords();
    // The bytes of record n from the read-ahead window: all RecordLength of them, or fewer when
    // the file has shrunk since it was loaded.
    std::span<const std::byte> RecordBytes(int64_t n);

    TStream* tableStream_ = nullptr;  // borrowed
    int64_t base_ = 0;                // stream position of the table's byte 0
    int64_t fileSize_ = 0;            // bytes of the table from base_
    TableHeader header_;
    int64_t recordCount_ = 0;
    int64_t dataStart_ = 0;
    uint32_t recordLength_ = 0;
    int32_t fieldCount_ = 0;
    int64_t recordsInFile_ = 0;
    std::vector<FieldPlan> plans_;
    std::vector<std::string> names_;
    TAdtDeletedSet deleted_;
    // The set the records are classified by: deleted_, or DeletedRecordsFrom's, which it then
    // shares (read only) rather than copies.
    const TAdtDeletedSet* deletedSet_ = &deleted_;
    int32_t lastDeletedLink_ = 0;
    AdtMemoFile memo_;

    // Records are read through a window of this many bytes (at least one record).
    static constexpr int64_t kRecordReadAhead = 256 * 1024;
    TReadAhead window_{kRecordReadAhead};

    // The current record.
    ByteReader record_;  // the record's data: record bytes 1 .. RecordLength - 1
    bool haveRecord_ = false;
    uint8_t recordFlags_ = 0;
    TQziRowStatus currentStatus_ = rsNormal;
    DecodeScratch scratch_;
    bool blobs_ = true;  // ParseItems holds ipiBLOB, as of the current record
    Variant cellValue_;
};

}  // namespace qz
