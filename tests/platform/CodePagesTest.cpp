// The code page tables and the conversions between code pages, UTF-16 and UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Text.h"

namespace qz {
namespace {

// Throws rather than returning null, so an unknown number fails the test with its number instead
// of dereferencing null.
const CodePage& Page(int number) {
    const CodePage* page = FindCodePage(number);
    if (page == nullptr) throw std::runtime_error("no code page " + std::to_string(number));
    return *page;
}

std::string Utf8OfBytes(std::string_view bytes, int number) {
    std::string out;
    AppendCodePageAsUtf8(out, bytes, Page(number));
    return out;
}

// The same written into a buffer of the most room it may need.
std::string WrittenUtf8OfBytes(std::string_view bytes, int number) {
    // bytes.size() * kMostUtf8PerByte is the most room any input may need; the returned end
    // pointer marks how much was written, and the resize trims the rest.
    std::string out(bytes.size() * kMostUtf8PerByte, '\0');
    const char* end = WriteCodePageAsUtf8(out.data(), bytes, Page(number));
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

std::string CodePageOfWide(std::u16string_view text, int number) {
    std::string out;
    AppendWideAsCodePage(out, text, Page(number));
    return out;
}

std::string CodePageOfUtf8(std::string_view text, int number) {
    std::string out;
    AppendUtf8AsCodePage(out, text, Page(number));
    return out;
}

std::string Utf8OfWide(std::u16string_view text) {
    std::string out;
    AppendWideAsUtf8(out, text);
    return out;
}

// The list is compared in order, so the order KnownCodePages returns is fixed too.
TEST(CodePages, EveryRequiredCodePageIsKnownAndNoOther) {
    std::vector<int> numbers;
    for (const CodePage& page : KnownCodePages()) numbers.push_back(page.number);
    EXPECT_EQ(numbers, (std::vector<int>{437, 850, 852, 866, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257,
                                         1258}));
    // Each of these numbers must find nothing, including UTF-8-like and neighbouring numbers.
    for (int unknown : {0, 1, 65001, 1259, 1200, 28591}) EXPECT_EQ(FindCodePage(unknown), nullptr) << unknown;
}

struct ByteCase {
    const char* name;
    int codePage;
    std::string bytes;
    std::string utf8;
};

// Each case goes through both the appending and the buffer-writing path, which must agree.
TEST(CodePages, BytesAsUtf8) {
    const ByteCase cases[] = {
        {"437_e_acute", 437, "\x82", "\xC3\xA9"},
        {"437_full_block", 437, "\xDB", "\xE2\x96\x88"},
        {"850_dotless_i", 850, "\xD5", "\xC4\xB1"},
        {"852_a_ogonek", 852, "\xA5", "\xC4\x85"},
        {"866_cyrillic_A", 866, "\x80", "\xD0\x90"},
        {"866_cyrillic_Yo", 866, "\xF0", "\xD0\x81"},
        {"874_thai_ko_kai", 874, "\xA1", "\xE0\xB8\x81"},
        {"874_undefined_DB_is_U00DB", 874, "\xDB", "\xC3\x9B"},
        {"1250_S_caron", 1250, "\x8A", "\xC5\xA0"},
        {"1251_cyrillic_A", 1251, "\xC0", "\xD0\x90"},
        {"1252_euro", 1252, "\x80", "\xE2\x82\xAC"},
        {"1252_undefined_81_is_U0081", 1252, "\x81", "\xC2\x81"},
        {"1253_greek_Alpha", 1253, "\xC1", "\xCE\x91"},
        {"1253_undefined_AA_is_U00AA", 1253, "\xAA", "\xC2\xAA"},
        {"1254_G_breve", 1254, "\xD0", "\xC4\x9E"},
        {"1255_alef", 1255, "\xE0", "\xD7\x90"},
        {"1256_alef", 1256, "\xC7", "\xD8\xA7"},
        {"1257_A_ogonek", 1257, "\xC0", "\xC4\x84"},
        // A combining mark stays a character of its own: nothing is composed with the letter.
        {"1258_A_then_combining_hook", 1258, "A\xD2", "A\xCC\x89"},
        {"1258_A_breve", 1258, "\xC3", "\xC4\x82"},
        {"ascii_passes_as_is", 866, "plain text\t\r\n", "plain text\t\r\n"},
        {"nul_byte_kept", 1251, std::string("a\0b", 3), std::string("a\0b", 3)},
        {"long_ascii_then_letters", 1252, "0123456789abcdefghij\xE9\xE8" "0123456789\x80",
         "0123456789abcdefghij\xC3\xA9\xC3\xA8" "0123456789\xE2\x82\xAC"},
        {"letter_in_the_ninth_byte", 1252, "12345678\xFC" "9", "12345678\xC3\xBC" "9"},
        {"mixed_run", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2, world",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, world"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8OfBytes(c.bytes, c.codePage), c.utf8) << c.name;
        EXPECT_EQ(WrittenUtf8OfBytes(c.bytes, c.codePage), c.utf8) << c.name;
    }
}

// Written into a buffer, every byte of every code page gives what is appended to a string, at
// every place of a text of ASCII runs of every length around it.
TEST(CodePages, WrittenUtf8IsTheAppendedUtf8) {
    // Uses codepages::kCodePages directly, the same tables KnownCodePages hands out elsewhere.
    for (const CodePage& page : codepages::kCodePages) {
        for (int byte = 0; byte < 256; ++byte) {
            // The step of 1 + before / 4 gives runs of 0, 1, 2, 3, 4, 6, 8, 11 and 14 bytes; the
            // next step, from 14 to 18, passes 17 and ends the loop.
            for (size_t before = 0; before <= 17; before += 1 + before / 4) {
                // The byte under test and its complement 255 - byte sit on either side of ten
                // ASCII digits, so two high bytes often share one text, with ASCII runs of varying
                // length before and after.
                const std::string text = std::string(before, 'a') + static_cast<char>(byte) + "0123456789" +
                                         static_cast<char>(255 - byte) + std::string(before, 'z');
                std::string appended;
                AppendCodePageAsUtf8(appended, text, page);
                // ASSERT stops at the first mismatch instead of reporting thousands of repeats of
                // the same fault.
                ASSERT_EQ(WrittenUtf8OfBytes(text, page.number), appended) << page.number << " byte " << byte;
            }
        }
    }
}

// The published characters of bytes 80, 9F, A0, C8 and FF of each code page, written out
// (bytes a code page leaves undefined stand for the code point of the same value), so that the
// tables are checked against something other than themselves; tools/gen_codepages.py --check
// (run by CI) compares them whole with Python's codecs.
TEST(CodePages, KnownCharactersOfEveryCodePage) {
    const struct {
        int codePage;
        char16_t characters[5];
    } known[] = {
        {437, {0x00C7, 0x0192, 0x00E1, 0x255A, 0x00A0}},
        {850, {0x00C7, 0x0192, 0x00E1, 0x255A, 0x00A0}},
        {852, {0x00C7, 0x010D, 0x00E1, 0x255A, 0x00A0}},
        {866, {0x0410, 0x042F, 0x0430, 0x255A, 0x00A0}},
        {874, {0x20AC, 0x009F, 0x00A0, 0x0E28, 0x00FF}},
        {1250, {0x20AC, 0x017A, 0x00A0, 0x010C, 0x02D9}},
        {1251, {0x0402, 0x045F, 0x00A0, 0x0418, 0x044F}},
        {1252, {0x20AC, 0x0178, 0x00A0, 0x00C8, 0x00FF}},
        {1253, {0x20AC, 0x009F, 0x00A0, 0x0398, 0x00FF}},
        {1254, {0x20AC, 0x0178, 0x00A0, 0x00C8, 0x00FF}},
        {1255, {0x20AC, 0x009F, 0x00A0, 0x05B8, 0x00FF}},
        {1256, {0x20AC, 0x06BA, 0x00A0, 0x0628, 0x06D2}},
        {1257, {0x20AC, 0x009F, 0x00A0, 0x010C, 0x02D9}},
        {1258, {0x20AC, 0x0178, 0x00A0, 0x00C8, 0x00FF}},
    };
    // Indexes into each characters table; the five columns of known follow this order.
    const int bytes[] = {0x80, 0x9F, 0xA0, 0xC8, 0xFF};
    for (const auto& k : known) {
        for (size_t i = 0; i < std::size(bytes); ++i) {
            EXPECT_EQ(static_cast<int>(Page(k.codePage).characters[static_cast<size_t>(bytes[i])]),
                      static_cast<int>(k.characters[i]))
                << k.codePage << " byte " << std::hex << bytes[i];
        }
    }
    // Bytes 00..7F are ASCII in every code page.
    for (const CodePage& page : KnownCodePages()) {
        // Checked for every page, so no table may remap a byte below 128.
        for (int b = 0; b < 128; ++b) EXPECT_EQ(static_cast<int>(page.characters[static_cast<size_t>(b)]), b);
    }
}

// No byte is refused or lost: every byte of every code page comes back from its character,
// through UTF-16 and through UTF-8.
TEST(CodePages, EveryByteComesBackFromItsCharacter) {
    for (const CodePage& page : KnownCodePages()) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            // The character the table gives for byte b must lead back to b, both as a single
            // UTF-16 unit and after a UTF-8 round trip.
            const char16_t unit = page.characters[static_cast<size_t>(b)];
            EXPECT_EQ(CodePageOfWide(std::u16string(1, unit), page.number), byte) << page.number << " byte " << b;
            EXPECT_EQ(CodePageOfUtf8(Utf8OfBytes(byte, page.number), page.number), byte)
                << page.number << " byte " << b;
        }
    }
}

// The 1252 table must agree byte for byte with AnsiToWide, and for every UTF-16 unit, lone
// surrogates included, with AppendWideToAnsi.
TEST(CodePages, Windows1252AgreesWithTheProgramsOwnConversions) {
    const CodePage& page = Page(1252);
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(std::u16string(1, page.characters[static_cast<size_t>(b)]), AnsiToWide(byte)) << "byte " << b;
    }
    // The counter is 32-bit so that u <= 0xFFFF can become false; a 16-bit counter would wrap to 0
    // and loop forever.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const std::u16string unit(1, static_cast<char16_t>(u));
        std::string own;
        AppendWideToAnsi(own, unit);
        ASSERT_EQ(CodePageOfWide(unit, 1252), own) << "U+" << std::hex << u;
    }
}

struct WideCase {
    const char* name;
    int codePage;
    std::u16string text;
    std::string bytes;
};

// A character missing from the page becomes '?', a surrogate pair becomes one '?', and an unpaired
// surrogate at any place becomes its own '?'.
TEST(CodePages, WideTextInACodePage) {
    const WideCase cases[] = {
        {"cyrillic_in_1251", 1251, u"\u041F\u0440\u0438", "\xCF\xF0\xE8"},
        {"cyrillic_in_866", 866, u"\u041F\u0440\u0438", "\x8F\xE0\xA8"},
        {"greek_missing_from_1251", 1251, u"\u03A9x", "?x"},
        {"euro_in_1250", 1250, u"\u20AC", "\x80"},
        {"euro_missing_from_437", 437, u"\u20AC", "?"},
        {"pair_is_one_question_mark", 1252, u"a\U0001F600b", "a?b"},
        {"lone_high_surrogate", 1252, std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},
        {"lone_low_surrogate", 1252, std::u16string(1, char16_t(0xDC00)), "?"},
        {"high_surrogate_at_the_end", 1252, std::u16string(u"a") + char16_t(0xDBFF), "a?"},
        {"undefined_byte_value_comes_back", 874, u"\u00DB", "\xDB"},
        {"empty", 852, u"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageOfWide(c.text, c.codePage), c.bytes) << c.name;
}

struct Utf8Case {
    const char* name;
    int codePage;
    std::string utf8;
    std::string bytes;
};

// A well-formed sequence maps to its character or '?'. Each byte of a broken sequence, such as the
// two bytes of overlong C0 AF, is taken as the code point of its value.
TEST(CodePages, Utf8TextInACodePage) {
    const Utf8Case cases[] = {
        {"german_in_1252", 1252, "M\xC3\xBCnchen", "M\xFCnchen"},
        {"german_in_850", 850, "M\xC3\xBCnchen", "M\x81nchen"},
        {"czech_in_1250", 1250, "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", "\x8Elu\x9Dou\xE8k\xFD"},
        {"character_the_page_lacks", 1252, "\xE2\x84\xA6", "?"},
        {"four_byte_character", 1252, "a\xF0\x9F\x98\x80z", "a?z"},
        // A byte outside a well-formed sequence stands for the code point of its value: U+0080
        // is not in Windows-1252 (its byte 80 is the euro sign), U+0090 is (byte 90 is undefined).
        {"latin1_byte_passes", 1252, "M\xFCnchen", "M\xFCnchen"},
        {"stray_continuation_byte", 1250, "\xA9", "\xA9"},
        {"overlong_slash_is_two_bytes", 1252, "\xC0\xAF", "\xC0\xAF"},
        {"cut_short_sequence", 1252, "\xE2\x82", "\xE2?"},
        {"encoded_surrogate", 1252, "\xED\xA0\x80", "\xED\xA0?"},
        {"beyond_U10FFFF", 1252, "\xF4\x90\x80\x80", "\xF4\x90??"},
        {"ascii", 437, "CITY=Paris", "CITY=Paris"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageOfUtf8(c.utf8, c.codePage), c.bytes) << c.name;
}

// An unpaired surrogate becomes the replacement character EF BF BD. With two highs and then a low,
// only the first high is unpaired, and the second pairs with the low into four bytes.
TEST(CodePages, WideTextAsUtf8) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", u"abc", "abc"},
        {"two_byte", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"three_byte", u"\u20AC\u0E01", "\xE2\x82\xAC\xE0\xB8\x81"},
        {"pair_is_four_bytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest_code_point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone_high", std::u16string(u"a") + char16_t(0xD83D) + u"b", "a\xEF\xBF\xBD" "b"},
        {"lone_low", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"high_at_the_end", std::u16string(u"x") + char16_t(0xD800), "x\xEF\xBF\xBD"},
        {"two_highs_then_low", std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"nul_kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8OfWide(c.text), c.utf8) << c.name;
}

TEST(CodePages, ByteOfCodePoint) {
    const CodePage& page = Page(1251);
    EXPECT_EQ(CodePageByteOf(page, U'A'), 'A');
    // Agrees with the known table: byte FF of 1251 is U+044F.
    EXPECT_EQ(CodePageByteOf(page, U'\u044F'), '\xFF');
    EXPECT_EQ(CodePageByteOf(page, U'\u00A0'), '\xA0');
    // U+00E9 has no byte in 1251, so '?' comes back, as it does for a code point beyond 16 bits.
    EXPECT_EQ(CodePageByteOf(page, U'\u00E9'), '?');
    EXPECT_EQ(CodePageByteOf(page, U'\U0001F600'), '?');
}

}  // namespace
}  // namespace qz
