// Files and streams with 64-bit positions, and path helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Plain read: may return fewer bytes than asked (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes all bytes or throws EWriteError "Cannot write to file "NAME". REASON".
    virtual void Write(const void* buffer, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }
    // Exact read: throws EReadError "Stream read error" when fewer bytes are available.
    void ReadExact(void* buffer, int64_t count);
    // Reads up to count bytes at an absolute position without moving the stream.
    virtual int64_t ReadAt(int64_t position, void* buffer, int64_t count);
    // Cuts the stream back to size bytes and moves its position there, when the stream is one
    // that can be cut (a regular file the program created); returns whether it was cut.
    virtual bool CutBack(int64_t) { return false; }
    // A hint that the stream is about to be read from front to back in large pieces (a file's
    // read-ahead by the system may then grow); it changes nothing that is read.
    virtual void AdviseSequential() {}
};

class TFileStream final : public TStream {
public:
    // Opens for reading, sharing with other readers and writers.
    // Throws EFOpenError "Cannot open file "NAME". REASON".
    static std::unique_ptr<TFileStream> OpenRead(const std::string& path);
    // Creates or empties a file for writing only: the program never reads what it writes, and a
    // pipe's reader that goes away is seen as a broken pipe. A regular file is locked (an
    // exclusive advisory lock, held while the stream lives) before it is emptied; a file that
    // another stream holds locked is left untouched and raises EFCreateError with
    // "The target file is in use by another conversion.".
    // Throws EFCreateError "Cannot create file "NAME". REASON".
    static std::unique_ptr<TFileStream> Create(const std::string& path);
    // A new file for reading and writing that no folder lists: the system removes it when the
    // stream is closed or the process ends, however it ends. In $TMPDIR, else /tmp.
    // Throws EFCreateError "Cannot create file "NAME". REASON".
    static std::unique_ptr<TFileStream> CreateTemporary();
    // Wraps an already open descriptor (standard output, say); not closed by the stream.
    static std::unique_ptr<TFileStream> FromDescriptor(int fd, const std::string& name);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    void Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override;
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override;
    void AdviseSequential() override;
    // Only a regular file made by Create can be cut back.
    bool CutBack(int64_t size) override;

    const std::string& FileName() const { return name_; }
    int Descriptor() const { return fd_; }

private:
    // Only the factories above can make the key, so only they construct streams.
    struct Key {
        explicit Key() = default;
    };

public:
    TFileStream(Key, int fd, std::string name, bool owned);

private:
    int fd_;
    std::string name_;
    bool owned_;
    bool cuttable_ = false;
    bool mayWait_ = false;  // no regular file: a write may wait for a reader (a pipe, a device)
    int64_t position_ = 0;
};

// A stream over bytes held in memory (tests, fuzzing).
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t count) override;
    void Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    bool CutBack(int64_t size) override;
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    int64_t position_ = 0;
};

// True when path names an existing file that is not a directory.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// True when both paths name the same file (device and inode).
bool SameFile(const std::string& a, const std::string& b);
// Where a chain of symbolic links starting at path ends: the path itself when it is no link,
// the path a dangling link points to when the chain ends at nothing (at most 40 links are
// followed, as the system does).
std::string FollowLinks(const std::string& path);
// '/', '\' and ':' all end a folder name.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // folder part with its final separator
// Replaces the extension (the part from the last '.' after the last folder separator),
// or appends ext when there is none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Names of the entries of a folder, in byte order (empty when it cannot be read).
std::vector<std::string> ListFolder(const std::string& folder);
// The same, telling a folder that cannot be read: false, with the system's reason, when it
// cannot be opened or read to its end (not readable, no folder, gone); names then holds what
// was read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& reason);
// Creates a folder; false, with the system's reason, when it cannot.
bool MakeFolder(const std::string& path, std::string& reason);

}  // namespace qz
