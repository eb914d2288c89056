// Windows-1252 text: UTF-16 conversion both ways, letters, upper-casing; ASCII case helpers.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace qz {
namespace {

// Builds a gtest parameter name by turning every byte that is not an ASCII letter or digit into an
// underscore, because generated test names may hold only those characters and underscores. The
// cast to unsigned char keeps high bytes from reaching isalnum as negative values.
std::string NameOf(const char* text) {
    std::string name = text;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

struct WideCase {
    const char* name;
    std::u16string wide;
    std::string ansi;
};

class WideToAnsiTable : public ::testing::TestWithParam<WideCase> {};

// Checks both the returning form and the appending form. The appending form starts from "x" to
// show that it keeps what the string already held and adds exactly the converted bytes after it.
TEST_P(WideToAnsiTable, MapsOrReplaces) {
    EXPECT_EQ(WideToAnsi(GetParam().wide), GetParam().ansi);
    std::string out = "x";
    AppendWideToAnsi(out, GetParam().wide);
    EXPECT_EQ(out, "x" + GetParam().ansi);
}

// Each row pairs UTF-16 input with the expected Windows-1252 bytes. A character the code page
// lacks becomes '?' with no look-alike substitute. A surrogate pair is one character, so
// "a\U0001F600b" gives the three bytes "a?b", while an unpaired or reversed surrogate gives one
// '?' per code unit. Rows with an embedded NUL or a lone surrogate pass an explicit length so the
// literal is not cut short.
const WideCase kWideCases[] = {
    {"Ascii", u"Hello, 1252!", "Hello, 1252!"},
    {"Empty", u"", ""},
    {"EmbeddedNul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    {"Latin1Letters", u"caf\u00E9 \u00FF\u00C0", "caf\xE9 \xFF\xC0"},
    {"NoBreakSpace", u"\u00A0", "\xA0"},
    {"Euro", u"\u20AC", "\x80"},
    {"QuotesAndDashes", u"\u201Cx\u201D \u2013 \u2014 \u2026", "\x93x\x94 \x96 \x97 \x85"},
    {"TradeMark", u"\u2122", "\x99"},
    {"CaronLetters", u"\u0160\u0161\u017D\u017E\u0178", "\x8A\x9A\x8E\x9E\x9F"},
    {"SmallFWithHook", u"\u0192", "\x83"},
    {"UndefinedBytesAsControls", u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
    {"OtherC1ControlsUnmappable", u"\u0080\u0085\u0099", "???"},
    {"LatinExtendedUnmappable", u"\u0100\u0141", "??"},
    {"NoBestFit", u"\u0101\u2200\u03B1", "???"},
    {"Cjk", u"\u4E2D\u6587", "??"},
    {"SurrogatePairIsOneChar", u"a\U0001F600b", "a?b"},
    {"TwoSurrogatePairs", u"\U0001F600\U00010000", "??"},
    {"LoneHighSurrogate", std::u16string(u"\xD800" u"a", 2), "?a"},
    {"LoneLowSurrogate", std::u16string(u"a\xDC00", 2), "a?"},
    {"HighSurrogateAtEnd", std::u16string(u"\xDBFF", 1), "?"},
    {"ReversedPair", std::u16string(u"\xDC00\xD800", 2), "??"},
};

INSTANTIATE_TEST_SUITE_P(Texts, WideToAnsiTable, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return NameOf(info.param.name); });

// All 256 bytes are converted at once. Each byte must become exactly one code unit and convert
// back to itself.
TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string wide = AnsiToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), all);
    // Distinct bytes give distinct characters.
    EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u);
}

TEST(CodePage, AnsiToWideOfHighBytes) {
    EXPECT_EQ(AnsiToWide("\x80\x8D\x9F\xA0\xFF"), u"\u20AC\u008D\u0178\u00A0\u00FF");
    EXPECT_EQ(AnsiToWide("\x82\x84\x8B\x9B"), u"\u201A\u201E\u2039\u203A");
}

TEST(CodePage, ExactlyTheDefinedCharactersMap) {
    // 128 ASCII codes, the 123 characters the code page defines above them, and the five
    // controls of its undefined bytes: every other code unit of the basic plane becomes '?'.
    int mapped = 0;
    // Walks the whole basic plane one code unit at a time, skipping D800–DFFF because a lone
    // surrogate is not a character.
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string one(1, static_cast<char16_t>(c));
        // A code unit counts as mapped when it converts to something other than "?". '?' itself is
        // counted because it maps to its own byte. The expected total, 128 + 123 + 5 = 256, equals
        // the byte count, matching the one-to-one round trip above.
        if (WideToAnsi(one) != "?" || c == '?') ++mapped;
    }
    EXPECT_EQ(mapped, 128 + 123 + 5);
}

// The expected letters are A–Z, a–z, the eleven listed high bytes and C0–FF. The three ranges skip
// D7 and F7, which are the multiplication and division signs.
TEST(Letters, ClassifiesEveryByte) {
    std::set<int> expected;
    for (int b = 'A'; b <= 'Z'; ++b) expected.insert(b);
    for (int b = 'a'; b <= 'z'; ++b) expected.insert(b);
    for (int b : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}) {
        expected.insert(b);
    }
    for (int b = 0xC0; b <= 0xD6; ++b) expected.insert(b);
    for (int b = 0xD8; b <= 0xF6; ++b) expected.insert(b);
    for (int b = 0xF8; b <= 0xFF; ++b) expected.insert(b);
    for (int b = 0; b < 256; ++b) {
        // Each byte is checked on its own, and the byte value is streamed into the message so a
        // failure names it.
        EXPECT_EQ(IsAnsiLetter(static_cast<char>(b)), expected.count(b) == 1) << "byte " << b;
    }
}

struct UpperCase {
    const char* name;
    unsigned char in;
    unsigned char out;
};

class AnsiUpper : public ::testing::TestWithParam<UpperCase> {};

TEST_P(AnsiUpper, UpperCasesOneByte) {
    // Both sides go through unsigned char so bytes from 0x80 up compare as 128–255, not as
    // negative chars.
    EXPECT_EQ(static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(GetParam().in))),
              GetParam().out);
}

// Lowercase ASCII letters move up by 0x20, and so do E0–FE except F7. Four bytes have capitals
// elsewhere in the code page: 9A→8A, 9C→8C, 9E→8E and FF→9F. Letters with no single-byte capital
// (DF, B5, 83, AA, BA) stay as they are.
const UpperCase kUpperCases[] = {
    {"SmallA", 'a', 'A'},
    {"SmallZ", 'z', 'Z'},
    {"CapitalUnchanged", 'Q', 'Q'},
    {"DigitUnchanged", '7', '7'},
    {"SCaron", 0x9A, 0x8A},
    {"Oe", 0x9C, 0x8C},
    {"ZCaron", 0x9E, 0x8E},
    {"YDiaeresis", 0xFF, 0x9F},
    {"AGrave", 0xE0, 0xC0},
    {"EAcute", 0xE9, 0xC9},
    {"Thorn", 0xFE, 0xDE},
    {"DivisionSignUnchanged", 0xF7, 0xF7},
    {"SharpSUnchanged", 0xDF, 0xDF},
    {"MicroUnchanged", 0xB5, 0xB5},
    {"FHookUnchanged", 0x83, 0x83},
    {"FeminineOrdinalUnchanged", 0xAA, 0xAA},
    {"MasculineOrdinalUnchanged", 0xBA, 0xBA},
    {"CapitalAGraveUnchanged", 0xC0, 0xC0},
    {"EuroUnchanged", 0x80, 0x80},
};

INSTANTIATE_TEST_SUITE_P(Bytes, AnsiUpper, ::testing::ValuesIn(kUpperCases),
                         [](const auto& info) { return NameOf(info.param.name); });

TEST(AnsiUpper, ChangesOnlyTheListedBytes) {
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        // Counts the bytes whose upper-case form differs from the byte. E0–FE is 31 bytes, which
        // is 30 once F7 is left out, so 26 + 4 + 30 = 60.
        if (static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(b))) != b) ++changed;
    }
    // a-z, four special pairs, E0-FE without F7.
    EXPECT_EQ(changed, 26 + 4 + 30);
    // The literal is split after "\xDF" so the hex escape does not swallow the following 'e'. The
    // string form applies the one-byte rule to each byte: DF stays, E9 becomes C9 and FF becomes
    // 9F.
    EXPECT_EQ(AnsiUpperCase("stra\xDF" "e \xE9t\xE9 \xFF"), "STRA\xDF" "E \xC9T\xC9 \x9F");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiUpperCase("abc XyZ 1_\xE9"), "ABC XYZ 1_\xE9");
    EXPECT_EQ(AsciiLowerCase("ABC xYz 1_\xC9"), "abc xyz 1_\xC9");
    EXPECT_TRUE(AsciiSameText("Field_1", "FIELD_1"));
    EXPECT_TRUE(AsciiSameText("", ""));
    // E9 and C9 are a case pair in the code page, but only ASCII letters are folded, so they
    // compare unequal.
    EXPECT_FALSE(AsciiSameText("\xE9", "\xC9"));
    EXPECT_FALSE(AsciiSameText("abc", "abcd"));
    // '[' (0x5B) and '{' (0x7B) differ by 0x20 just as case pairs do. They are not letters, so
    // they must not be folded together.
    EXPECT_FALSE(AsciiSameText("a[", "A{"));
}

TEST(Trim, RemovesCodesUpToSpace) {
    // The length 10 is given so the leading NUL is part of the view. NUL, space, tab, CR, LF and
    // 0x01 are all at most 32 and are cut from both ends.
    EXPECT_EQ(TrimControl(std::string_view("\0 \t abc \r\n\x01", 10)), "abc");
    EXPECT_EQ(TrimControlLeft("  a b  "), "a b  ");
    EXPECT_EQ(TrimControlRight("  a b  "), "  a b");
    EXPECT_EQ(TrimControl("   "), "");
    // A0 is above 32, so the no-break space is kept at both ends.
    EXPECT_EQ(TrimControl("\xA0x\xA0"), "\xA0x\xA0");
}

// The trimming reads eight bytes at a time; it must cut where a byte-by-byte scan cuts, at
// every length around the word size and for every byte value.
std::string_view TrimLeftByBytes(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
    return s.substr(i);
}
std::string_view TrimRightByBytes(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
    return s.substr(0, n);
}

// The same view: the same start in the text and the same length.
void ExpectSameCut(std::string_view got, std::string_view want, std::string_view text) {
    // Compares offsets from the start of the text, not contents, so a result with equal bytes
    // taken from the wrong place would still fail. The checks are ASSERTs so callers can stop
    // through HasFatalFailure.
    ASSERT_EQ(got.data() - text.data(), want.data() - text.data()) << "text of " << text.size() << " bytes";
    ASSERT_EQ(got.size(), want.size()) << "text of " << text.size() << " bytes";
}

void ExpectSameTrims(std::string_view text) {
    ExpectSameCut(TrimControlLeft(text), TrimLeftByBytes(text), text);
    ExpectSameCut(TrimControlRight(text), TrimRightByBytes(text), text);
    // A full trim must equal a left trim followed by a right trim.
    ExpectSameCut(TrimControl(text), TrimRightByBytes(TrimLeftByBytes(text)), text);
}

TEST(Trim, EveryByteAtEveryPlaceAmongControls) {
    std::string text;
    // Lengths 0 to 40 cover empty text, several eight-byte words and every tail length after them.
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (int b = 0; b < 256; ++b) {
                // Controls of every code around the one byte, which may be a control too.
                text.assign(length, '\0');
                // The filler (i * 7 + length) % 33 always gives codes 0–32, so every filler byte
                // is trimmable while the exact code varies with position and length.
                for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + length) % 33);
                // The one placed byte decides where the cuts fall whenever it is above 32.
                text[at] = static_cast<char>(b);
                ExpectSameTrims(text);
                // Stops at the first fatal failure rather than repeating it across millions of
                // combinations.
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(Trim, RandomTextsOfControlsAndOtherBytes) {
    // The fixed seed makes every run draw the same texts.
    std::mt19937_64 random(31);
    std::string text;
    for (int round = 0; round < 300000; ++round) {
        const size_t length = random() % 41;
        // Mostly controls, so that both ends have runs of them to cut.
        const unsigned controlShare = static_cast<unsigned>(random() % 101);
        text.resize(length);
        for (char& c : text) {
            // Controls are drawn from 0–32 and other bytes from 33–255 (33 plus 0–222), so the two
            // groups never overlap.
            c = random() % 100 < controlShare ? static_cast<char>(random() % 33)
                                              : static_cast<char>(33 + random() % 223);
        }
        ExpectSameTrims(text);
        if (HasFatalFailure()) return;
    }
}

// The short copy writes exactly the n bytes given, for every n it takes, and nothing beside them.
TEST(Text, ShortCopyWritesTheBytesAndNothingElse) {
    const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t n = 0; n <= 32; ++n) {
        std::string target(40, '.');
        // The copy lands four bytes into a 40-byte run of dots. The expected string is 4 dots, the
        // first n source bytes, then 36 − n dots, so any byte written before or after the n bytes
        // breaks the match.
        CopyShortText(target.data() + 4, source.data(), n);
        EXPECT_EQ(target, std::string(4, '.') + source.substr(0, n) + std::string(36 - n, '.')) << n;
    }
}

}  // namespace
}  // namespace qz
