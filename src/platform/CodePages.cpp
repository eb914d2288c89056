/*
 * Converts text between the 8-bit code pages, UTF-16 and UTF-8. Bytes become characters by
 * indexing a page's characters table directly, and characters become bytes by binary search over
 * its high table, which is sorted by character. UTF-8 input is split by DecodeUtf8, which accepts
 * only well-formed sequences. A byte outside such a sequence is read as the code point of its own
 * value. The two code-page-to-UTF-8 writers skip over ASCII eight bytes at a time and handle the
 * other bytes one at a time.
 */
#include "platform/CodePages.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence at the start of s and its length in bytes;
// length 0 when s does not start with one (a stray continuation byte, a sequence cut short, an
// overlong form, an encoded surrogate, a value beyond U+10FFFF).
struct Decoded {
    char32_t codePoint = 0;
    size_t length = 0;
};
// s must not be empty, because s[0] is read unchecked; the callers pass substr(i) with i inside
// the text. Example: C3 A9 gives length 2, value 0x03 and minimum 0x80, and the loop then makes
// (0x03 << 6) | 0x29 = U+00E9. The lead bytes C0, C1 and F5..FF, and a continuation byte in the
// first position, all fall to the final else.
Decoded DecodeUtf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // A sequence cut short by the end of the text is refused rather than read past it.
    if (s.size() < length) return {};
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (!IsContinuation(b)) return {};
        value = value << 6 | (b & 0x3F);
    }
    // Overlong forms fail the minimum; for example, E0 80 80 decodes to 0, which is below 0x800.
    // ED A0 80 decodes to U+D800 and is refused as a surrogate.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

}  // namespace

// A linear scan over the generated array, which returns the first page with the number.
const CodePage* FindCodePage(int number) {
    for (const CodePage& page : codepages::kCodePages) {
        if (page.number == number) return &page;
    }
    return nullptr;
}

std::span<const CodePage> KnownCodePages() { return codepages::kCodePages; }

// Code points below 0x80 are their own byte, because every page is ASCII there. Anything above
// U+FFFF cannot match, because the high table holds char16_t units. lower_bound depends on high
// being sorted by unit.
char CodePageByteOf(const CodePage& page, char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    if (codePoint > 0xFFFF) return '?';
    const auto unit = static_cast<char16_t>(codePoint);
    const auto it = std::lower_bound(page.high.begin(), page.high.end(), unit,
                                     [](const CodePageByte& entry, char16_t u) { return entry.unit < u; });
    if (it == page.high.end() || it->unit != unit) return '?';
    return static_cast<char>(it->byte);
}

// The range is not checked; a value at or above 0x10000 always takes the four-byte branch.
// Example: U+00E9 gives 0xC0 | 3 = C3 and then 0x80 | 0x29 = A9.
void AppendCodePointAsUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// i marks the start of the pending ASCII run. The word scan stops at the first eight bytes that
// hold a high bit, and the byte loop then finds the exact end of the run inside them.
void AppendCodePageAsUtf8(std::string& out, std::string_view bytes, const CodePage& page) {
    // ASCII runs, the common case, are found eight bytes at a time and go over in one append.
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = i;
        // memcpy reads eight bytes at any alignment.
        for (uint64_t w; run + 8 <= bytes.size(); run += 8) {
            std::memcpy(&w, bytes.data() + run, 8);
            if (w & kHigh) break;
        }
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size()) break;
        AppendCodePointAsUtf8(out, page.characters[static_cast<unsigned char>(bytes[run])]);
        i = run + 1;
    }
}

// p needs room for bytes.size() * kMostUtf8PerByte bytes, and nothing checks it. The UTF-8 is
// built inline here, and it never exceeds three bytes because the page characters are char16_t.
char* WriteCodePageAsUtf8(char* p, std::string_view bytes, const CodePage& page) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    while (i < bytes.size()) {
        // Eight ASCII bytes at a time, then byte by byte.
        for (uint64_t w; i + 8 <= bytes.size(); i += 8) {
            std::memcpy(&w, bytes.data() + i, 8);
            if (w & kHigh) break;
            std::memcpy(p, &w, 8);
            p += 8;
        }
        for (; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte < 0x80) {
                *p++ = static_cast<char>(byte);
                continue;
            }
            const char16_t c = page.characters[byte];
            if (c < 0x80) {
                *p++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *p++ = static_cast<char>(0xE0 | (c >> 12));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
            // The break below skips the for loop's own increment, so the converted byte is stepped
            // past here.
            ++i;
            break;  // back to the quick ASCII runs
        }
    }
    return p;
}

// Each UTF-16 unit gives exactly one output byte, except that a surrogate pair gives one '?' for
// its two units.
void AppendWideAsCodePage(std::string& out, std::u16string_view text, const CodePage& page) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A pair is one character beyond the basic plane, which no code page here holds.
            if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
            out.push_back('?');
        } else {
            out.push_back(CodePageByteOf(page, c));
        }
    }
}

// Each decoded sequence or stray byte gives one output byte. A lone E9, for example, fails to
// decode and is looked up as U+00E9.
void AppendUtf8AsCodePage(std::string& out, std::string_view utf8, const CodePage& page) {
    size_t i = 0;
    while (i < utf8.size()) {
        const Decoded d = DecodeUtf8(utf8.substr(i));
        if (d.length == 0) {
            out.push_back(CodePageByteOf(page, static_cast<unsigned char>(utf8[i])));
            ++i;
        } else {
            out.push_back(CodePageByteOf(page, d.codePoint));
            i += d.length;
        }
    }
}

// Empty text counts as well-formed.
bool IsWellFormedUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Decoded d = DecodeUtf8(text.substr(i));
        if (d.length == 0) return false;
        i += d.length;
    }
    return true;
}

// Example: the pair D83D DE00 gives high 0x3D and low 0x200, and 0x10000 + (0xF400 | 0x200) =
// U+1F600, which is written as four bytes.
void AppendWideAsUtf8(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t high = c - 0xD800u;
            const char32_t low = text[i + 1] - 0xDC00u;
            AppendCodePointAsUtf8(out, 0x10000 + (high << 10 | low));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendCodePointAsUtf8(out, kReplacementCharacter);
        } else {
            AppendCodePointAsUtf8(out, c);
        }
    }
}

}  // namespace qz
