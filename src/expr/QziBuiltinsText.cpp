// The text functions of the filter language: cutting, replacing, padding, case, trimming,
// searching, character codes, conversions between text and numbers, the text tests and
// COALESCE. Each reads its arguments in the order its row of the built-in table gives,
// converting each as soon as it is read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "expr/QziBuiltinRoutines.h"
#include "expr/QziUtils.h"
#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {

namespace {

// A count or position as an Integer; a text beyond the 32-bit range (only a concatenation of
// padded texts gets there) gives its exact 64-bit count.
Variant CountValue(size_t n) {
    if (n <= static_cast<size_t>(INT32_MAX)) return Variant::Integer(static_cast<int32_t>(n));
    return Variant::Int64(static_cast<int64_t>(n));
}

// Keeps only the part `kept` of `s` (a view into it), reusing the buffer of `s`.
Variant KeepPart(std::string&& s, std::string_view kept) {
    const size_t from = static_cast<size_t>(kept.data() - s.data());
    s.erase(from + kept.size());
    s.erase(0, from);
    return TextValue(std::move(s));
}

// POS and ISCONTAIN: the 1-based position of the text of argument 0 in the text of
// argument 1 (read first); 0 when absent or when either text is empty.
size_t PositionInArgs(TCallArgs& args) {
    std::string scratchS, scratchSub;
    const Variant source = args.Arg(1);
    const std::string_view s = ValueTextView(source, scratchS);
    const Variant subValue = args.Arg(0);
    const std::string_view sub = ValueTextView(subValue, scratchSub);
    if (sub.empty() || s.empty()) return 0;
    const size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

Variant Pad(TCallArgs& args, bool padOnLeft) {
    std::string scratch;
    char padChar = ' ';
    if (args.Count() > 2) {
        const Variant given = args.Arg(2);
        const std::string_view text = ValueTextView(given, scratch);
        if (!text.empty()) padChar = text[0];
    }
    const int32_t length = ToInteger(args.Arg(1));
    const Variant source = args.Arg(0);
    const std::string_view s = ValueTextView(source, scratch);
    return TextValue(padOnLeft ? PadLeft(s, length, padChar) : PadRight(s, length, padChar));
}

}  // namespace

Variant TextValue(std::string&& s) {
    Variant v;
    v.StringBuffer() = std::move(s);
    return v;
}

std::string ReplaceText(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                        bool replaceAll, bool ignoreCase) {
    // Upper-casing keeps every character in its place, so positions found in the upper-cased
    // copy are positions in S.
    std::string upperS, upperPattern;
    std::string_view search = s, pattern = oldPattern;
    if (ignoreCase) {
        upperS = AnsiUpperCase(s);
        upperPattern = AnsiUpperCase(oldPattern);
        search = upperS;
        pattern = upperPattern;
    }
    // Where the pattern occurs, from position `from` on (none once S is used up).
    const auto next = [&](size_t from) {
        return pattern.empty() || from >= s.size() ? std::string_view::npos : search.find(pattern, from);
    };
    // The occurrences are counted first, so that the result's length is known, and refused
    // when too long, before anything is allocated.
    uint64_t count = 0;
    for (size_t at = next(0); at != std::string_view::npos; at = next(at + pattern.size())) {
        ++count;
        if (!replaceAll) break;
    }
    if (count == 0) return std::string(s);
    const uint64_t length = uint64_t{s.size()} - count * pattern.size() + count * newPattern.size();
    CheckBuiltTextLength(length);
    std::string result;
    result.reserve(static_cast<size_t>(length));
    size_t rest = 0;  // start of the part of S not yet copied or replaced
    for (uint64_t done = 0; done < count; ++done) {
        const size_t at = next(rest);
        result.append(s.substr(rest, at - rest));
        result.append(newPattern);
        rest = at + pattern.size();
    }
    result.append(s.substr(rest));
    return result;
}

bool IsNumericText(std::string_view s) {
    const std::string_view t = TrimControl(s);
    const char decimal = Locale().decimalSeparator;
    bool seenDecimal = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') continue;
        if ((c == '+' || c == '-') && i == 0) continue;
        if (c == decimal && !seenDecimal) {
            seenDecimal = true;
            continue;
        }
        return false;
    }
    return true;
}

bool IsAlphaText(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!IsAnsiLetter(c)) return false;
    }
    return true;
}

// SUBSTR(S, Index, Count): Count characters from character Index. An Index below 1 counts as
// 1 without shortening Count; an Index past the end or a negative Count gives the empty text.
Variant BiSubstr(TCallArgs& args) {
    const int64_t count = ToInteger(args.Arg(2));
    int64_t index = ToInteger(args.Arg(1));
    std::string s = ValueText(args.Arg(0));
    if (index < 1) index = 1;
    const int64_t length = static_cast<int64_t>(s.size());
    if (s.empty() || index > length || count < 0) return TextValue(std::string());
    const int64_t end = std::min(length, index - 1 + count);
    s.erase(static_cast<size_t>(end));
    s.erase(0, static_cast<size_t>(index - 1));
    return TextValue(std::move(s));
}

// REPLACESTR(S, OldPattern, NewPattern, IgnoreCase, ReplaceAll)
Variant BiReplaceStr(TCallArgs& args) {
    const bool ignoreCase = ToBoolean(args.Arg(3));
    const bool replaceAll = ToBoolean(args.Arg(4));
    std::string scratchNew, scratchOld, scratchS;
    const Variant newValue = args.Arg(2);
    const std::string_view newPattern = ValueTextView(newValue, scratchNew);
    const Variant oldValue = args.Arg(1);
    const std::string_view oldPattern = ValueTextView(oldValue, scratchOld);
    const Variant source = args.Arg(0);
    const std::string_view s = ValueTextView(source, scratchS);
    return TextValue(ReplaceText(s, oldPattern, newPattern, replaceAll, ignoreCase));
}

// PADL(S, Length [, PadChar]) and PADR: an empty PadChar text pads with the space.
Variant BiPadL(TCallArgs& args) { return Pad(args, true); }
Variant BiPadR(TCallArgs& args) { return Pad(args, false); }

// CHR(Code): the character of the low 8 bits of Code.
Variant BiChr(TCallArgs& args) {
    const int32_t code = ToInteger(args.Arg(0));
    return TextValue(std::string(1, static_cast<char>(static_cast<uint32_t>(code) & 0xFFu)));
}

Variant BiUpper(TCallArgs& args) {
    std::string s = ValueText(args.Arg(0));
    for (char& c : s) c = AsciiUpper(c);
    return TextValue(std::move(s));
}

Variant BiLower(TCallArgs& args) {
    std::string s = ValueText(args.Arg(0));
    for (char& c : s) c = AsciiLower(c);
    return TextValue(std::move(s));
}

Variant BiTrim(TCallArgs& args) {
    std::string s = ValueText(args.Arg(0));
    const std::string_view kept = TrimControl(s);
    return KeepPart(std::move(s), kept);
}

Variant BiTrimLeft(TCallArgs& args) {
    std::string s = ValueText(args.Arg(0));
    const std::string_view kept = TrimControlLeft(s);
    return KeepPart(std::move(s), kept);
}

Variant BiTrimRight(TCallArgs& args) {
    std::string s = ValueText(args.Arg(0));
    const std::string_view kept = TrimControlRight(s);
    return KeepPart(std::move(s), kept);
}

// POS(SubStr, S): S is read first.
Variant BiPos(TCallArgs& args) { return CountValue(PositionInArgs(args)); }

Variant BiStrToFloat(TCallArgs& args) {
    const std::string s = ValueText(args.Arg(0));
    double x = 0;
    if (!StrToFloatStrict(s, x) || !std::isfinite(x)) throw EConvertError(msg::NotValidFloat(s));
    return Variant::Double(x);
}

Variant BiVarToStr(TCallArgs& args) { return TextValue(ValueText(args.Arg(0))); }

// COALESCE(V1, V2, ...): the first argument that is neither Null nor Empty and has a text;
// the arguments after it are not evaluated.
Variant BiCoalesce(TCallArgs& args) {
    for (int i = 0; i < args.Count(); ++i) {
        Variant v = args.Arg(i);
        std::string scratch;
        if (!v.IsNull() && !v.IsEmpty() && !ValueTextView(v, scratch).empty()) return v;
    }
    return Variant::Null();
}

Variant BiStrToInt(TCallArgs& args) { return Variant::Integer(StrToInt(ValueText(args.Arg(0)))); }

Variant BiLength(TCallArgs& args) {
    const Variant v = args.Arg(0);
    std::string scratch;
    return CountValue(ValueTextView(v, scratch).size());
}

// ORD(S): the code of the first character; 0 for the empty text.
Variant BiOrd(TCallArgs& args) {
    const Variant v = args.Arg(0);
    std::string scratch;
    const std::string_view s = ValueTextView(v, scratch);
    return Variant::Integer(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

Variant BiIntToStr(TCallArgs& args) { return TextValue(std::to_string(ToInteger(args.Arg(0)))); }

Variant BiFloatToStr(TCallArgs& args) { return TextValue(FloatToText(ToReal(args.Arg(0)), 15)); }

Variant BiIsNumeric(TCallArgs& args) {
    const Variant v = args.Arg(0);
    std::string scratch;
    return Variant::Boolean(IsNumericText(ValueTextView(v, scratch)));
}

Variant BiIsAlpha(TCallArgs& args) {
    const Variant v = args.Arg(0);
    std::string scratch;
    return Variant::Boolean(IsAlphaText(ValueTextView(v, scratch)));
}

// ISCONTAIN(SubStr, S): S is read first.
Variant BiIsContain(TCallArgs& args) { return Variant::Boolean(PositionInArgs(args) > 0); }

// ISSTARTSWITH(Prefix, S)
Variant BiIsStartsWith(TCallArgs& args) {
    std::string scratchPrefix, scratchS;
    const Variant prefixValue = args.Arg(0);
    const std::string_view prefix = ValueTextView(prefixValue, scratchPrefix);
    const Variant source = args.Arg(1);
    return Variant::Boolean(ValueTextView(source, scratchS).starts_with(prefix));
}

// ISENDSWITH(Suffix, S)
Variant BiIsEndsWith(TCallArgs& args) {
    std::string scratchSuffix, scratchS;
    const Variant suffixValue = args.Arg(0);
    const std::string_view suffix = ValueTextView(suffixValue, scratchSuffix);
    const Variant source = args.Arg(1);
    return Variant::Boolean(ValueTextView(source, scratchS).ends_with(suffix));
}

}  // namespace qz
