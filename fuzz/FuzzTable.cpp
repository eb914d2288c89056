// Fuzz target: a table file (and, when the input holds one, a memo file) of arbitrary bytes,
// loaded the way the converter loads it and read record by record, four ways:
//   1. the converter's path: LoadRecord and DecodeField per field, each value written as the
//      converter writes it (AppendFieldText) and as the database scripts write it (read as a
//      portable value; a plain decimal must read back as itself);
//   2. the event path: ReadRecord with OnCellValue and OnRecordStatusChanged, whose values
//      must equal those of the first path;
//   3. full loading (LoadOnDemand false) into the sheet model through the default handlers;
//   4. the line writer of each format, once with the values it writes straight from the
//      record's bytes and once with every value decoded: the lines must be the same bytes.
// Loading may end only with the reader's own errors; any other exception is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "adt/QzADT.h"
#include "output/PortableValue.h"
#include "output/SqlScript.h"
#include "output/FieldText.h"
#include "output/LineWriter.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

// Work per input is bounded: a table may declare 65535 fields and millions of records.
constexpr int64_t kCellBudget = 20000;
constexpr int32_t kFullLoadFieldLimit = 512;
constexpr int32_t kFullLoadRows = 16;

std::string gTablePath;

using qz::fuzz::Finding;

// Only the reader's own refusals may end a load.
void CheckLoadError(const qz::Exception& e) {
    const std::string message = e.Message();
    if (message == qz::msg::kTableDamaged || message == qz::msg::kEncryptedNoPassword) return;
    Finding("unexpected error", message);
}

void Configure(qz::TADT& reader, uint8_t flags) {
    reader.FileName = gTablePath;
    reader.LoadRowStatuses = (flags & qz::fuzz::kDeliverDeleted) ? qz::TQziRowStatuses{qz::rsNormal, qz::rsDeleted}
                                                                 : qz::TQziRowStatuses{qz::rsNormal};
    if (flags & qz::fuzz::kMemoReferences) reader.ParseItems = qz::TQziParseItems{qz::ipiText};
}

struct Seen {
    int32_t column = 0;
    qz::Variant value;
    qz::TAlignment alignment = qz::taLeftJustify;
    qz::TQziCellType cellType = qz::ictUnknown;
};

// A field's value as the database scripts write it.
void WriteAsScripts(const qz::TADT& reader, int32_t field, const qz::Variant& value) {
    static qz::TPortableReader portable(qz::FindCodePage(1252));
    static std::string text, buffer;
    const qz::FieldTypeRow& type = qz::FieldTypeOf(reader.FieldType(field));
    const qz::TPortableValue v = portable.Read(&reader, field, type, value);
    text.clear();
    qz::AppendCopyValue(text, v, qz::TScriptColumn{"c", &type, 20, 4});
    qz::AppendSqliteValue(text, v);
    if (v.kind == qz::TValueKind::Decimal) {
        int32_t whole = 0, fraction = 0;
        std::string_view again;
        if (!qz::ReadPlainDecimal(v.text, buffer, again, whole, fraction) || again != v.text ||
            whole != v.wholeDigits || fraction != v.fractionDigits) {
            Finding("plain decimal does not read back", std::string(v.text));
        }
    }
}

// Reads the table through the converter's path and the event path side by side, record by
// record; both must deliver the same cells.
void ReadBothWays(const qz::fuzz::TableInput& in) {
    qz::TMemoryStream streamA(std::vector<unsigned char>(in.table.begin(), in.table.end()));
    qz::TMemoryStream streamB(std::vector<unsigned char>(in.table.begin(), in.table.end()));
    qz::TADT direct, events;
    Configure(direct, in.flags);
    Configure(events, in.flags);

    // The current record's cells by the converter's path, kept from input to input.
    static std::vector<Seen> seen;
    size_t count = 0;
    size_t next = 0;
    int64_t current = -1;
    events.OnCellValue = [&](qz::TCustomSpreadSheetFile&, int32_t, int64_t row, int32_t column, int32_t,
                             const qz::Variant& value, qz::TAlignment alignment, qz::TQziCellType cellType) {
        if (row != current) Finding("cell of another row", std::to_string(row));
        if (next >= count) Finding("more cells through events", std::to_string(column));
        const Seen& e = seen[next++];
        if (e.column != column || !(e.value == value) || e.alignment != alignment || e.cellType != cellType) {
            Finding("event cell differs", "record " + std::to_string(row) + " column " + std::to_string(column) +
                                              ": " + qz::DebugString(value) + " vs " + qz::DebugString(e.value));
        }
    };
    events.OnRecordStatusChanged = [&](qz::TCustomSpreadSheetFile&, int32_t, int64_t row, qz::TQziRowStatus) {
        if (row != current) Finding("status of another row", std::to_string(row));
    };

    std::string failedA, failedB;
    try {
        direct.LoadFromStream(streamA);
    } catch (const qz::Exception& e) {
        CheckLoadError(e);
        failedA = e.Message();
    }
    try {
        events.LoadFromStream(streamB);
    } catch (const qz::Exception& e) {
        CheckLoadError(e);
        failedB = e.Message();
    }
    if (failedA != failedB) Finding("loads differ", failedA + " / " + failedB);
    if (!failedA.empty()) return;

    const int32_t fields = direct.FieldCount();
    std::string line;
    for (int32_t i = 0; i < fields; ++i) {
        line += direct.FieldName(i);
        line += qz::TypeLetter(direct.FieldType(i));
    }
    int64_t budget = kCellBudget;
    for (int64_t n = 0; n < direct.RecordCount() && budget > 0; ++n) {
        current = n;
        count = next = 0;
        if (!direct.RecordInFile(n)) {
            if (direct.LoadRecord(n) != qz::TAdtRecordState::NotInFile) {
                Finding("record past the file", std::to_string(n));
            }
            if (events.ReadRecord(n, n)) Finding("record past the file delivered", std::to_string(n));
            break;
        }
        const bool delivered = direct.LoadRecord(n) == qz::TAdtRecordState::Delivered;
        if (delivered) {
            line.clear();
            for (int32_t i = 0; i < fields; ++i, --budget) {
                // The field's bytes and its memo reference, as the line writer reads them: a
                // reference that reads the memo file is one the decoder reads too.
                const qz::ByteReader bytes = direct.FieldBytes(i);
                uint32_t block = 0;
                int64_t length = 0;
                const bool reference = direct.MemoReference(i, block, length);
                if (reference && (!direct.ReadsMemo(i) || length < 1 || bytes.size() < 1)) {
                    Finding("memo reference without a memo read", std::to_string(i));
                }
                if (seen.size() <= count) seen.resize(count + 1);
                Seen& cell = seen[count];
                if (!direct.DecodeField(i, cell.value, cell.alignment, cell.cellType)) continue;
                cell.column = i;
                ++count;
                if (!qz::AppendFieldText(line, cell.value, direct.FieldType(i))) line += "#error#";
                WriteAsScripts(direct, i, cell.value);
            }
        }
        if (events.ReadRecord(n, n) != delivered) Finding("delivery differs", std::to_string(n));
        if (next != count) Finding("fewer cells through events", std::to_string(next));
    }
}

// Full loading into the sheet model, for tables of modest width.
void LoadFully(const qz::fuzz::TableInput& in) {
    qz::TMemoryStream stream(std::vector<unsigned char>(in.table.begin(), in.table.end()));
    qz::TADT reader;
    Configure(reader, in.flags);
    reader.LoadOnDemand = false;
    reader.Range.LastRow = kFullLoadRows;
    reader.Reset();
    try {
        reader.LoadFromStream(stream);
    } catch (const qz::Exception& e) {
        CheckLoadError(e);
    }
}

// Every field's line in each format, written as planned (values straight from the record's
// bytes where the writer has a way) and with every value decoded: the same bytes.
void WriteLinesBothWays(const qz::fuzz::TableInput& in) {
    qz::TMemoryStream stream(std::vector<unsigned char>(in.table.begin(), in.table.end()));
    qz::TADT reader;
    Configure(reader, in.flags);
    try {
        reader.LoadFromStream(stream);
    } catch (const qz::Exception& e) {
        CheckLoadError(e);
        return;
    }
    const int32_t fields = reader.FieldCount();
    if (fields < 1) return;
    std::vector<qz::Variant> values(static_cast<size_t>(fields));
    auto valueOf = [&](const qz::TColumnPlan& c) -> const qz::Variant* {
        qz::Variant& v = values[static_cast<size_t>(c.field)];
        qz::TAlignment alignment = qz::taLeftJustify;
        qz::TQziCellType cellType = qz::ictUnknown;
        if (!reader.DecodeField(c.field, v, alignment, cellType)) v.SetNull();
        return &v;
    };
    for (const qz::TOutputFormat format : {qz::TOutputFormat::Text, qz::TOutputFormat::JsonLines,
                                           qz::TOutputFormat::PostgreSql, qz::TOutputFormat::Sqlite,
                                           qz::TOutputFormat::Parquet}) {
        qz::TOutputDescription description;
        description.format = format;
        description.delimiter = "\t";
        qz::TLineWriter planned(description);
        qz::TLineWriter decoded(description);
        for (int32_t i = 0; i < fields; ++i) {
            qz::FieldDescriptor descriptor;
            reader.GetFieldDescriptor(i, descriptor);
            const qz::TColumnSpec column{i, reader.FieldType(i), reader.FieldName(i), descriptor.FieldLength(),
                                         descriptor.FieldDecimals()};
            planned.AddColumn(column);
            decoded.AddColumn(column);
        }
        planned.ReadBytesFrom(&reader);
        decoded.ReadBytesFrom(&reader);
        decoded.DecodeEveryValue();
        std::string a, b;
        int64_t budget = kCellBudget;
        for (int64_t n = 0; reader.RecordInFile(n) && budget > 0; ++n, budget -= fields) {
            if (reader.LoadRecord(n) != qz::TAdtRecordState::Delivered) continue;
            a.clear();
            b.clear();
            planned.WriteRecord(a, valueOf);
            decoded.WriteRecord(b, valueOf);
            if (a != b) Finding("a line differs from the decoded values' line", "record " + std::to_string(n));
        }
        if (planned.UnfitValues() != decoded.UnfitValues()) Finding("unfit values differ", "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qz::fuzz::MakeScratchFolder("table", "t.adm");
    gTablePath = qz::fuzz::ScratchFolder() + "/t.adt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::fuzz::TableInput in;
    if (!qz::fuzz::SplitTableInput(std::string_view(reinterpret_cast<const char*>(data), size), in)) return 0;
    qz::fuzz::WriteScratchMemo(in);
    ReadBothWays(in);
    // FieldCount (header bytes 358-359; missing bytes read as zero) decides whether the table
    // is narrow enough to load whole into the sheet model, and to be written in every format
    // (the keys and column names are made unique one against the other).
    const auto byteAt = [&in](size_t i) { return i < in.table.size() ? static_cast<uint8_t>(in.table[i]) : 0; };
    if ((byteAt(358) | byteAt(359) << 8) <= kFullLoadFieldLimit) {
        LoadFully(in);
        WriteLinesBothWays(in);
    }
    return 0;
}
