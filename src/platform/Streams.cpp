/*
 * Carries out the stream and path services over POSIX descriptors and an in-memory byte vector.
 * The factories open a descriptor and retry a system call that a signal broke off, unless a stop
 * signal has come. The file stream keeps its own position_, moved by each Read, Write and Seek, so
 * that asking for the position needs no system call and works on a pipe too. ReadAt on a file uses
 * pread and leaves that position alone. The path helpers split names at '/', '\' or ':' and ask
 * the system about the files through stat and lstat.
 */
#include "platform/Streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/Errors.h"
#include "platform/Signals.h"

namespace qz {

namespace {

// One system call moves at most this many bytes; the loops around it do the rest.
constexpr int64_t kMaxChunk = int64_t{1} << 30;

// The system's text for an errno value, copied into a string at once so that a later call cannot
// change it.
std::string Reason(int error) { return std::strerror(error); }

// a + b, or false when the sum leaves the 64-bit range.
bool CheckedAdd(int64_t a, int64_t b, int64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }

bool IsFolderEnd(char c) { return c == '/' || c == '\\' || c == ':'; }

// After a system call that a signal broke off (EINTR): true, to try again, unless a stop signal
// has come, whose error then ends the wait (a write into a pipe nobody reads, an open of a FIFO
// nobody opens).
bool TryAgainAfterSignal() {
    ThrowIfStopped();
    return true;
}

// The index just past the last folder separator: "dir/sub/x.txt" gives 8, "x.txt" gives 0, and
// "dir/" gives 4, where the file name is empty.
size_t FileNameStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (IsFolderEnd(path[i - 1])) return i;
    }
    return 0;
}

}  // namespace

// ---- TStream ----

void TStream::ReadExact(void* buffer, int64_t count) {
    // Read may return fewer bytes than asked, so the loop asks again for the rest; a return of 0
    // or less before count bytes have come throws. A count of 0 or less reads nothing.
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(bytes + done, count - done);
        if (n <= 0) throw EReadError(msg::kStreamRead);
        done += n;
    }
}

// Works on any stream by seeking to the position, reading, and seeking back to the saved position.
// A read of 0 ends the loop early, so near the end the count returned is short.
int64_t TStream::ReadAt(int64_t position, void* buffer, int64_t count) {
    const int64_t saved = Position();
    Seek(position, SeekOrigin::Begin);
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(bytes + done, count - done);
        if (n <= 0) break;
        done += n;
    }
    Seek(saved, SeekOrigin::Begin);
    return done;
}

// ---- TFileStream ----

TFileStream::TFileStream(Key, int fd, std::string name, bool owned)
    : fd_(fd), name_(std::move(name)), owned_(owned) {
    struct stat st {};
    // When fstat fails or the descriptor is no regular file, Write treats it as one that may block
    // and checks for a stop signal before each chunk.
    mayWait_ = ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode);
}

TFileStream::~TFileStream() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && TryAgainAfterSignal());
    if (fd < 0) throw EFOpenError(msg::CannotOpenFile(path, Reason(errno)));
    struct stat st {};
    // Only a folder is refused here; when fstat itself fails, the descriptor is kept as it is.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens on Linux but is no file to read.
        ::close(fd);
        throw EFOpenError(msg::CannotOpenFile(path, Reason(EISDIR)));
    }
    return std::make_unique<TFileStream>(Key(), fd, path, true);
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR && TryAgainAfterSignal());
    if (fd < 0) throw EFCreateError(msg::CannotCreateFile(path, Reason(errno)));
    auto stream = std::make_unique<TFileStream>(Key(), fd, path, true);
    struct stat st {};
    // A pipe or device is neither locked nor emptied, and cuttable_ stays false, so CutBack
    // refuses it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return stream;  // a pipe, a device
    // Locked before it is emptied, so that a second conversion into the same file finds the
    // first one's lock and leaves the file alone. A file system without locks does not stop us.
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // Any other lock failure, such as a file system without locks, lets the file be emptied all
    // the same. When this throws, stream is destroyed, which closes the descriptor and drops any
    // lock it took.
    if (locked != 0 && errno == EWOULDBLOCK) throw EFCreateError(msg::kTargetInUse);
    // The file is emptied only after the lock is held, so a file locked by another stream keeps
    // its bytes.
    if (::ftruncate(fd, 0) != 0) throw EFCreateError(msg::CannotCreateFile(path, Reason(errno)));
    stream->cuttable_ = true;
    return stream;
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary() {
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    const std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    int fd = -1;
    do {
        fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR && TryAgainAfterSignal());
    if (fd < 0) {
        // A file system without unnamed files: a named one, removed at once.
        std::string pattern = dir + "/quillex-XXXXXX";
        // mkostemp fills in the XXXXXX and creates the file with mode 0600; unlinking it at once
        // leaves a file that only this descriptor reaches.
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) throw EFCreateError(msg::CannotCreateFile(pattern, Reason(errno)));
        ::unlink(pattern.c_str());
    }
    // The name used in messages is dir + "/(temporary)" in both cases, not the path that mkostemp
    // chose.
    return std::make_unique<TFileStream>(Key(), fd, dir + "/(temporary)", true);
}

std::unique_ptr<TFileStream> TFileStream::FromDescriptor(int fd, const std::string& name) {
    auto stream = std::make_unique<TFileStream>(Key(), fd, name, false);
    // A pipe has no position; counting starts at 0 there.
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    // lseek fails on a pipe, so counting starts at 0 there.
    stream->position_ = pos < 0 ? 0 : static_cast<int64_t>(pos);
    return stream;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // One call asks for at most kMaxChunk bytes; a shorter result is returned as it is, for the
    // caller to loop.
    const size_t chunk = static_cast<size_t>(std::min(count, kMaxChunk));
    ssize_t n = -1;
    do {
        n = ::read(fd_, buffer, chunk);
    } while (n < 0 && errno == EINTR && TryAgainAfterSignal());
    if (n < 0) throw EReadError(msg::CannotReadFile(name_, Reason(errno)));
    position_ += n;
    return n;
}

void TFileStream::Write(const void* buffer, int64_t count) {
    // Into a pipe or device a write may wait for a reader that never reads: a stop signal breaks
    // it off (a short write or EINTR), and after one nothing more goes there.
    std::optional<TWaitingWrite> waiting;
    if (mayWait_) waiting.emplace();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (mayWait_) ThrowIfStopped();
        // A write of 3 GiB goes out as three calls of 1 GiB, fewer when the system takes less each
        // time.
        const size_t chunk = static_cast<size_t>(std::min(count - done, kMaxChunk));
        const ssize_t n = ::write(fd_, bytes + done, chunk);
        if (n < 0) {
            if (errno == EINTR && TryAgainAfterSignal()) continue;
            throw EWriteError(msg::CannotWriteFile(name_, Reason(errno)));
        }
        // A write that takes no bytes is reported as lack of space, so the loop cannot spin
        // forever.
        if (n == 0) throw EWriteError(msg::CannotWriteFile(name_, Reason(ENOSPC)));
        done += n;
        position_ += n;
    }
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    // Position() comes here: the kept position answers without lseek, which would fail on a pipe.
    if (origin == SeekOrigin::Current && offset == 0) return position_;
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Begin: whence = SEEK_SET; break;
        case SeekOrigin::Current: whence = SEEK_CUR; break;
        case SeekOrigin::End: whence = SEEK_END; break;
    }
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (pos < 0) throw EStreamError(msg::CannotSeekFile(name_, Reason(errno)));
    position_ = static_cast<int64_t>(pos);
    return position_;
}

// The size comes from fstat and does not depend on the current position.
int64_t TFileStream::Size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw EStreamError(msg::CannotSeekFile(name_, Reason(errno)));
    return static_cast<int64_t>(st.st_size);
}

int64_t TFileStream::ReadAt(int64_t position, void* buffer, int64_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int64_t at = 0;
        // When position + done leaves the 64-bit range, the loop stops and returns what it has
        // read so far.
        if (!CheckedAdd(position, done, at)) break;
        const size_t chunk = static_cast<size_t>(std::min(count - done, kMaxChunk));
        const ssize_t n = ::pread(fd_, bytes + done, chunk, static_cast<off_t>(at));
        if (n < 0) {
            // EINTR is retried here without a check for a stop signal.
            if (errno == EINTR) continue;
            throw EReadError(msg::CannotReadFile(name_, Reason(errno)));
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

void TFileStream::AdviseSequential() {
    // Only a hint: a descriptor that takes none (a pipe) refuses it, which changes nothing.
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool TFileStream::CutBack(int64_t size) {
    // cuttable_ is set only by Create, for a regular file it locked and emptied; a negative size
    // is refused. The Seek that follows keeps position_ equal to the new end.
    if (!cuttable_ || size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
    Seek(size, SeekOrigin::Begin);
    return true;
}

// ---- TMemoryStream ----

bool TMemoryStream::CutBack(int64_t size) {
    // The vector can only shrink or keep its size: with 10 bytes, CutBack(4) leaves 4 bytes and a
    // position of 4, and CutBack(12) returns false.
    if (size < 0 || size > Size()) return false;
    bytes_.resize(static_cast<size_t>(size));
    position_ = size;
    return true;
}


int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    // A position at or past the end, which Seek allows, reads nothing.
    if (count <= 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return;
    int64_t end = 0;
    if (!CheckedAdd(position_, count, end) ||
        static_cast<uint64_t>(end) > bytes_.max_size()) {
        throw EWriteError(msg::CannotWriteFile("memory stream", Reason(EFBIG)));
    }
    // Writing past the end grows the vector with zero bytes: size 2, position 5, writing 3 bytes
    // gives size 8, with bytes 2 to 4 zero.
    if (end > Size()) bytes_.resize(static_cast<size_t>(end));
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = position_; break;
        case SeekOrigin::End: base = Size(); break;
    }
    int64_t pos = 0;
    // Any position from 0 up, past the end too, is allowed; a negative result or an overflow
    // throws.
    if (!CheckedAdd(base, offset, pos) || pos < 0) {
        throw EStreamError(msg::CannotSeekFile("memory stream", Reason(EINVAL)));
    }
    position_ = pos;
    return position_;
}

// ---- Paths ----

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a file counts as that file; a device or FIFO also counts,
    // being no directory.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // The buffer is the size that lstat reports plus 256 spare bytes; readlink adds no
        // terminating zero, so n gives the length.
        std::string to(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        // When readlink fails, the path reached so far is the answer.
        if (n <= 0) break;
        to.resize(static_cast<size_t>(n));
        // A relative link is read from the folder that holds the link.
        at = to.front() == '/' ? to : ExtractFilePath(at) + to;
    }
    return at;
}

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(FileNameStart(path)));
}

std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, FileNameStart(path)));
}

// "a/b.tar.gz" with ".x" gives "a/b.tar.x"; "dir.v1/file" with ".txt" finds its dot before the
// name starts, so the text is appended: "dir.v1/file.txt".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const size_t nameStart = FileNameStart(path);
    const size_t dot = path.rfind('.');
    std::string out;
    if (dot != std::string_view::npos && dot >= nameStart) {
        out.assign(path.substr(0, dot));
    } else {
        out.assign(path);
    }
    out.append(ext);
    return out;
}

bool MakeFolder(const std::string& path, std::string& reason) {
    // The mode 0777 is narrowed by the process's umask.
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    reason = Reason(errno);
    return false;
}

// The reason is dropped: names holds whatever the longer form left in it.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::string reason;
    ListFolder(folder, names, reason);
    return names;
}

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& reason) {
    names.clear();
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // An empty folder name lists the current folder.
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) {
        reason = Reason(errno);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; errno, set to 0 beforehand, tells
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno == 0) break;
            reason = Reason(errno);
            return false;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    // std::string orders by unsigned byte values.
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace qz
