/*
 * Wraps the POSIX calls used on paths and standard streams: classifying paths, reopening closed
 * standard descriptors on /dev/null, writing whole texts through short and interrupted writes, and
 * reading a monotonic clock. StandardOutputWasClosed reports only what PrepareStandardStreams
 * found, so that call must come first.
 */
#include "platform/StandardIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/Signals.h"

namespace qz {

namespace {
bool g_standardOutputWasClosed = false;
}  // namespace

PathKind KindOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::RegularFile;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

// Only a missing entry or a non-folder in the path counts as Missing here; any other stat failure
// gives Other with the system's reason.
PathKind KindOfPath(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return PathKind::Missing;
        reason = std::strerror(errno);
        return PathKind::Other;
    }
    if (S_ISREG(st.st_mode)) return PathKind::RegularFile;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

void PrepareStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // F_GETFD failing with EBADF is the sign of a closed descriptor; open ones are kept.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) g_standardOutputWasClosed = true;
        // open gives the lowest free number: fd itself, the lower ones being open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    // With SIGXFSZ ignored, a write past the file size limit fails with EFBIG instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StandardOutputWasClosed() { return g_standardOutputWasClosed; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteToDescriptor(int fd, std::string_view text) noexcept {
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // An interrupted write is retried unless a stop signal was noted, so a stop breaks a
        // waiting write off; a zero or failing write drops the rest.
        if (n < 0 && errno == EINTR && StopSignal() == 0) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteStandardError(std::string_view text) { WriteToDescriptor(STDERR_FILENO, text); }

bool StandardOutputIsFile(const std::string& path) {
    struct stat out {}, file {};
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat(path.c_str(), &file) != 0) return false;
    return out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}

void EndOnBrokenPipe() { std::signal(SIGPIPE, SIG_DFL); }

double SteadySeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace qz
