// The read-ahead window: bytes served by position, one read per window, clipped to the end the
// caller knows and to what the stream still holds.
#include "platform/ReadAhead.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

// A memory stream that counts its reads.
class CountingStream final : public TStream {
public:
    explicit CountingStream(std::string bytes) : bytes_(std::move(bytes)) {}
    int64_t Read(void*, int64_t) override { return 0; }
    void Write(const void*, int64_t) override {}
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        ++reads;
        if (position >= Size()) return 0;
        const int64_t n = std::min(count, Size() - position);
        bytes_.copy(static_cast<char*>(buffer), static_cast<size_t>(n), static_cast<size_t>(position));
        return n;
    }
    void Shrink(size_t size) { bytes_.resize(size); }
    void AdviseSequential() override { ++advices; }
    int reads = 0;
    int advices = 0;

private:
    std::string bytes_;
};

std::string Text(std::span<const std::byte> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(ReadAhead, ServesConsecutiveRequestsFromOneRead) {
    CountingStream stream("abcdefghijklmnopqrstuvwxyz");
    TReadAhead window(10);
    EXPECT_EQ(Text(window.Bytes(stream, 0, 3, 26)), "abc");
    EXPECT_EQ(Text(window.Bytes(stream, 3, 3, 26)), "def");
    EXPECT_EQ(Text(window.Bytes(stream, 6, 4, 26)), "ghij");
    EXPECT_EQ(stream.reads, 1);
    EXPECT_EQ(Text(window.Bytes(stream, 8, 4, 26)), "ijkl");  // past the window: read again from 8
    EXPECT_EQ(stream.reads, 2);
    EXPECT_EQ(Text(window.Bytes(stream, 2, 20, 26)), "cdefghijklmnopqrstuv");  // larger than the span
    EXPECT_EQ(stream.reads, 3);
}

TEST(ReadAhead, TellsEachStreamOnceThatItIsReadInOrder) {
    CountingStream first("abcdefghijklmnopqrstuvwxyz");
    CountingStream second("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    TReadAhead window(4);
    EXPECT_EQ(Text(window.Bytes(first, 0, 2, 26)), "ab");
    EXPECT_EQ(Text(window.Bytes(first, 10, 2, 26)), "kl");
    EXPECT_EQ(Text(window.Bytes(first, 20, 2, 26)), "uv");
    EXPECT_EQ(first.reads, 3);
    EXPECT_EQ(first.advices, 1);
    EXPECT_EQ(Text(window.Bytes(second, 0, 2, 26)), "AB");
    EXPECT_EQ(second.advices, 1);
    EXPECT_EQ(Text(window.Bytes(first, 4, 2, 26)), "ef");
    EXPECT_EQ(first.advices, 2);
}

TEST(ReadAhead, ClipsToTheEndAndToWhatTheStreamHolds) {
    CountingStream stream("abcdefghij");
    TReadAhead window(4);
    EXPECT_EQ(Text(window.Bytes(stream, 8, 4, 10)), "ij");
    EXPECT_EQ(Text(window.Bytes(stream, 6, 4, 8)), "gh");  // the caller's end comes first
    EXPECT_TRUE(window.Bytes(stream, 10, 1, 10).empty());
    EXPECT_TRUE(window.Bytes(stream, -1, 1, 10).empty());
    EXPECT_TRUE(window.Bytes(stream, 0, 0, 10).empty());
    // A stream that shrank gives fewer bytes than asked for, never stale or invented ones.
    window.Forget();
    stream.Shrink(5);
    EXPECT_EQ(Text(window.Bytes(stream, 3, 4, 10)), "de");
}

}  // namespace
}  // namespace qz
