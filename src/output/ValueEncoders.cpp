#include "output/ValueEncoders.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/DigitText.h"

namespace qz {

namespace {

char* WriteIsoDate(char* p, int year, int month, int day) {
    p = digits::FourDigits(p, static_cast<uint32_t>(year));
    *p++ = '-';
    p = digits::TwoDigits(p, static_cast<uint32_t>(month));
    *p++ = '-';
    return digits::TwoDigits(p, static_cast<uint32_t>(day));
}

char* WriteIsoTime(char* p, int32_t msOfDay) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(msOfDay, hour, minute, second, ms);
    p = digits::TwoDigits(p, static_cast<uint32_t>(hour));
    *p++ = ':';
    p = digits::TwoDigits(p, static_cast<uint32_t>(minute));
    *p++ = ':';
    p = digits::TwoDigits(p, static_cast<uint32_t>(second));
    if (ms != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + ms / 100);
        p = digits::TwoDigits(p, static_cast<uint32_t>(ms % 100));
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

// Whether x is the double nearest to m / 10^k for an integer m below 10^15 and k at most 8
// (x not zero, |x| below 10^15): then the least such k and its m. These are the doubles that
// data mostly holds, amounts and measures of a few decimals.
//
// One test decides for every k: K is the largest k (at most 8) with |x| * 10^k below 10^15.
// Where x is nearest to m / 10^k for some k <= K, |x| * 10^K lies within a quarter of the
// integer M = m * 10^(K-k) (below 10^15 < 2^50, and |x| and the product each within 2^-53 of
// the exact value), so it rounds to M, and M / 10^K (one correctly rounded division by an exact
// power of ten) is x again. Conversely, when round(|x| * 10^K) / 10^K is x, the least k is K less
// the trailing zeros of M, and m is M without them.
bool ShortDecimalOf(double x, uint64_t& m, int& k) {
    const double a = std::fabs(x);
    if (!(a > 0) || !(a < 1e15)) return false;
    int top = 8;
    while (!(a * kPowersOfTen[top] < 1e15)) --top;  // a < 1e15: top stays at least 0
    const double rounded = std::nearbyint(a * kPowersOfTen[top]);
    if (rounded / kPowersOfTen[top] != a) return false;
    m = static_cast<uint64_t>(rounded);
    k = top;
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    return true;
}

// The n digits (least significant first) written at p, with the point k digits from the right
// ("0." and zeros first where there are no more than k digits): the end of the text.
char* WriteScaledDigits(char* p, int k, const char* digits, int n) {
    if (k >= n) {
        *p++ = '0';
        *p++ = '.';
        for (int i = n; i < k; ++i) *p++ = '0';
    }
    for (int i = n - 1; i >= 0; --i) {
        *p++ = digits[i];
        if (i == k && k != 0 && k < n) *p++ = '.';
    }
    return p;
}

// The digits of m, least significant first, into digits: their count.
int ReversedDigits(uint64_t m, char* digits) {
    int n = 0;
    for (uint64_t v = m; v != 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    return n;
}

// The shortest text of x, as std::to_chars writes it, for the doubles of ShortDecimalOf, written
// in fixed notation. Returns the end of the text at p (at most 26 characters), or nullptr where
// the general way must decide (other doubles, zero, and where the scientific notation is shorter).
//
// The digits are the shortest: two decimals of at most 15 digits that are multiples of 10^-k
// lie at least 10^-k apart, and a double below 10^15 * 10^-k has neighbours less than a fifth
// of that away, so no other decimal of as few digits reads back as x.
char* WriteShortDecimalDouble(char* p, double x) {
    uint64_t m = 0;
    int k = 0;
    if (!ShortDecimalOf(x, m, k)) return nullptr;
    char digits[20];
    const int n = ReversedDigits(m, digits);
    // For k = 0 the trailing zeros of m are no significant digits.
    int significant = n;
    if (k == 0) {
        for (int i = 0; i < n && digits[i] == '0'; ++i) --significant;
    }
    const int fixedLength = k == 0 ? n : k >= n ? k + 2 : n + 1;
    const int scientificLength = significant + (significant > 1 ? 1 : 0) + 4;  // d.ddde+XX
    if (fixedLength > scientificLength) return nullptr;
    if (x < 0) *p++ = '-';
    return WriteScaledDigits(p, k, digits, n);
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
    int year = 0, month = 0, day = 0;
    if (!DecodeDay(split.day, year, month, day)) return nullptr;
    IsoParts parts = PartsOf(type);
    if (parts == IsoParts::Time && split.day != 0) parts = IsoParts::Both;
    if (parts == IsoParts::DateAndAnyTime) parts = split.ms == 0 ? IsoParts::Date : IsoParts::Both;

    // "YYYY-MM-DD HH:MM:SS.mmm"
    if (parts != IsoParts::Time) p = WriteIsoDate(p, year, month, day);
    if (parts == IsoParts::Both) *p++ = ' ';
    if (parts != IsoParts::Date) p = WriteIsoTime(p, split.ms);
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
    uint64_t m = 0;
    int k = 0;
    if (!ShortDecimalOf(x, m, k)) return nullptr;
    char digits[20];
    const int n = ReversedDigits(m, digits);
    wholeDigits = n > k ? n - k : 0;
    fractionDigits = k;
    if (x < 0) *p++ = '-';
    return WriteScaledDigits(p, k, digits, n);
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
