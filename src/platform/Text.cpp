#include "platform/Text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qz {

std::string AsciiUpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string AsciiLowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

namespace {

// Unicode code points of the Windows-1252 bytes 80 to 9F. The five bytes that the code page
// leaves undefined (81, 8D, 8F, 90, 9D) stand for the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The byte of one UTF-16 code unit that is not a surrogate, or '?' when the code page lacks it.
char AnsiOfCodeUnit(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Letters of Windows-1252, one bit per byte.
constexpr std::array<uint64_t, 4> MakeLetterBits() {
    std::array<uint64_t, 4> bits{};
    auto set = [&bits](int b) { bits[b >> 6] |= uint64_t{1} << (b & 63); };
    for (int b = 'A'; b <= 'Z'; ++b) set(b);
    for (int b = 'a'; b <= 'z'; ++b) set(b);
    for (int b : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}) set(b);
    for (int b = 0xC0; b <= 0xFF; ++b) {
        if (b != 0xD7 && b != 0xF7) set(b);
    }
    return bits;
}
constexpr std::array<uint64_t, 4> kLetterBits = MakeLetterBits();

}  // namespace

char AnsiUpperChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
    switch (u) {
        case 0x9A: return static_cast<char>(0x8A);  // š
        case 0x9C: return static_cast<char>(0x8C);  // œ
        case 0x9E: return static_cast<char>(0x8E);  // ž
        case 0xFF: return static_cast<char>(0x9F);  // ÿ
        default: break;
    }
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
    return c;
}

std::string AnsiUpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AnsiUpperChar(c);
    return out;
}

bool IsAnsiLetter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (kLetterBits[u >> 6] >> (u & 63)) & 1;
}

void AppendWideToAnsi(std::string& out, std::u16string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            // A character beyond the basic plane is never in the code page; its pair gives one '?'.
            out += '?';
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out += '?';
        } else {
            out += AnsiOfCodeUnit(c);
        }
    }
}

std::string WideToAnsi(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    AppendWideToAnsi(out, s);
    return out;
}

std::u16string AnsiToWide(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x80 && u <= 0x9F) ? kHighControls[u - 0x80] : static_cast<char16_t>(u);
    }
    return out;
}

namespace {

bool IsControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

// Eight bytes of text at a time: the high bit of each byte of the result is set when that byte
// of the word is above 32 (a byte of 128 or more by its own high bit, a lower one by the carry
// of adding 95 to its low seven bits, which never spills into the next byte); the other bits
// are clear.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
uint64_t AboveSpace(uint64_t word) {
    return (((word & 0x7F7F7F7F7F7F7F7Full) + 0x5F5F5F5F5F5F5F5Full) | word) & kHighBits;
}

uint64_t Word(std::string_view s, size_t at) {
    uint64_t word = 0;
    std::memcpy(&word, s.data() + at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The position of the first byte above 32 (s.size() when there is none).
inline size_t FirstAboveSpace(std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        const uint64_t above = AboveSpace(Word(s, i));
        // The first byte in the text is the lowest one of the word.
        if (above != 0) return i + static_cast<size_t>(std::countr_zero(above)) / 8;
    }
    while (i < s.size() && IsControlOrSpace(s[i])) ++i;
    return i;
}

// The length up to the last byte above 32 (0 when there is none).
inline size_t EndOfAboveSpace(std::string_view s) {
    size_t n = s.size();
    for (; n >= 8; n -= 8) {
        const uint64_t above = AboveSpace(Word(s, n - 8));
        if (above != 0) return n - static_cast<size_t>(std::countl_zero(above)) / 8;
    }
    while (n > 0 && IsControlOrSpace(s[n - 1])) --n;
    return n;
}

}  // namespace

std::string_view TrimControlLeft(std::string_view s) {
    const size_t from = FirstAboveSpace(s);
    return {s.data() + from, s.size() - from};
}

std::string_view TrimControlRight(std::string_view s) { return {s.data(), EndOfAboveSpace(s)}; }

std::string_view Utf8Prefix(std::string_view text, size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string_view TrimControl(std::string_view s) {
    const size_t from = FirstAboveSpace(s);
    return {s.data() + from, EndOfAboveSpace({s.data() + from, s.size() - from})};
}

std::u16string_view TrimControl(std::u16string_view s) {
    size_t from = 0, to = s.size();
    while (from < to && s[from] <= 32) ++from;
    while (to > from && s[to - 1] <= 32) --to;
    return s.substr(from, to - from);
}

}  // namespace qz
