// The target of /format=parquet: a file that is either whole or not there. Its rows are written
// under a temporary name beside the target (hidden, in the folder where the target's links
// end), and the file gets the target's name only once its footer is written; a run that ends
// with an error removes it, and says that the target was not written. Standard output, a pipe
// or a device is written as the rows come: a run that fails there leaves a file without its
// footer, which no reader takes for a Parquet file.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "app/Warnings.h"
#include "output/ParquetRows.h"
#include "platform/Streams.h"

namespace qz {

class TLineWriter;

namespace msg {
// No field is exported, and a Parquet file needs a column.
extern const char* const kNoColumnForParquet;
// ERROR The target "NAME" was not written.
std::string ParquetNotWritten(const std::string& error, const std::string& target);
// ERROR The Parquet file written to "NAME" ends without its footer: no reader takes it.
std::string ParquetLeftIncomplete(const std::string& error, const std::string& target);
}  // namespace msg

// A table's Parquet target: inactive (every call does nothing) unless the format is Parquet.
class TParquetTarget {
public:
    explicit TParquetTarget(const TConversionSettings& settings);
    ~TParquetTarget();
    TParquetTarget(const TParquetTarget&) = delete;
    TParquetTarget& operator=(const TParquetTarget&) = delete;

    bool Active() const { return active_; }
    // The file's columns from the writer's plan (their names made unique, saying which were
    // changed) and its metadata, for the table of that name.
    void Plan(TLineWriter& writer, const std::string& table, TWarnings& warnings);
    // After the target checks of every format, creates the file the rows are written to.
    void Create(const std::string& source, const std::string& memo, const std::string& target);
    // The stream the record loop writes its rows to.
    TStream& Rows() { return *sink_; }
    // Writes the file's beginning; the rows follow.
    void Begin();
    // Writes the file's end and gives it the target's name.
    void Commit();
    // The run ends with an error: the file written so far is removed (rows written to the row
    // stream from now on are dropped).
    void Abandon() noexcept;
    // The message of the error that ended the run, and what became of the target.
    std::string ErrorMessage(const std::string& error) const;

private:
    bool active_;
    parquet::TCompression compression_;
    int64_t rowGroupBytes_;
    int codePage_;
    std::vector<parquet::TColumnSpec> columns_;
    std::vector<std::pair<std::string, std::string>> metadata_;
    std::string target_;     // as given
    std::string final_;      // where the file ends up: the end of the target's links
    std::string temporary_;  // the file being written (empty: the target is written in place)
    std::unique_ptr<TFileStream> file_;
    std::unique_ptr<TParquetRowSink> sink_;
    bool settled_ = false;  // committed or abandoned
};

}  // namespace qz
