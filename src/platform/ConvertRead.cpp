// Text read as values: numbers, Booleans and dates in the locale profile's forms, and the
// built-ins' own stricter grammars.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Blanks are the codes 1 to 32; a NUL byte is not one.
bool IsBlank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

std::string_view TrimBlanksLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimBlanks(std::string_view s) {
    s = TrimBlanksLeft(s);
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

// A number text in the form
//   [sign] digits-with-separators [decimal [digits]] [(E|e) [sign] digits]
// with at least one mantissa digit; blanks (codes 1 to 32) around are allowed, and thousands
// separators only between two digits of the integer part. The number is copied without the
// separators into a compact form that std::from_chars reads exactly.
bool ReadNumber(std::string_view text, bool allowThousands, double& out) {
    std::string_view s = TrimBlanks(text);
    if (s.empty()) return false;
    const LocaleProfile& locale = Locale();

    // Short texts are rebuilt on the stack; a longer one needs a heap buffer.
    char stackBuffer[128];
    std::string heapBuffer;
    char* compact = stackBuffer;
    if (s.size() + 1 > sizeof stackBuffer) {
        heapBuffer.resize(s.size() + 1);
        compact = heapBuffer.data();
    }
    size_t n = 0;
    size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        compact[n++] = s[i];
        ++i;
    }
    int mantissaDigits = 0;
    // Position (in digits) of the first non-zero digit relative to the decimal point, to tell
    // an overflow from an underflow when the value is out of range.
    long long firstNonZeroExponent = 0;
    bool seenNonZero = false;
    long long integerDigits = 0;
    while (i < s.size()) {
        if (IsAsciiDigit(s[i])) {
            if (!seenNonZero && s[i] != '0') seenNonZero = true;
            if (seenNonZero) ++integerDigits;
            compact[n++] = s[i++];
            ++mantissaDigits;
        } else if (allowThousands && s[i] == locale.thousandSeparator && mantissaDigits > 0 &&
                   i + 1 < s.size() && IsAsciiDigit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    firstNonZeroExponent = integerDigits;
    if (i < s.size() && s[i] == locale.decimalSeparator) {
        compact[n++] = '.';
        ++i;
        long long leadingZeros = 0;
        while (i < s.size() && IsAsciiDigit(s[i])) {
            if (!seenNonZero) {
                if (s[i] != '0') {
                    seenNonZero = true;
                    firstNonZeroExponent = -leadingZeros;
                } else {
                    ++leadingZeros;
                }
            }
            compact[n++] = s[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return false;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        compact[n++] = 'e';
        ++i;
        bool exponentNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exponentNegative = s[i] == '-';
            compact[n++] = s[i++];
        }
        if (i >= s.size() || !IsAsciiDigit(s[i])) return false;
        while (i < s.size() && IsAsciiDigit(s[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            compact[n++] = s[i++];
        }
        if (exponentNegative) exponent = -exponent;
    }
    if (i != s.size()) return false;

    // from_chars takes no leading '+'.
    const char* first = compact;
    if (compact[0] == '+') ++first;
    double value = 0;
    auto result = std::from_chars(first, compact + n, value, std::chars_format::general);
    if (result.ptr != compact + n) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large does not read.
        if (seenNonZero && firstNonZeroExponent + exponent > 0) return false;
        value = negative ? -0.0 : 0.0;
    }
    out = value;
    return true;
}

// Reads 1 to maxDigits decimal digits at s[i]; moves i past them.
bool ReadDigits(std::string_view s, size_t& i, int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (i < s.size() && IsAsciiDigit(s[i]) && count < maxDigits) {
        value = value * 10 + (s[i] - '0');
        ++i;
        ++count;
    }
    return count >= minDigits && !(i < s.size() && IsAsciiDigit(s[i]));
}

bool ReadChar(std::string_view s, size_t& i, char c) {
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// A designator (AM or PM) in any letter case.
bool ReadWord(std::string_view s, size_t& i, std::string_view word) {
    if (word.empty() || s.size() - i < word.size()) return false;
    if (!AsciiSameText(s.substr(i, word.size()), word)) return false;
    i += word.size();
    return true;
}

// A time h:nn[:ss] at s[i]; with `allowExtras` also milliseconds (.zzz) and AM or PM after
// one space. Moves i past what it read.
bool ReadTime(std::string_view s, size_t& i, bool allowExtras, int32_t& ms) {
    const LocaleProfile& locale = Locale();
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!ReadDigits(s, i, 1, 2, hour)) return false;
    if (!ReadChar(s, i, locale.timeSeparator)) return false;
    if (!ReadDigits(s, i, 1, 2, minute)) return false;
    if (ReadChar(s, i, locale.timeSeparator)) {
        if (!ReadDigits(s, i, 1, 2, second)) return false;
        if (allowExtras && ReadChar(s, i, locale.decimalSeparator)) {
            const size_t start = i;
            if (!ReadDigits(s, i, 1, 3, millisecond)) return false;
            // .5 is 500 ms, .05 is 50 ms.
            for (size_t digits = i - start; digits < 3; ++digits) millisecond *= 10;
        }
    }
    if (allowExtras && i < s.size() && s[i] == ' ') {
        size_t j = i + 1;
        const bool am = ReadWord(s, j, locale.amDesignator);
        const bool pm = !am && ReadWord(s, j, locale.pmDesignator);
        if (am || pm) {
            // A twelve-hour clock: 12 AM is midnight, 12 PM noon.
            if (hour < 1 || hour > 12) return false;
            hour %= 12;
            if (pm) hour += 12;
            i = j;
        }
    }
    double fraction = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, fraction)) return false;
    ms = static_cast<int32_t>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond);
    return true;
}

// A date M/d/yyyy, M/d/yy or yyyy-mm-dd at s[i], as a day number.
bool ReadDate(std::string_view s, size_t& i, int64_t& day) {
    const char separator = Locale().dateSeparator;
    int year = 0, month = 0, dayOfMonth = 0;
    size_t j = i;
    // ISO form: four-digit year first.
    if (ReadDigits(s, j, 4, 4, year) && ReadChar(s, j, '-')) {
        if (!ReadDigits(s, j, 1, 2, month) || !ReadChar(s, j, '-') ||
            !ReadDigits(s, j, 1, 2, dayOfMonth)) {
            return false;
        }
    } else {
        j = i;
        if (!ReadDigits(s, j, 1, 2, month) || !ReadChar(s, j, separator) ||
            !ReadDigits(s, j, 1, 2, dayOfMonth) || !ReadChar(s, j, separator)) {
            return false;
        }
        const size_t start = j;
        if (!ReadDigits(s, j, 2, 4, year)) return false;
        const size_t yearDigits = j - start;
        if (yearDigits == 3) return false;
        if (yearDigits == 2) year = ExpandTwoDigitYear(year);
    }
    double value = 0;
    if (!TryEncodeDate(year, month, dayOfMonth, value)) return false;
    day = static_cast<int64_t>(value);
    i = j;
    return true;
}

bool IsIsoDateAt(std::string_view s) { return s.size() >= 5 && s[4] == '-'; }

}  // namespace

bool TextToDouble(std::string_view text, double& out) { return ReadNumber(text, true, out); }

bool StrToFloatStrict(std::string_view text, double& out) { return ReadNumber(text, false, out); }

bool TextToInteger(std::string_view text, int32_t& out) {
    double value = 0;
    if (!ReadNumber(text, true, value)) return false;
    value = RoundHalfEven(value);
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool TextToBoolean(std::string_view text, bool& out) {
    const std::string_view s = TrimBlanks(text);
    if (AsciiSameText(s, "True")) {
        out = true;
        return true;
    }
    if (AsciiSameText(s, "False")) {
        out = false;
        return true;
    }
    double value = 0;
    if (!ReadNumber(s, true, value)) return false;
    out = value != 0;
    return true;
}

bool TextToDateTime(std::string_view text, double& out) {
    const std::string_view s = TrimBlanks(text);
    size_t i = 0;
    int64_t day = 0;
    int32_t ms = 0;
    const bool iso = IsIsoDateAt(s);
    if (ReadDate(s, i, day)) {
        if (i < s.size()) {
            // One space, then the time; the ISO form takes hh:nn[:ss] only.
            if (s[i] != ' ') return false;
            ++i;
            if (!ReadTime(s, i, !iso, ms)) return false;
        }
    } else {
        i = 0;
        if (!ReadTime(s, i, true, ms)) return false;
    }
    if (i != s.size()) return false;
    out = CombineDateTime(day, ms);
    return true;
}

bool StrToDateOnly(std::string_view text, double& out) {
    const std::string_view s = TrimBlanks(text);
    size_t i = 0;
    int64_t day = 0;
    if (!ReadDate(s, i, day) || i != s.size()) return false;
    out = static_cast<double>(day);
    return true;
}

bool StrToIntStrict(std::string_view text, int32_t& out) {
    std::string_view s = TrimBlanksLeft(text);
    if (s.empty()) return false;
    size_t i = 0;
    if (s[0] == '$') {
        // Hexadecimal: a 32-bit pattern up to FFFFFFFF, wrapped to a signed value.
        ++i;
        if (i == s.size()) return false;
        uint64_t value = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int digit = 0;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else return false;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu) return false;
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        ++i;
    }
    if (i == s.size()) return false;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (!IsAsciiDigit(s[i])) return false;
        value = value * 10 + (s[i] - '0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(value);
    return true;
}

int32_t StrToInt(std::string_view text) {
    int32_t value = 0;
    if (!StrToIntStrict(text, value)) throw EConvertError(msg::NotValidInteger(std::string(text)));
    return value;
}

}  // namespace qz
