#include "platform/Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/Errors.h"
#include "platform/Signals.h"
#include "platform/StandardIo.h"

namespace qz {

namespace {

bool g_messagesToStandardError = false;

void WriteAll(int fd, const char* data, size_t size) { WriteToDescriptor(fd, std::string_view(data, size)); }

// Reports an escaped error; must not throw or allocate, memory may be exhausted.
void ReportError(const char* message) {
    std::fflush(stdout);
    const int fd = g_messagesToStandardError ? STDERR_FILENO : STDOUT_FILENO;
    WriteAll(fd, message, std::char_traits<char>::length(message));
    WriteAll(fd, "\n", 1);
}

}  // namespace

void WriteConsoleLine(std::string_view text, bool crlf) {
    // Anything the C library still buffers goes first, so lines keep their order.
    std::fflush(stdout);
    const int fd = g_messagesToStandardError ? STDERR_FILENO : STDOUT_FILENO;
    WriteAll(fd, text.data(), text.size());
    if (crlf) {
        WriteAll(fd, "\r\n", 2);
    } else {
        WriteAll(fd, "\n", 1);
    }
}

void UseStandardErrorForMessages(bool yes) { g_messagesToStandardError = yes; }

int RunGuarded(const std::function<int()>& body) {
    // Once a stop signal has come, the run ends as interrupted, whatever else ended it.
    auto report = [](const std::string& message) {
        const int signal = StopSignal();
        ReportError(signal != 0 ? msg::kInterrupted : message.c_str());
        return signal != 0 ? 128 + signal : 1;
    };
    try {
        const int status = body();
        // A stop signal that came when no record loop was left to look at it.
        if (StopSignal() != 0) return report(msg::kInterrupted);
        return status;
    } catch (...) {
        return report(CurrentErrorMessage());
    }
}

}  // namespace qz
