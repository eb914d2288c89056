/*
 * Writes a table's Parquet file in a fixed order of calls: Plan takes the columns and metadata
 * from the line writer, Create opens the file, Begin starts it, the record loop writes rows to the
 * sink, and Commit ends it. When the target is missing or a regular file, the rows go to a hidden
 * temporary file that is renamed onto the target only after the footer is written. Any other
 * target is written in place. Abandon, also run by the destructor, removes a temporary file that
 * was never committed. When the format is not Parquet, every call returns at once.
 */
#include "app/ParquetTarget.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/StandardTarget.h"
#include "app/TargetCheck.h"
#include "output/LineWriter.h"
#include "output/ParquetFormat.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"

namespace qz {

namespace msg {
const char* const kNoColumnForParquet = "No field is exported, and a Parquet file needs a column.";

namespace {
// The error's message as a sentence, a sentence after it following.
std::string Sentence(const std::string& error) {
    // An empty message stays empty, one ending in a full stop is kept as it is, and any other gets
    // a full stop, so "Disk full" becomes "Disk full.".
    return error.empty() || error.back() == '.' ? error : error + ".";
}
}  // namespace

std::string ParquetNotWritten(const std::string& error, const std::string& target) {
    return Sentence(error) + " The target \"" + target + "\" was not written.";
}

std::string ParquetLeftIncomplete(const std::string& error, const std::string& target) {
    // The standard output target is named in words, not as a quoted file name.
    const std::string where = target == kStandardOutputTarget ? "standard output" : "\"" + target + "\"";
    return Sentence(error) + " The Parquet file written to " + where + " ends without its footer: no reader takes it.";
}
}  // namespace msg

namespace {

// A name beside path for the file being written: hidden, and unique among the conversions of
// every process.
std::string TemporaryNameBeside(const std::string& path) {
    // One counter is shared by every thread, and it is atomic so that tables converted side by
    // side get different names. The process id in the name keeps concurrent processes apart.
    static std::atomic<uint64_t> serial{0};
    const std::string folder = ExtractFilePath(path);
    return folder + "." + ExtractFileName(path) + ".quillex-" + std::to_string(getpid()) + "-" +
           std::to_string(++serial) + ".tmp";
}

}  // namespace

// Widened to 64 bits before the shift so that a large MiB count cannot overflow an int: 64 MiB
// gives 67108864 bytes.
TParquetTarget::TParquetTarget(const TConversionSettings& settings)
    : active_(settings.Format == TOutputFormat::Parquet),
      compression_(settings.Compression),
      rowGroupBytes_(int64_t{settings.RowGroupMiB} << 20),
      codePage_(settings.Output.CodePage) {}

TParquetTarget::~TParquetTarget() { Abandon(); }

void TParquetTarget::Plan(TLineWriter& writer, const std::string& table, TWarnings& warnings) {
    if (!active_) return;
    TRenamedColumns renamed;
    // FitColumnNames also fills renamed with how many names it changed and the first of them.
    const std::vector<TScriptColumn>& columns = writer.FitColumnNames(renamed);
    if (columns.empty()) throw Exception(msg::kNoColumnForParquet);
    if (renamed.count != 0) {
        warnings.Note(TWarningKind::RenamedColumns,
                      msg::RenamedParquetColumns(renamed.count, renamed.firstName, renamed.firstColumn));
    }
    columns_.clear();
    for (const TScriptColumn& column : columns) columns_.push_back(ParquetColumnOf(column));
    metadata_ = ParquetMetadata(FitTableName(table, FindCodePage(codePage_), TOutputFormat::Parquet), columns);
}

void TParquetTarget::Create(const std::string& source, const std::string& memo, const std::string& target) {
    if (!active_) return;
    target_ = target;
    // Links are followed so that the temporary file sits in the folder of the file the link ends
    // at, and the rename replaces that file rather than the link.
    const std::string end = target == kStandardOutputTarget ? target : FollowLinks(target);
    const PathKind kind = target == kStandardOutputTarget ? PathKind::Other : KindOfPath(end);
    // Only a missing path or a regular file can be written under a temporary name and renamed;
    // pipes and devices go to the else branch.
    if (kind == PathKind::Missing || kind == PathKind::RegularFile) {
        CheckTargetIsNotSource(source, memo, target);
        final_ = end;
        temporary_ = TemporaryNameBeside(end);
        try {
            file_ = TFileStream::Create(temporary_);
        } catch (const EFCreateError& e) {
            // Said of the target: the temporary name is no name the user gave.
            std::string message = e.Message();
            // The first mention of the temporary name in the message is replaced by the target as
            // the user gave it.
            if (const size_t at = message.find(temporary_); at != std::string::npos) {
                message.replace(at, temporary_.size(), target);
            }
            // Cleared because no temporary file exists: Abandon then removes nothing, and with
            // sink_ still null ErrorMessage returns the error unchanged.
            temporary_.clear();
            throw EFCreateError(message);
        }
    } else {
        // Standard output, a pipe, a device (or a folder, which the checks refuse).
        file_ = CreateCheckedTarget(source, memo, target);
    }
    sink_ = std::make_unique<TParquetRowSink>(*file_);
}

void TParquetTarget::Begin() {
    if (!active_) return;
    parquet::TWriterOptions options;
    options.compression = compression_;
    options.rowGroupBytes = rowGroupBytes_;
    options.keyValueMetadata = metadata_;
    sink_->Begin(columns_, std::move(options));
}

void TParquetTarget::Commit() {
    if (!active_) return;
    sink_->Finish();
    if (!temporary_.empty()) {
        // The stream is closed first, so the rename moves a file whose bytes are all flushed.
        file_.reset();  // closed before it takes the target's place
        std::error_code error;
        std::filesystem::rename(temporary_, final_, error);
        // On failure settled_ stays false, so the destructor's Abandon still removes the temporary
        // file.
        if (error) throw EWriteError(msg::CannotWriteFile(target_, error.message()));
    }
    settled_ = true;
}

void TParquetTarget::Abandon() noexcept {
    // settled_ is set before any cleanup, so a second call does nothing and the destructor after a
    // Commit leaves the file alone.
    if (!active_ || settled_) return;
    settled_ = true;
    if (sink_) sink_->Abandon();
    // A target written in place keeps what was written so far; only a temporary file is removed.
    if (temporary_.empty()) return;
    file_.reset();
    std::error_code error;
    std::filesystem::remove(temporary_, error);
}

std::string TParquetTarget::ErrorMessage(const std::string& error) const {
    // A null sink means Create never finished, so nothing was written and the error needs no
    // addition.
    if (!active_ || sink_ == nullptr) return error;
    return temporary_.empty() ? msg::ParquetLeftIncomplete(error, target_) : msg::ParquetNotWritten(error, target_);
}

}  // namespace qz
