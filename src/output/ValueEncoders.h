// Value texts of the output options: ISO dates (/dateformat=iso), exact numbers
// (/exactnumbers), escaped data bytes (/escape) and binary values as text (/binary=hex|base64).
// Each appends to the caller's text and allocates nothing beyond the growth of that text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "adt/FieldTypes.h"

namespace qz {

// The ISO text of a date-time value x in a field of the given type code:
//   Date, CompactDate         2023-12-31
//   Time                      13:05:09
//   TimeStamp, ModTime        2023-12-31 13:05:09   (both parts, also on 1899-12-30 and at midnight)
// with ".zzz" after the seconds when the rounded milliseconds are not 0. A Time value that lies
// outside its day (a day part other than 0) is written with its date, as a timestamp is, so
// that nothing of it is lost; other types show the date, and the time when there is one. The
// value is split once into day and rounded milliseconds, as every date text of the program is.
// Returns false, leaving out as it was, when the value has no date in the years 1 to 9999.
bool AppendIsoDateTime(std::string& out, double x, const FieldTypeRow& type);
// The same text written at p (room for kIsoDateTimeRoom characters); returns its end, or
// nullptr when the value has no date in the years 1 to 9999.
inline constexpr size_t kIsoDateTimeRoom = 32;
char* WriteIsoDateTime(char* p, double x, const FieldTypeRow& type);
// The same text for a value split already, as SplitDateTime (platform/DateTime.h) splits it:
// its day number (from 1899-12-30) and its milliseconds of the day, 0 to kMsPerDay - 1.
char* WriteIsoDayAndTime(char* p, int64_t day, int32_t ms, const FieldTypeRow& type);
inline bool AppendIsoDateTime(std::string& out, double x, int typeCode) {
    return AppendIsoDateTime(out, x, FieldTypeOf(typeCode));
}

// The shortest text that reads back as the same double (std::to_chars), with -0 as "-0", a NaN
// as "NaN" and the infinities as "Infinity" and "-Infinity".
void AppendExactDouble(std::string& out, double x);
// The same text written at p (room for kExactDoubleRoom characters); returns its end.
inline constexpr size_t kExactDoubleRoom = 32;
char* WriteExactDouble(char* p, double x);
// The plain decimal (no exponent: "-" and digits with at most one '.') of the same text, where
// x is a double that the short way of WriteExactDouble writes, nearest to m / 10^k for an integer
// m below 10^15 and k at most 8 (x not zero): the text that ReadPlainDecimal
// (output/PortableValue.h) makes of WriteExactDouble's, with its digits before the point and
// after it. nullptr, with nothing written, for every other double. At most 26 characters.
char* WriteShortPlainDecimal(char* p, double x, int32_t& wholeDigits, int32_t& fractionDigits);

// No delimiter to escape (none, or one of more than one character).
inline constexpr int kNoEscapedDelimiter = -1;

// Escapes the bytes of data values, in one pass: '\' as "\\", CR as "\r", LF as "\n", TAB as
// "\t", and the delimiter byte (when there is one) as '\' followed by it. Made once per
// conversion; Append is the per-value work.
class TValueEscaper {
public:
    // delimiter: a byte 0 to 255, or kNoEscapedDelimiter.
    explicit TValueEscaper(int delimiter);
    void Append(std::string& out, std::string_view bytes) const;
    // Whether Append changes any byte of bytes.
    bool Changes(std::string_view bytes) const;

private:
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    // The position of the first byte at or after `from` that is escaped (the end when none).
    size_t NextCandidate(std::string_view bytes, size_t from) const;

    std::array<char, 256> escapes_;  // 0: the byte stays; otherwise the character after '\'
    uint64_t delimiterBytes_;         // the delimiter in every byte of a word
};
// The delimiter byte to escape, for the delimiter as it is written between values (empty when
// there is none): its only character when it has exactly one, otherwise kNoEscapedDelimiter.
int EscapedDelimiterOf(std::string_view delimiter);

// A JSON string (RFC 8259) of UTF-8 text: in double quotes, with '"' and '\\' escaped, the
// control characters below 0x20 as \b \f \n \r \t or \u00XX; every other byte as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// Lower-case hexadecimal, two digits per byte.
void AppendHex(std::string& out, std::string_view bytes);
// Standard base64 (A-Z a-z 0-9 + /) with '=' padding to a multiple of four characters.
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace qz
