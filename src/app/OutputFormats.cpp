/*
 * Appends formatted values to a caller's string without clearing it: dates and times as ISO text
 * from a value split into a day and milliseconds, JSON strings with their escapes, doubles as
 * their shortest round-trip text, backslash escapes for text output, and hex and Base64 of raw
 * bytes. The date path runs through SplitDateTime and DecodeDay, then picks the parts to write
 * from the column's type. TValueEscaper builds its escape table once, from the shared table and
 * the delimiter, and scans eight bytes at a time until a byte may need escaping.
 */
#include "app/OutputFormats.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/DateTime.h"

namespace qz {

namespace {

// Appends value as exactly `width` decimal digits (value below 10^width, not negative).
void AppendDigits(std::string& out, int64_t value, int width) {
    // Digits fill from the right, so the width can be at most 8, the buffer's size; for example, 7
    // with width 2 gives "07".
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

void AppendIsoDate(std::string& out, int year, int month, int day) {
    AppendDigits(out, year, 4);
    out.push_back('-');
    AppendDigits(out, month, 2);
    out.push_back('-');
    AppendDigits(out, day, 2);
}

void AppendIsoTime(std::string& out, int32_t msOfDay) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(msOfDay, hour, minute, second, ms);
    AppendDigits(out, hour, 2);
    out.push_back(':');
    AppendDigits(out, minute, 2);
    out.push_back(':');
    AppendDigits(out, second, 2);
    // Whole seconds carry no fraction, so a value gives "13:05:00" rather than "13:05:00.000".
    if (ms != 0) {
        out.push_back('.');
        AppendDigits(out, ms, 3);
    }
}

// DateAndAnyTime is used when the type names no date or time kind; each value then decides for
// itself whether it shows a time.
enum class IsoParts { Date, Time, Both, DateAndAnyTime };

IsoParts PartsOf(const FieldTypeRow& type) {
    switch (type.dateTime) {
        case TDateTimeKind::Date:
            return IsoParts::Date;
        case TDateTimeKind::Time:
            return IsoParts::Time;
        case TDateTimeKind::TimeStamp:
            return IsoParts::Both;
        case TDateTimeKind::None:
            break;
    }
    return IsoParts::DateAndAnyTime;
}

// Bytes that /escape replaces: 0 stays, otherwise the letter written after the backslash.
constexpr std::array<char, 256> MakeEscapes() {
    std::array<char, 256> table{};
    table['\\'] = '\\';
    table['\r'] = 'r';
    table['\n'] = 'n';
    table['\t'] = 't';
    return table;
}
constexpr std::array<char, 256> kEscapes = MakeEscapes();

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool AppendIsoDateTime(std::string& out, double x, const FieldTypeRow& type) {
    DayAndTime split;
    // Nothing is appended unless both the split and the day's decoding succeed, so a false return
    // leaves out as it was.
    if (!SplitDateTime(x, split)) return false;
    int year = 0, month = 0, day = 0;
    if (!DecodeDay(split.day, year, month, day)) return false;
    IsoParts parts = PartsOf(type);
    // A time-typed value whose day is not 0 keeps its date. An untyped value at exact midnight
    // shows its date only; any other untyped value shows "date time".
    if (parts == IsoParts::Time && split.day != 0) parts = IsoParts::Both;
    if (parts == IsoParts::DateAndAnyTime) parts = split.ms == 0 ? IsoParts::Date : IsoParts::Both;

    if (parts != IsoParts::Time) AppendIsoDate(out, year, month, day);
    if (parts == IsoParts::Both) out.push_back(' ');
    if (parts != IsoParts::Date) AppendIsoTime(out, split.ms);
    return true;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out.push_back('"');
    size_t from = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8.substr(from, i - from));
        from = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '\b': out.push_back('b'); break;
            case '\f': out.push_back('f'); break;
            case '\n': out.push_back('n'); break;
            case '\r': out.push_back('r'); break;
            case '\t': out.push_back('t'); break;
            default:
                out.append("u00");
                out.push_back(kHexDigits[c >> 4]);
                out.push_back(kHexDigits[c & 15]);
                break;
        }
    }
    out.append(utf8.substr(from));
    out.push_back('"');
}

void AppendExactDouble(std::string& out, double x) {
    // NaN and the infinities have no JSON number form, so they are written as these words.
    if (std::isnan(x)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(x)) {
        out.append(x < 0 ? "-Infinity" : "Infinity");
        return;
    }
    char text[32];
    // to_chars with no format gives the shortest text that reads back as the same double, and this
    // fits easily in 32 characters.
    const auto result = std::to_chars(text, text + sizeof text, x);
    out.append(text, result.ptr);
}

TValueEscaper::TValueEscaper(int delimiter) : escapes_(kEscapes) {
    // The delimiter is written after the backslash as itself; TAB, CR, LF and '\\' keep their
    // own escapes.
    if (delimiter >= 0 && delimiter <= 255 && escapes_[static_cast<size_t>(delimiter)] == 0) {
        // The delimiter gets its own escape only when it is a byte that has none yet: ';' becomes
        // "\;", while a TAB delimiter stays "\t".
        escapes_[static_cast<size_t>(delimiter)] = static_cast<char>(delimiter);
    }
    // With no single-byte delimiter, the backslash pattern fills the delimiter test, so that test
    // adds no new hits.
    delimiterBytes_ = kOnes * static_cast<uint64_t>(delimiter >= 0 && delimiter <= 255 ? delimiter : '\\');
}

size_t TValueEscaper::NextCandidate(std::string_view bytes, size_t from) const {
    // Eight bytes at a time: a word without a byte below 32, a backslash or the delimiter
    // holds nothing to escape.
    constexpr uint64_t kHigh = kOnes * 0x80;
    constexpr uint64_t kBackslashes = kOnes * '\\';
    size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        // The standard zero-byte test: a byte's high bit is set when it is below 32, equals a
        // backslash, or equals the delimiter. Borrows between bytes can give false hits, but never
        // miss one, so any hit hands off to the byte loop. From there the rest is scanned byte by
        // byte.
        const uint64_t below32 = (w - kOnes * 32) & ~w;
        const uint64_t b = w ^ kBackslashes;
        const uint64_t backslash = (b - kOnes) & ~b;
        const uint64_t d = w ^ delimiterBytes_;
        const uint64_t delimiter = (d - kOnes) & ~d;
        if ((below32 | backslash | delimiter) & kHigh) break;
    }
    for (; i < bytes.size(); ++i) {
        // The word test stops at every byte below 32, but escapes_ marks only backslash, CR, LF,
        // TAB and the delimiter, so a stopping byte such as 0x01 is passed over here.
        if (escapes_[static_cast<unsigned char>(bytes[i])] != 0) return i;
    }
    return bytes.size();
}

void TValueEscaper::Append(std::string& out, std::string_view bytes) const {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t at = NextCandidate(bytes, i);
        out.append(bytes.data() + i, at - i);
        if (at == bytes.size()) break;
        // For example, LF is written as "\n" and a ';' delimiter as "\;".
        const char pair[2] = {'\\', escapes_[static_cast<unsigned char>(bytes[at])]};
        out.append(pair, 2);
        i = at + 1;
    }
}

int EscapedDelimiterOf(std::string_view delimiter) {
    // Only a one-byte delimiter is escaped; an empty or longer one turns off delimiter escapes.
    return delimiter.size() == 1 ? static_cast<unsigned char>(delimiter[0]) : kNoEscapedDelimiter;
}

void AppendHex(std::string& out, std::string_view bytes) {
    const size_t start = out.size();
    // Each byte takes exactly two digits, which are written in place after out is grown.
    out.resize(start + 2 * bytes.size());
    char* p = out.data() + start;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kHexDigits[b >> 4];
        *p++ = kHexDigits[b & 0x0F];
    }
}

void AppendBase64(std::string& out, std::string_view bytes) {
    const size_t start = out.size();
    // Every started group of three bytes takes four characters, so 5 bytes take 8.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* p = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                           uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                           uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        *p++ = kBase64Digits[n >> 18];
        *p++ = kBase64Digits[(n >> 12) & 0x3F];
        *p++ = kBase64Digits[(n >> 6) & 0x3F];
        *p++ = kBase64Digits[n & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte gives two digits and "==", and two give three digits and "=". For example,
    // "M" gives "TQ==".
    if (rest == 0) return;
    uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (rest == 2) n |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    *p++ = kBase64Digits[n >> 18];
    *p++ = kBase64Digits[(n >> 12) & 0x3F];
    *p++ = rest == 2 ? kBase64Digits[(n >> 6) & 0x3F] : '=';
    *p++ = '=';
}

}  // namespace qz
