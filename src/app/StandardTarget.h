// The target "-" (standard output) and the checks of the source that reading by position needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qz {

class TFileStream;

// The target that names standard output.
inline constexpr std::string_view kStandardOutputTarget = "-";

namespace msg {
inline constexpr const char* kSourceNotRegular = "The source table must be a regular file.";
}  // namespace msg

// Refuses, with "The source table must be a regular file.", a source "-" and a source that
// exists but is neither a regular file nor a folder (a pipe, a device: the table is read by
// position). A missing source and a folder pass: they are "not found" afterwards. A path that
// cannot be examined (too long, a folder on the way not searchable, a loop of links) is no
// missing file: it ends the run with the system's reason, "Cannot open file "NAME". REASON".
void CheckSourceIsReadableByPosition(const std::string& source);
// Standard output as the target stream (not closed by the stream).
std::unique_ptr<TFileStream> OpenStandardOutput();

// Run before the options are read when the target is "-": every message goes to standard error
// from then on, and a reader that closes the pipe ends the run as the broken-pipe signal does.
void PrepareStandardOutputTarget();

}  // namespace qz
