// File and memory streams, file errors with their messages, and path helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NeedProgram.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz {
namespace {

// Turns a case label into a parameter name that gtest accepts by replacing every byte that is not
// a letter or digit with an underscore, so "a.b c" becomes "a_b_c". The cast to unsigned char
// keeps bytes above 127 from reaching std::isalnum as negative values, which would be undefined.
std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

// A fresh folder under the temporary directory, removed with its files afterwards.
class TempFolder : public ::testing::Test {
protected:
    // Uses TMPDIR only when it is set and non-empty, otherwise /tmp. mkdtemp rewrites the six X
    // characters in place, which is why it is given the string's own writable buffer. If it fails,
    // the assertion returns before dir_ is set, and TearDown then does nothing.
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                              "/qz-platform-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
    }
    // Cleans up one level only: rmdir removes an entry that is an empty subfolder, and every other
    // entry is unlinked. Nothing inside a non-empty subfolder is removed, so a test that nests
    // files must remove them itself or the final rmdir fails.
    void TearDown() override {
        if (dir_.empty()) return;
        for (const std::string& name : ListFolder(dir_)) {
            const std::string path = dir_ + "/" + name;
            if (DirectoryExists(path) && ::rmdir(path.c_str()) == 0) continue;
            ::unlink(path.c_str());
        }
        ::rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The ofstream is a temporary that is destroyed at the end of the statement, so the bytes are
    // flushed and the file closed before the next line of the test runs.
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Stays empty until SetUp succeeds; TearDown relies on this to skip cleanup.
    std::string dir_;
};

using FileStreamTest = TempFolder;

TEST_F(FileStreamTest, CreateWriteSeekRead) {
    {
        auto out = TFileStream::Create(Path("data.bin"));
        EXPECT_EQ(out->FileName(), Path("data.bin"));
        out->Write("hello ", 6);
        out->Write("world", 5);
        EXPECT_EQ(out->Position(), 11);
        EXPECT_EQ(out->Size(), 11);
        // Size is 11, so seeking to -5 from the end lands at 6, which is the start of "world"; the
        // next write overwrites it to give "hello WORLD".
        EXPECT_EQ(out->Seek(-5, SeekOrigin::End), 6);
        out->Write("WORLD", 5);
        // A created file is open for writing only: the program never reads its target.
        out->SetPosition(0);
        char buf[5];
        // Create opens the file for writing only, so any read attempt must raise EReadError rather
        // than return bytes.
        EXPECT_THROW(out->ReadExact(buf, 5), EReadError);
        // Truncates the file to its first 8 bytes, "hello WO", and leaves the position at 8.
        // Appending "LD" then gives the 10-byte "hello WOLD" checked below.
        EXPECT_TRUE(out->CutBack(8));
        EXPECT_EQ(out->Position(), 8);
        out->Write("LD", 2);
    }
    EXPECT_EQ(ReadFile("data.bin"), "hello WOLD");
    {
        // Creating the file a second time replaces its contents. The reads that follow therefore
        // see exactly 11 bytes.
        auto out = TFileStream::Create(Path("data.bin"));
        out->Write("hello WORLD", 11);
    }

    auto in = TFileStream::OpenRead(Path("data.bin"));
    EXPECT_EQ(in->Size(), 11);
    char buf[32] = {};
    // Read returns the number of bytes it actually got, here 11 of the 32 asked for, and returns 0
    // once the position is at the end.
    EXPECT_EQ(in->Read(buf, 32), 11);
    EXPECT_EQ(std::string(buf, 11), "hello WORLD");
    EXPECT_EQ(in->Read(buf, 32), 0);
    EXPECT_EQ(in->Seek(2, SeekOrigin::Begin), 2);
    // Seeks relative to the current position: 2 + 3 = 5, and byte 5 of "hello WORLD" is the blank.
    EXPECT_EQ(in->Seek(3, SeekOrigin::Current), 5);
    EXPECT_EQ(in->Read(buf, 1), 1);
    EXPECT_EQ(buf[0], ' ');
}

// Create truncates an existing file to zero length instead of writing over its start.
TEST_F(FileStreamTest, CreateEmptiesAnExistingFile) {
    WriteFile("old.txt", "previous contents");
    { auto out = TFileStream::Create(Path("old.txt")); }
    EXPECT_EQ(ReadFile("old.txt"), "");
}

TEST_F(FileStreamTest, ReadAtLeavesThePositionAlone) {
    WriteFile("r.bin", "0123456789");
    auto in = TFileStream::OpenRead(Path("r.bin"));
    in->SetPosition(3);
    char buf[8] = {};
    // ReadAt is clipped to the file's 10 bytes: from 6 it gets 4 bytes, and at or past the end it
    // gets 0 instead of failing. None of these calls moves the position set to 3, so the plain
    // Read afterwards still yields "34".
    EXPECT_EQ(in->ReadAt(6, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(in->ReadAt(10, buf, 8), 0);
    EXPECT_EQ(in->ReadAt(100, buf, 8), 0);
    EXPECT_EQ(in->Position(), 3);
    EXPECT_EQ(in->Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
}

TEST_F(FileStreamTest, ReadExactPastTheEndFails) {
    WriteFile("short.bin", "abc");
    auto in = TFileStream::OpenRead(Path("short.bin"));
    char buf[8];
    try {
        in->ReadExact(buf, 4);
        FAIL() << "read past the end";
    } catch (const EReadError& e) {
        // A short read reports a fixed message with no file name.
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

// Positions beyond 4 GiB: a sparse file with bytes written past 5 GiB.
TEST_F(FileStreamTest, SixtyFourBitPositions) {
    // 5 GiB + 7 = 5368709127, a position that cannot be held in 32 bits, so any truncation to 32
    // bits in Seek, Size or ReadAt would show here.
    const int64_t far = (int64_t{5} << 30) + 7;
    {
        auto out = TFileStream::Create(Path("sparse.bin"));
        EXPECT_EQ(out->Seek(far, SeekOrigin::Begin), far);
        out->Write("tail", 4);
        EXPECT_EQ(out->Size(), far + 4);
        EXPECT_EQ(out->Position(), far + 4);
    }
    auto in = TFileStream::OpenRead(Path("sparse.bin"));
    EXPECT_EQ(in->Size(), far + 4);
    char buf[8] = {};
    // Reading from two bytes before the written tail gets 6 bytes: two zero bytes from the
    // unwritten hole of the sparse file, then "tail".
    EXPECT_EQ(in->ReadAt(far - 2, buf, 8), 6);
    EXPECT_EQ(std::string(buf, 6), std::string("\0\0tail", 6));
    EXPECT_EQ(in->Seek(-4, SeekOrigin::End), far);
    in->ReadExact(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "tail");
}

TEST_F(FileStreamTest, MissingFileCannotBeOpened) {
    const std::string path = Path("missing.adt");
    try {
        TFileStream::OpenRead(path);
        FAIL() << "opened";
    } catch (const EFOpenError& e) {
        // Open errors are worded as the quoted path, a full stop, then the system's text for the
        // error number.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". No such file or directory");
    }
}

// A folder path fails both ways. OpenRead raises EFOpenError and Create raises EFCreateError, each
// with the reason "Is a directory".
TEST_F(FileStreamTest, FolderCannotBeOpenedAsFile) {
    try {
        TFileStream::OpenRead(dir_);
        FAIL() << "opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir_ + "\". Is a directory");
    }
    try {
        TFileStream::Create(dir_);
        FAIL() << "created";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + dir_ + "\". Is a directory");
    }
}

TEST_F(FileStreamTest, FileInMissingFolderCannotBeCreated) {
    const std::string path = Path("no-such-folder/out.txt");
    try {
        TFileStream::Create(path);
        FAIL() << "created";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + path + "\". No such file or directory");
    }
}

TEST(FileStream, WriteToFullDeviceFails) {
    // /dev/full accepts the open but rejects every write with "No space left on device". Without a
    // writable /dev/full the test is handed to the QZ_SKIP_OR_FAIL_IN_CI macro.
    if (::access("/dev/full", W_OK) != 0) QZ_SKIP_OR_FAIL_IN_CI("no writable /dev/full");
    auto out = TFileStream::Create("/dev/full");
    try {
        out->Write("x", 1);
        FAIL() << "wrote to a full device";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write to file \"/dev/full\". No space left on device");
    }
}

TEST(FileStream, WrappedDescriptorStaysOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        // The name given here is used only in messages, as the write error in the closed-pipe test
        // shows. The stream's destruction at the end of this block must not close fds[1].
        auto out = TFileStream::FromDescriptor(fds[1], "pipe");
        EXPECT_EQ(out->Descriptor(), fds[1]);
        out->Write("abc", 3);
        EXPECT_EQ(out->Position(), 3);
    }
    // Still open: a write goes through.
    EXPECT_EQ(::write(fds[1], "d", 1), 1);
    char buf[8] = {};
    // The pipe holds 4 bytes: 3 written through the stream and 1 written directly after the stream
    // was gone. This shows the stream neither closed the descriptor nor kept bytes back.
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(FileStream, WriteToClosedPipeFails) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // Writing to a pipe without reader raises SIGPIPE unless it is ignored.
    struct sigaction ignore {}, previous {};
    // With SIGPIPE ignored, the write to a pipe that has no reader fails with EPIPE ("Broken
    // pipe") instead of ending the process. The previous action is kept so it can be restored
    // afterwards.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    auto out = TFileStream::FromDescriptor(fds[1], "pipe");
    try {
        out->Write("abc", 3);
        // ADD_FAILURE is used instead of FAIL so that the test goes on. The signal action is
        // restored and the descriptor closed even when the write wrongly succeeds.
        ADD_FAILURE() << "wrote to a closed pipe";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write to file \"pipe\". Broken pipe");
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(fds[1]);
}

TEST(MemoryStream, ReadWriteSeek) {
    TMemoryStream s;
    s.Write("abcdef", 6);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Position(), 6);
    // Seeking back 2 from 6 gives 4, and writing 3 bytes there overwrites "ef" and grows the
    // buffer to 7. Setting the position to 9 and writing then fills the gap at 7 and 8 with zero
    // bytes, giving 10 bytes.
    EXPECT_EQ(s.Seek(-2, SeekOrigin::Current), 4);
    s.Write("XYZ", 3);
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), "abcdXYZ");
    s.SetPosition(9);
    s.Write("!", 1);
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), std::string("abcdXYZ\0\0!", 10));
    s.SetPosition(1);
    char buf[4];
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "bcdX");
    // ReadAt from 8 gets only the 2 bytes left of 10 and does not touch the position, which stays
    // at 1 + 4 = 5 from the Read above.
    EXPECT_EQ(s.ReadAt(8, buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), std::string("\0!", 2));
    EXPECT_EQ(s.Position(), 5);
    // A position past the end is allowed: Read returns 0 and ReadExact throws. A seek whose result
    // would be negative (-1 from the start, or 10 - 11 from the end) throws EStreamError instead.
    s.SetPosition(20);
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_THROW(s.ReadExact(buf, 1), EReadError);
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), EStreamError);
    EXPECT_THROW(s.Seek(-11, SeekOrigin::End), EStreamError);
}

TEST(MemoryStream, ReadsGivenBytes) {
    // A stream built from given bytes starts at position 0, so they can be read back at once.
    TMemoryStream s(std::vector<unsigned char>{1, 2, 3});
    unsigned char buf[3];
    s.ReadExact(buf, 3);
    EXPECT_EQ(buf[2], 3);
}

using PathTest = TempFolder;

TEST_F(PathTest, ExistenceAndSameFile) {
    WriteFile("t.adt", "x");
    WriteFile("other.adt", "x");
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0777), 0);
    ASSERT_EQ(::link(Path("t.adt").c_str(), Path("hard.adt").c_str()), 0);
    ASSERT_EQ(::symlink(Path("t.adt").c_str(), Path("soft.adt").c_str()), 0);

    // FileExists is false for a folder, and DirectoryExists is false for a file. Both are false
    // for a path that does not exist.
    EXPECT_TRUE(FileExists(Path("t.adt")));
    EXPECT_FALSE(FileExists(Path("sub")));
    EXPECT_FALSE(FileExists(Path("nothing")));
    EXPECT_TRUE(DirectoryExists(Path("sub")));
    EXPECT_FALSE(DirectoryExists(Path("t.adt")));
    EXPECT_FALSE(DirectoryExists(Path("nothing")));

    EXPECT_TRUE(SameFile(Path("t.adt"), Path("t.adt")));
    // SameFile holds across a hard link, a symbolic link and a ".." detour. It is false when
    // either path is missing, even when both paths are the same text.
    EXPECT_TRUE(SameFile(Path("t.adt"), Path("hard.adt")));
    EXPECT_TRUE(SameFile(Path("soft.adt"), Path("t.adt")));
    EXPECT_TRUE(SameFile(Path("t.adt"), dir_ + "/sub/../t.adt"));
    EXPECT_FALSE(SameFile(Path("t.adt"), Path("other.adt")));
    EXPECT_FALSE(SameFile(Path("t.adt"), Path("nothing")));
    EXPECT_FALSE(SameFile(Path("nothing"), Path("nothing")));
}

TEST_F(PathTest, ListFolderInByteOrder) {
    WriteFile("b", "");
    WriteFile("B", "");
    WriteFile("a.ADM", "");
    WriteFile("\xC3\xA9", "");
    WriteFile("_", "");
    // Names are sorted by byte value: 'B' (0x42) < '_' (0x5F) < 'a' (0x61) < 'b' (0x62) < 0xC3,
    // the first byte of the UTF-8 "é". The listing does not include "." or "..", and a missing
    // folder gives an empty list.
    const std::vector<std::string> expected = {"B", "_", "a.ADM", "b", "\xC3\xA9"};
    EXPECT_EQ(ListFolder(dir_), expected);
    EXPECT_TRUE(ListFolder(Path("missing")).empty());
}

// A folder that cannot be listed says why, with the system's reason.
TEST_F(PathTest, ListFolderTellsWhyItCannot) {
    WriteFile("b", "");
    WriteFile("a", "");
    struct Case {
        const char* name;
        std::string folder;
        bool listed;
        std::vector<std::string> names;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", dir_, true, {"a", "b"}, ""},
        {"a file", Path("a"), false, {}, "Not a directory"},
        {"a path through a file", Path("a") + "/sub", false, {}, "Not a directory"},
        {"nothing", Path("missing"), false, {}, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with a leftover entry shows that ListFolder replaces the list instead of
        // appending to it, including emptying it on failure. It also leaves reason empty on
        // success.
        std::vector<std::string> names = {"left over"};
        std::string reason;
        EXPECT_EQ(ListFolder(c.folder, names, reason), c.listed);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(reason, c.reason);
    }
}

struct PathCase {
    const char* name;
    const char* path;
    const char* fileName;
    const char* folder;
    const char* withAdm;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

// The folder part runs up to and including the last '/', '\\' or ':', and the file name is the
// rest. ChangeFileExt replaces only an extension found in the file name part.
TEST_P(PathParts, FolderEndsAtSlashBackslashOrColon) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ChangeFileExt(c.path, ".adm"), c.withAdm);
}

// A dot inside a folder name is not an extension, so "data.v2/table" just gains ".adm". Only the
// last extension is replaced ("t.tar.gz" becomes "t.tar.adm"). A leading dot counts as an
// extension, so ".hidden" becomes ".adm", and a trailing dot is replaced too.
const PathCase kPathCases[] = {
    {"Plain", "table.adt", "table.adt", "", "table.adm"},
    {"Slash", "data/in/table.adt", "table.adt", "data/in/", "data/in/table.adm"},
    {"Backslash", "C:\\data\\table.ADT", "table.ADT", "C:\\data\\", "C:\\data\\table.adm"},
    {"DriveColon", "C:table.adt", "table.adt", "C:", "C:table.adm"},
    {"NoExtension", "data/table", "table", "data/", "data/table.adm"},
    {"DotInFolderOnly", "data.v2/table", "table", "data.v2/", "data.v2/table.adm"},
    {"DotInBackslashFolder", "a.b\\table", "table", "a.b\\", "a.b\\table.adm"},
    {"TwoExtensions", "t.tar.gz", "t.tar.gz", "", "t.tar.adm"},
    {"LeadingDot", "dir/.hidden", ".hidden", "dir/", "dir/.adm"},
    {"TrailingDot", "table.", "table.", "", "table.adm"},
    {"EndsWithSeparator", "dir/", "", "dir/", "dir/.adm"},
    {"Empty", "", "", "", ".adm"},
};

// Uses each case's label, passed through NameOf, as the parameter name in test output.
INSTANTIATE_TEST_SUITE_P(Paths, PathParts, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return NameOf(info.param.name); });

}  // namespace
}  // namespace qz
