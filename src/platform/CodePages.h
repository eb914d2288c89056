// The 8-bit code pages that table text may be written in, and the conversions between them,
// UTF-16 and UTF-8.
//
// Each code page is a table of 256 characters, one per byte, generated into the source by
// tools/gen_codepages.py. A byte that a code page leaves undefined stands for the code point of
// the same value, so every byte has a character and the way back gives the same byte: no byte is
// ever refused or lost. The bytes 00..7F are ASCII in every code page here.
//
// Windows-1252, the program's own code page, keeps its conversions in platform/Text.h; its table
// here holds the same characters (for /codepage=1252 with UTF-8 output).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qz {

// A character of the bytes 80..FF and its byte.
struct CodePageByte {
    char16_t unit;
    uint8_t byte;
};

struct CodePage {
    uint16_t number;
    std::array<char16_t, 256> characters;  // the character of each byte
    std::array<CodePageByte, 128> high;    // the bytes 80..FF, sorted by character
};

inline constexpr int kDefaultCodePage = 1252;

// The code page of that number, or nullptr when the program has no table for it.
const CodePage* FindCodePage(int number);
// Every code page the program has, ascending by number.
std::span<const CodePage> KnownCodePages();

// The byte of a character in the code page, or '?' when the code page lacks it.
char CodePageByteOf(const CodePage& page, char32_t codePoint);

// 8-bit text of the code page as UTF-8.
void AppendCodePageAsUtf8(std::string& out, std::string_view bytes, const CodePage& page);
// The same written at p, which has room for kMostUtf8PerByte bytes per byte of text; returns the
// end of what it wrote.
inline constexpr size_t kMostUtf8PerByte = 3;  // every character of a code page is in the basic plane
char* WriteCodePageAsUtf8(char* p, std::string_view bytes, const CodePage& page);
// UTF-16 text in the code page: a character it lacks becomes '?', a surrogate pair (a character
// beyond the basic plane) one '?', a lone surrogate '?' too.
void AppendWideAsCodePage(std::string& out, std::u16string_view text, const CodePage& page);
// UTF-8 text in the code page. A character the code page lacks becomes '?'; a byte that does not
// belong to a well-formed UTF-8 sequence stands for the code point of its value (so text that is
// already 8-bit Latin passes as it is).
void AppendUtf8AsCodePage(std::string& out, std::string_view utf8, const CodePage& page);
// Whether every byte of the text belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUtf8(std::string_view text);
// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
void AppendWideAsUtf8(std::string& out, std::u16string_view text);
// One code point as UTF-8 (at most U+10FFFF).
void AppendCodePointAsUtf8(std::string& out, char32_t codePoint);

namespace codepages {
// The generated tables (CodePagesData.cpp), ascending by number.
extern const std::array<CodePage, 14> kCodePages;
}  // namespace codepages

}  // namespace qz
