// Text services: Windows-1252 8-bit text, UTF-16, ASCII-only case changes, letters.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qz {

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
std::string AsciiUpperCase(std::string_view s);
std::string AsciiLowerCase(std::string_view s);
// Equal when only the letters a-z/A-Z differ in case.
bool AsciiSameText(std::string_view a, std::string_view b);

// Full Windows-1252 upper-casing (accented letters too; ß, µ, ƒ, ª, º unchanged).
char AnsiUpperChar(char c);
std::string AnsiUpperCase(std::string_view s);
// Letter classification of Windows-1252.
bool IsAnsiLetter(char c);
// Windows-1252 has no multi-byte characters; the hook stays for the scanner.
inline bool IsLeadByte(char) { return false; }

// UTF-16 to Windows-1252: unmappable characters (a surrogate pair counts once) become '?'.
std::string WideToAnsi(std::u16string_view s);
void AppendWideToAnsi(std::string& out, std::u16string_view s);
// Windows-1252 to UTF-16.
std::u16string AnsiToWide(std::string_view s);

// Removes leading and trailing characters of codes 0 to 32.
std::string_view TrimControl(std::string_view s);

// Copies n bytes, at most 32, as two copies of a fixed size that overlap where n is not that
// size: a few moves rather than a call of memcpy, for the short texts of a line.
[[gnu::always_inline]] inline void CopyShortText(char* to, const char* from, size_t n) {
    if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}
// The first n bytes of a UTF-8 text, or fewer so as not to cut a character in two.
std::string_view Utf8Prefix(std::string_view text, size_t n);
std::string_view TrimControlLeft(std::string_view s);
std::string_view TrimControlRight(std::string_view s);
// The same for UTF-16 text (NChar and NVarChar fields): units of 0 to 32 at both ends.
std::u16string_view TrimControl(std::u16string_view s);

}  // namespace qz
