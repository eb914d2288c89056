// The line being written by the line writer (output/LineWriter.h): short texts gather in a chunk
// that reaches the line's string in one append.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "platform/ValueText.h"

namespace qz {

// The line being written: a chunk of short texts in front of the line's string.
class TLineOut {
public:
    // Texts up to this length are copied into the chunk (which holds several of them).
    static constexpr size_t kCopiedText = 256;
    // The most room Room makes at once.
    static constexpr size_t kChunkSize = 2048;

    void Begin(std::string& line) {
        line_ = &line;
        p_ = chunk_;
    }
    // Room for n more bytes (at most the chunk's size) at Position().
    [[gnu::always_inline]] char* Room(size_t n) {
        if (static_cast<size_t>(chunk_ + sizeof chunk_ - p_) < n) Flush();
        return p_;
    }
    char* Position() const { return p_; }
    void MoveTo(char* end) { p_ = end; }
    [[gnu::always_inline]] void Put(std::string_view text) {
        if (text.size() == 1) {
            *Room(1) = text[0];
            ++p_;
        } else if (text.size() <= 16) {
            // The short texts (JSON keys, separators) without a call of memcpy.
            char* p = Room(text.size());
            CopyShortText(p, text.data(), text.size());
            p_ = p + text.size();
        } else if (text.size() <= kCopiedText) {
            char* p = Room(text.size());
            if (!text.empty()) std::memcpy(p, text.data(), text.size());
            p_ = p + text.size();
        } else {
            Flush();
            line_->append(text);
        }
    }
    // The whole line so far, for texts that are appended to a string.
    std::string& Line() {
        Flush();
        return *line_;
    }
    // Bytes written since Begin.
    size_t Offset() const { return line_->size() + static_cast<size_t>(p_ - chunk_); }
    void Flush() {
        if (p_ != chunk_) line_->append(chunk_, static_cast<size_t>(p_ - chunk_));
        p_ = chunk_;
    }
    // As std::string has them, for the writers of values that write to either.
    [[gnu::always_inline]] void append(std::string_view text) { Put(text); }
    [[gnu::always_inline]] void append(const char* text, size_t n) { Put(std::string_view(text, n)); }
    [[gnu::always_inline]] void push_back(char c) {
        *Room(1) = c;
        ++p_;
    }

private:
    std::string* line_ = nullptr;
    char* p_ = chunk_;
    char chunk_[kChunkSize];
};

// The string that a value's writer appends a long or rare text to: the string itself, or the
// line's string behind the chunk.
inline std::string& LineOf(std::string& out) { return out; }
inline std::string& LineOf(TLineOut& out) { return out.Line(); }

}  // namespace qz
