// The checks that keep a conversion from damaging its own source: which memo file the table
// uses is settled before the target is created, and no target, message or standard output may
// be the table or its memo file.
#pragma once

#include <memory>
#include <string>

namespace qz {

class TFileStream;

namespace msg {
inline constexpr const char* kTargetIsSource = "The target file is the source table or its memo file.";
inline constexpr const char* kMemoNotRegular = "The memo file must be a regular file.";
inline constexpr const char* kStandardOutputClosed = "Standard output is closed.";
}  // namespace msg

// The memo file the table uses (empty: none), as the reader would find it. A memo file that is
// not a regular file (a FIFO, a device) ends the run with "The memo file must be a regular
// file.": reading it could wait forever or never end.
std::string ChooseMemoFile(const std::string& source);

// Refuses a memo file (memo, when not empty) that the system will not open for reading, with
// "Cannot open file "NAME". REASON", so that a conversion that could not read its memos ends
// before its target is created rather than leaving one that looks like a table's whole text.
void CheckMemoFileReadable(const std::string& memo);
// True when a file created at target (links followed, a dangling one included) would be found
// as the table's memo file: it lies in the table's folder with the memo file's name in any
// letter case.
bool WouldBeFoundAsMemoFile(const std::string& source, const std::string& target);

// Refuses a target that is the source table or its memo file (hard and symbolic links
// included), or that would be found as the memo file, before the target is created or emptied.
void CheckTargetIsNotSource(const std::string& source, const std::string& memo, const std::string& target);

// Refuses standard output as the target when the parent left it closed, and when it is the
// source table or its memo file (a shell's ">>" onto them, say), before anything is written.
void CheckStandardOutputTarget(const std::string& source, const std::string& memo);

// The target stream of a run on source (whose memo file is memo): standard output for the
// target "-", otherwise the file created (or emptied) at target, after the checks above. A
// target that is a pipe or FIFO ends the run when its reader goes away, as standard output does.
std::unique_ptr<TFileStream> CreateCheckedTarget(const std::string& source, const std::string& memo,
                                                 const std::string& target);

// When standard output is the source table or its memo file, messages go to standard error
// from now on, so that not even a refusal is written into them.
void KeepMessagesOffTheSource(const std::string& source);

}  // namespace qz
