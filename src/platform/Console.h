// Console output and the top-level error report.
#pragma once

#include <functional>
#include <string_view>

namespace qz {

// Writes text and LF (or CR LF) to the message stream (standard output by default).
void WriteConsoleLine(std::string_view text, bool crlf = false);
// Sends every later console line to standard error instead (when the data goes to stdout).
void UseStandardErrorForMessages(bool yes);

// Runs the program body: an Exception that escapes prints its message alone on one line and
// gives exit status 1; memory exhaustion prints "Out of memory". A run during which a stop signal
// came (platform/Signals.h) ends with "The run was interrupted." and 128 plus the signal's
// number instead. Returns the exit status.
int RunGuarded(const std::function<int()>& body);

}  // namespace qz
