/*
 * Builds the tab-separated /info text for one table or for each chosen table of a folder.
 * DescribeTable and DescribeFolder check and create the target first. LoadDescription then loads
 * only the header and descriptors, and AppendTableInfo, AppendSummaryLine or AppendIndexTags fill
 * the TOutputBuffer's string, with LineDone after each table and one Flush at the end. Names,
 * messages and expressions pass through AppendInfoCell so they cannot break a row or column. In a
 * folder, a table that fails to load is written as an error entry and the loop goes on.
 */
#include "app/TableInfo.h"

#include <memory>
#include <string_view>

#include "adt/AdtIndex.h"
#include "adt/QzADT.h"
#include "app/Converter.h"
#include "app/FolderRun.h"
#include "output/OutputBuffer.h"
#include "output/ValueEncoders.h"
#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz {

namespace {

void AppendProperty(std::string& out, std::string_view name, std::string_view value) {
    out.append(name);
    out.push_back('\t');
    out.append(value);
    out.push_back('\n');
}

void AppendNumberProperty(std::string& out, std::string_view name, int64_t value) {
    AppendProperty(out, name, std::to_string(value));
}

}  // namespace

void AppendInfoCell(std::string& out, std::string_view text) {
    // Built once, on first use, and shared by every later call.
    static const TValueEscaper escaper(kNoEscapedDelimiter);
    escaper.Append(out, text);
}

std::string FieldTypeDescription(uint32_t code) {
    // aftUnknow and any code at or past kFieldTypeCount have no name. For example, code 31 with a
    // count of 31 or less gives "Unknown (code 31)".
    if (code == aftUnknow || code >= kFieldTypeCount) return "Unknown (code " + std::to_string(code) + ")";
    return std::string(FieldTypeName(code));
}

void AppendTableInfo(TADT& reader, std::string& out) {
    // First, so that an open error leaves nothing half written.
    const AdtMemoFile& memo = reader.LookUpMemoFile();

    // The description is built in a local string and appended to out only at the end. An exception
    // from any reader call therefore leaves out unchanged, which lets DescribeFolder write an
    // error entry in its place.
    std::string text = "Property\tValue\n";
    std::string name;
    AppendInfoCell(name, ExtractFileName(reader.FileName));
    AppendProperty(text, "Table file", name);
    AppendNumberProperty(text, "Records announced", reader.RecordCount());
    AppendNumberProperty(text, "Records in file", reader.RecordsInFile());
    AppendNumberProperty(text, "Deleted records", static_cast<int64_t>(reader.DeletedRecords().size()));
    AppendNumberProperty(text, "Record length", reader.RecordLength());
    AppendNumberProperty(text, "Fields", reader.FieldCount());
    AppendProperty(text, "Password set", reader.IsEncrypted() ? "yes" : "no");
    // An empty FoundName means no memo file was found, so there is no block size to show.
    if (memo.FoundName().empty()) {
        AppendProperty(text, "Memo file", "missing");
        AppendProperty(text, "Memo block size", "-");
    } else {
        // name still holds the escaped table file name from above.
        name.clear();
        AppendInfoCell(name, ExtractFileName(memo.FoundName()));
        AppendProperty(text, "Memo file", name);
        AppendProperty(text, "Memo block size",
                       memo.BlockSize() == 0 ? std::string("0 (counts as missing)") : std::to_string(memo.BlockSize()));
    }

    text += "\nField\tType\tLength\tDecimals\tOffset\n";
    // One descriptor, filled by GetFieldDescriptor for field i before its length, decimals and
    // offset are read.
    FieldDescriptor descriptor;
    for (int32_t i = 0; i < reader.FieldCount(); ++i) {
        reader.GetFieldDescriptor(i, descriptor);
        AppendInfoCell(text, reader.FieldName(i));
        text.push_back('\t');
        text += FieldTypeDescription(reader.FieldType(i));
        text.push_back('\t');
        text += std::to_string(descriptor.FieldLength());
        text.push_back('\t');
        text += std::to_string(descriptor.FieldDecimals());
        text.push_back('\t');
        text += std::to_string(descriptor.FieldOffset());
        text.push_back('\n');
    }
    out += text;
}

namespace {

// Loads the header and descriptors of the table source (whose memo file is memo) for a
// description.
void LoadDescription(TADT& reader, TFileStream& stream, const std::string& source, const std::string& memo) {
    // Rewinds so the header is read from the start, whatever the stream's position was.
    stream.SetPosition(0);
    // FileName is what the description later shows as the table file.
    reader.FileName = source;
    reader.MemoFileName = memo;
    reader.LoadDescriptionFromStream(stream);
}

// One line of /info /summary for a folder's table.
void AppendSummaryLine(TADT& reader, std::string& out) {
    // Looked up before line is built. An open error here propagates to DescribeFolder's catch with
    // nothing appended to out.
    const AdtMemoFile& memo = reader.LookUpMemoFile();
    std::string line;
    AppendInfoCell(line, ExtractFileName(reader.FileName));
    line += '\t' + std::to_string(reader.RecordsInFile()) + '\t' +
            std::to_string(reader.DeletedRecords().size()) + '\t' + std::to_string(reader.FieldCount()) + '\t';
    if (memo.FoundName().empty()) {
        line += "missing";
    } else {
        AppendInfoCell(line, ExtractFileName(memo.FoundName()));
    }
    line += reader.IsEncrypted() ? "\tyes\t" : "\tno\t";
    // The header's fault text fills the Warnings column and is empty when there is none.
    AppendInfoCell(line, reader.HeaderFault());
    out += line + '\n';
}

}  // namespace

bool DescribeFolder(const std::string& source, const std::string& target, const TConversionSettings& settings,
                    TWarnings& warnings) {
    // paths is built in the same order as tables, so tables[i] names paths[i] in the error entry.
    const std::vector<std::string> tables = ChosenTablesOfFolder(source, settings, warnings);
    std::vector<std::string> paths;
    for (const std::string& table : tables) {
        paths.push_back(JoinPath(source, table));
        // Every chosen table and its memo file are checked before the target is created, so one
        // clash refuses the whole run without writing anything.
        if (target == kStandardOutputTarget) {
            CheckStandardOutputTarget(paths.back(), ChooseMemoFile(paths.back()));
        } else {
            CheckTargetIsNotSource(paths.back(), ChooseMemoFile(paths.back()), target);
        }
    }
    // The target is created once for all tables; the first table's names only repeat its check.
    std::unique_ptr<TFileStream> targetStream = CreateCheckedTarget(paths.front(), ChooseMemoFile(paths.front()), target);
    TOutputBuffer output(*targetStream);
    std::string& text = output.Buffer();
    if (settings.Summary) text += "Table\tRecords\tDeleted\tFields\tMemo file\tPassword set\tWarnings\n";
    bool allRead = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Full descriptions are separated by an empty line; summary rows follow the header
        // directly.
        if (!settings.Summary && i != 0) text.push_back('\n');
        try {
            // A new reader for each table, so nothing loaded for an earlier table is left in it.
            auto reader = std::make_unique<TADT>();
            std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(paths[i]);
            LoadDescription(*reader, *stream, paths[i], ChooseMemoFile(paths[i]));
            // A header that describes no table is described, and is no table that can be read.
            if (!reader->HeaderFault().empty()) allRead = false;
            if (settings.Summary) {
                AppendSummaryLine(*reader, text);
            } else {
                AppendTableInfo(*reader, text);
            }
        } catch (...) {
            allRead = false;
            std::string name;
            AppendInfoCell(name, tables[i]);
            std::string message;
            AppendInfoCell(message, CurrentErrorMessage());
            // In summary mode a failed t.adt gives its name, five "-" cells and "failed: MESSAGE",
            // which matches the seven header columns.
            text += settings.Summary ? name + "\t-\t-\t-\t-\t-\tfailed: " + message + "\n"
                                     : "Property\tValue\nTable file\t" + name + "\nError\t" + message + "\n";
        }
        output.LineDone();
    }
    output.Flush();
    // False if any table failed to load or had a header fault, even though an entry was written
    // for each.
    return allRead;
}

namespace {

// The tags of the index file beside the table (its name with ".adi").
void AppendIndexTags(const std::string& source, std::string& out) {
    std::string indexFile;
    // The lowercase spelling is tried first. The first spelling that exists is used.
    for (const char* extension : {".adi", ".ADI"}) {
        if (FileExists(ChangeFileExt(source, extension))) {
            indexFile = ChangeFileExt(source, extension);
            break;
        }
    }
    out += "\n";
    if (indexFile.empty()) {
        out += "Index file\tmissing\n";
        return;
    }
    try {
        // Read before the header line is appended, so an unreadable index file leaves only the
        // error line.
        const AdtIndexFile index = ReadAdtIndexFile(indexFile);
        out += "Index tag\tExpression\tUnique\tDescending\tCondition\n";
        for (const AdtIndexTag& tag : index.Tags) {
            AppendInfoCell(out, tag.Name);
            out += '\t';
            AppendInfoCell(out, tag.Expression);
            out += tag.Unique ? "\tyes\t" : "\tno\t";
            out += tag.Descending ? "yes\t" : "no\t";
            AppendInfoCell(out, tag.Condition);
            out += '\n';
        }
    } catch (...) {
        out += "Index file\tError\t";
        AppendInfoCell(out, CurrentErrorMessage());
        out += '\n';
    }
}

}  // namespace

void DescribeTable(const std::string& source, const std::string& target, bool indexTags) {
    // As for a conversion: the memo file is chosen before the target exists.
    std::string memo;
    // A false result ends the run normally, before any stream is opened or the target is created.
    if (!BeginTableRun(source, false, memo)) return;
    auto reader = std::make_unique<TADT>();
    // The source is opened before the target is created, so an unreadable source leaves no target
    // behind.
    std::unique_ptr<TFileStream> sourceStream = TFileStream::OpenRead(source);
    std::unique_ptr<TFileStream> targetStream = CreateCheckedTarget(source, memo, target);
    TOutputBuffer output(*targetStream);

    // A load failure here propagates with nothing yet in the buffer.
    LoadDescription(*reader, *sourceStream, source, memo);
    AppendTableInfo(*reader, output.Buffer());
    if (indexTags) AppendIndexTags(source, output.Buffer());
    output.LineDone();
    output.Flush();
}

}  // namespace qz
