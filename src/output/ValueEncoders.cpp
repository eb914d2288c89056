#include "output/ValueEncoders.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/DigitText.h"

namespace qz {

namespace {

// YYYY-MM-DD (year 1 to 9999): the eight digits as one word, laid out around the dashes.
char* WriteIsoDate(char* p, int year, int month, int day) {
    char text[8];
    digits::StoreDigitWord(text, digits::EightDigitValues(static_cast<uint32_t>(year * 10000 + month * 100 + day)) |
                                     digits::kAsciiZeros);
    std::memcpy(p, text, 4);
    p[4] = '-';
    std::memcpy(p + 5, text + 4, 2);
    p[7] = '-';
    std::memcpy(p + 8, text + 6, 2);
    return p + 10;
}

// HH:MM:SS, then .mmm unless the milliseconds are 0, of a time of day (0 to kMsPerDay - 1 ms).
char* WriteIsoTime(char* p, int32_t msOfDay) {
    const auto all = static_cast<uint32_t>(msOfDay);
    const uint32_t ms = all % 1000;
    const uint32_t seconds = all / 1000;
    const uint32_t hour = seconds / 3600;
    const uint32_t secondOfHour = seconds - hour * 3600;
    const uint32_t minute = secondOfHour / 60;
    digits::TwoDigits(p, hour);
    p[2] = ':';
    digits::TwoDigits(p + 3, minute);
    p[5] = ':';
    digits::TwoDigits(p + 6, secondOfHour - minute * 60);
    p += 8;
    if (ms != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + ms / 100);
        p = digits::TwoDigits(p, ms % 100);
    }
    return p;
}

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

// The powers of ten that the short way below divides by (each an exact double).
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The powers of ten as integers.
constexpr uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A double nearest to m / 10^k for an integer m below 10^15 and k at most 8, as ShortDecimalOf
// finds it: the part before the point, and the eight digits after it as EightDigitValues
// (output/DigitText.h) gives them, with the count of those digits up to the last that is not
// zero (the least k).
struct TShortDecimal {
    uint64_t whole;
    uint64_t fractionWord;  // EightDigitValues of the digits after the point
    int fractionDigits;
};

// Whether x is the double nearest to m / 10^k for an integer m below 10^15 and k at most 8
// (x not zero, |x| below 10^15): these are the doubles that data mostly holds, amounts and
// measures of a few decimals. Then the decimal, with the least such k.
//
// One test decides for every k: K is the largest k (at most 8) with |x| * 10^k below 10^15.
// Where x is nearest to m / 10^k for some k <= K, |x| * 10^K lies within a quarter of the
// integer M = m * 10^(K-k) (below 10^15 < 2^50, and |x| and the product each within 2^-53 of
// the exact value), so it rounds to M, and M / 10^K (one correctly rounded division by an exact
// power of ten) is x again. Conversely, when round(|x| * 10^K) / 10^K is x, the least k is K less
// the trailing zeros of M (at most K of them).
bool ShortDecimalOf(double x, TShortDecimal& d) {
    const double a = std::fabs(x);
    if (!(a > 0) || !(a < 1e15)) return false;
    int top = 8;
    while (!(a * kPowersOfTen[top] < 1e15)) --top;  // a < 1e15: top stays at least 0
    // Rounded half up by the conversion (exact below 10^15 < 2^50): it differs from the nearest
    // integer only for a product that lies halfway, which is no such M either way.
    const auto m = static_cast<uint64_t>(a * kPowersOfTen[top] + 0.5);
    if (static_cast<double>(m) / kPowersOfTen[top] != a) return false;
    uint64_t fraction = 0;
    if (top == 8) {
        d.whole = m / 100000000;
        fraction = m % 100000000;
    } else {
        d.whole = m / kIntegerPowersOfTen[top];
        fraction = m % kIntegerPowersOfTen[top] * kIntegerPowersOfTen[8 - top];
    }
    d.fractionWord = digits::EightDigitValues(static_cast<uint32_t>(fraction));
    // The digits' word holds the first digit in its lowest byte: its zero bytes at the top are
    // the trailing zeros.
    d.fractionDigits = fraction == 0 ? 0 : 8 - std::countl_zero(d.fractionWord) / 8;
    return true;
}

// The decimal's digits at p in fixed notation, no sign: the end.
char* WriteShortDecimal(char* p, const TShortDecimal& d) {
    p = digits::Unsigned(p, d.whole);
    if (d.fractionDigits == 0) return p;
    *p++ = '.';
    digits::StoreDigitWord(p, d.fractionWord | digits::kAsciiZeros);
    return p + d.fractionDigits;
}

// The shortest text of x, as std::to_chars writes it, for the doubles of ShortDecimalOf, written
// in fixed notation. Returns the end of the text at p (at most 26 characters), or nullptr where
// the general way must decide (other doubles, zero, and where the scientific notation is shorter;
// the bytes at p are then left changed).
//
// The digits are the shortest: two decimals of at most 15 digits that are multiples of 10^-k
// lie at least 10^-k apart, and a double below 10^15 * 10^-k has neighbours less than a fifth
// of that away, so no other decimal of as few digits reads back as x.
char* WriteShortDecimalDouble(char* p, double x) {
    TShortDecimal d;
    if (!ShortDecimalOf(x, d)) return nullptr;
    if (x < 0) *p++ = '-';
    char* const first = p;
    p = WriteShortDecimal(p, d);
    if (d.whole == 0 || d.fractionDigits == 0) {
        // Leading zeros after the point, or trailing zeros of a whole number: the scientific
        // notation d.ddde+XX may be shorter. (With digits on both sides of the point the fixed
        // notation is the shorter.)
        int significant = 0;
        if (d.fractionDigits == 0) {
            significant = digits::DecimalLength(d.whole);
            for (uint64_t v = d.whole; v % 10 == 0; v /= 10) --significant;
        } else {
            significant = d.fractionDigits;
            for (const char* q = first + 2; *q == '0'; ++q) --significant;
        }
        const auto fixedLength = static_cast<int>(p - first);
        const int scientificLength = significant + (significant > 1 ? 1 : 0) + 4;
        if (fixedLength > scientificLength) return nullptr;
    }
    return p;
}

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool AppendIsoDateTime(std::string& out, double x, const FieldTypeRow& type) {
    char text[kIsoDateTimeRoom];
    const char* end = WriteIsoDateTime(text, x, type);
    if (end == nullptr) return false;
    out.append(text, static_cast<size_t>(end - text));
    return true;
}

char* WriteIsoDateTime(char* p, double x, const FieldTypeRow& type) {
    DayAndTime split;
    if (!SplitDateTime(x, split)) return nullptr;
    return WriteIsoDayAndTime(p, split.day, split.ms, type);
}

char* WriteIsoDayAndTime(char* p, int64_t dayNumber, int32_t ms, const FieldTypeRow& type) {
    int year = 0, month = 0, day = 0;
    if (!DecodeDay(dayNumber, year, month, day)) return nullptr;
    IsoParts parts = PartsOf(type);
    if (parts == IsoParts::Time && dayNumber != 0) parts = IsoParts::Both;
    if (parts == IsoParts::DateAndAnyTime) parts = ms == 0 ? IsoParts::Date : IsoParts::Both;

    // "YYYY-MM-DD HH:MM:SS.mmm"
    if (parts != IsoParts::Time) p = WriteIsoDate(p, year, month, day);
    if (parts == IsoParts::Both) *p++ = ' ';
    if (parts != IsoParts::Date) p = WriteIsoTime(p, ms);
    return p;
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
    char text[kExactDoubleRoom];
    out.append(text, WriteExactDouble(text, x));
}

char* WriteExactDouble(char* p, double x) {
    auto put = [p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    };
    if (std::isnan(x)) return put("NaN");
    if (std::isinf(x)) return put(x < 0 ? "-Infinity" : "Infinity");
    char* end = WriteShortDecimalDouble(p, x);
    return end != nullptr ? end : std::to_chars(p, p + kExactDoubleRoom, x).ptr;
}

char* WriteShortPlainDecimal(char* p, double x, int32_t& wholeDigits, int32_t& fractionDigits) {
    TShortDecimal d;
    if (!ShortDecimalOf(x, d)) return nullptr;
    wholeDigits = d.whole == 0 ? 0 : digits::DecimalLength(d.whole);
    fractionDigits = d.fractionDigits;
    if (x < 0) *p++ = '-';
    return WriteShortDecimal(p, d);
}

TValueEscaper::TValueEscaper(int delimiter) : escapes_(kEscapes) {
    // The delimiter is written after the backslash as itself; TAB, CR, LF and '\\' keep their
    // own escapes.
    if (delimiter >= 0 && delimiter <= 255 && escapes_[static_cast<size_t>(delimiter)] == 0) {
        escapes_[static_cast<size_t>(delimiter)] = static_cast<char>(delimiter);
    }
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
        const uint64_t below32 = (w - kOnes * 32) & ~w;
        const uint64_t b = w ^ kBackslashes;
        const uint64_t backslash = (b - kOnes) & ~b;
        const uint64_t d = w ^ delimiterBytes_;
        const uint64_t delimiter = (d - kOnes) & ~d;
        if ((below32 | backslash | delimiter) & kHigh) break;
    }
    for (; i < bytes.size(); ++i) {
        if (escapes_[static_cast<unsigned char>(bytes[i])] != 0) return i;
    }
    return bytes.size();
}

bool TValueEscaper::Changes(std::string_view bytes) const {
    for (size_t at = NextCandidate(bytes, 0); at < bytes.size(); at = NextCandidate(bytes, at + 1)) {
        if (escapes_[static_cast<unsigned char>(bytes[at])] != 0) return true;
    }
    return false;
}

void TValueEscaper::Append(std::string& out, std::string_view bytes) const {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t at = NextCandidate(bytes, i);
        out.append(bytes.data() + i, at - i);
        if (at == bytes.size()) break;
        const char pair[2] = {'\\', escapes_[static_cast<unsigned char>(bytes[at])]};
        out.append(pair, 2);
        i = at + 1;
    }
}

int EscapedDelimiterOf(std::string_view delimiter) {
    return delimiter.size() == 1 ? static_cast<unsigned char>(delimiter[0]) : kNoEscapedDelimiter;
}

void AppendHex(std::string& out, std::string_view bytes) {
    const size_t start = out.size();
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
    if (rest == 0) return;
    uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (rest == 2) n |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    *p++ = kBase64Digits[n >> 18];
    *p++ = kBase64Digits[(n >> 12) & 0x3F];
    *p++ = rest == 2 ? kBase64Digits[(n >> 6) & 0x3F] : '=';
    *p++ = '=';
}

}  // namespace qz
