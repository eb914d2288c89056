// What writing into a pipe and reporting progress need of the process: the kind of a path, the
// standard streams as terminal or file, a broken pipe's default ending, and a steady clock.
#pragma once

#include <string>
#include <string_view>

namespace qz {

enum class PathKind {
    Missing,      // nothing there (or it cannot be examined)
    RegularFile,
    Folder,
    Other,        // a FIFO, a device, a socket: nothing that can be read by position
};
// The kind of what the path names, links followed.
PathKind KindOfPath(const std::string& path);
// Like KindOfPath, but tells a path that cannot be examined (too long, not searchable, a loop
// of links) from one where nothing is: Missing only when nothing is there (ENOENT, ENOTDIR);
// otherwise the system's reason goes to `reason` and the kind is Other.
PathKind KindOfPath(const std::string& path, std::string& reason);

// Run once at the start of the process. Standard input, output and error that the parent left
// closed are opened on /dev/null, so that no file the program opens takes their numbers (a
// message meant for standard error must never land in a table or a target); whether standard
// output was closed is remembered. A file-size limit makes a write fail ("File too large")
// rather than end the process by a signal.
void PrepareStandardStreams();
// True when the parent left standard output closed (PrepareStandardStreams).
bool StandardOutputWasClosed();

// True when standard error is a terminal.
bool StandardErrorIsTerminal();
// Writes the text to standard error at once (unbuffered); failures are ignored.
void WriteStandardError(std::string_view text);
// Writes all of the text to the descriptor at once, ignoring failures: there is nowhere left to
// report them. A stop signal ends a write that waits (a pipe nobody reads). Allocates nothing.
void WriteToDescriptor(int fd, std::string_view text) noexcept;
// True when standard output is the file that path names (same device and inode).
bool StandardOutputIsFile(const std::string& path);
// A write into a pipe whose reader has gone ends the process by the broken-pipe signal, as it
// does by default, also when the parent process started this one with the signal ignored.
void EndOnBrokenPipe();

// Seconds on a clock that only moves forward, from an arbitrary start.
double SteadySeconds();

}  // namespace qz
