// The text functions: each row names the call, the value or message it gives, and the
// argument positions it evaluated in order (a Failing() argument raises if evaluated).
#include <gtest/gtest.h>

#include "BuiltinTestArgs.h"

namespace qz::test {
namespace {

// Message expected when a value cannot convert to the type a function needs.
const std::string kConversion = "Invalid variant type conversion";
// Message expected when a function reads a position past the last argument; n is that position.
std::string OutOfBounds(int n) { return "List index out of bounds (" + std::to_string(n) + ")"; }

// Each row becomes one test named by its label through CaseName.
class TextBuiltins : public testing::TestWithParam<BuiltinCase> {};
// CheckCase checks the message or the value, then the positions read.
TEST_P(TextBuiltins, Call) { CheckCase(GetParam()); }

// SUBSTR reads count, index, then text (2, 1, 0), so a null or missing count fails before anything
// else is read, and a fourth argument is never evaluated. The index counts from 1; 0 or a negative
// index starts at the first character with the count unchanged ("abc", -3, 2 gives "ab"). A count
// past the end stops at the end, even at 2147483647, and an index past the end or a negative count
// gives empty text. Real positions round ties to even: 2.5 and 1.5 both become 2, so "abcdef"
// gives "bc".
INSTANTIATE_TEST_SUITE_P(Cutting, TextBuiltins, testing::Values(
    Gives("substr_middle", "SUBSTR", {S("abcdef"), I(2), I(3)}, S("bcd"), {2, 1, 0}),
    Gives("substr_index_zero_keeps_count", "SUBSTR", {S("abcdef"), I(0), I(2)}, S("ab"), {2, 1, 0}),
    Gives("substr_count_past_end", "SUBSTR", {S("abcdef"), I(5), I(10)}, S("ef"), {2, 1, 0}),
    Gives("substr_index_beyond_end", "SUBSTR", {S("abc"), I(4), I(1)}, S(""), {2, 1, 0}),
    Gives("substr_negative_count", "SUBSTR", {S("abc"), I(1), I(-1)}, S(""), {2, 1, 0}),
    Gives("substr_negative_index", "SUBSTR", {S("abc"), I(-3), I(2)}, S("ab"), {2, 1, 0}),
    Gives("substr_largest_index_and_count", "SUBSTR", {S("abc"), I(2147483647), I(2147483647)}, S(""), {2, 1, 0}),
    Gives("substr_largest_count", "SUBSTR", {S("abc"), I(2), I(2147483647)}, S("bc"), {2, 1, 0}),
    Gives("substr_number_text", "SUBSTR", {I(12345), I(2), I(2)}, S("23"), {2, 1, 0}),
    Gives("substr_real_positions_round_to_even", "SUBSTR", {S("abcdef"), R(2.5), R(1.5)}, S("bc"), {2, 1, 0}),
    Gives("substr_null_text", "SUBSTR", {Nul(), I(1), I(2)}, S(""), {2, 1, 0}),
    Gives("substring_synonym", "SUBSTRING", {S("abcdef"), I(3), I(2)}, S("cd"), {2, 1, 0}),
    Gives("copy_synonym", "COPY", {S("abcdef"), I(6), I(1)}, S("f"), {2, 1, 0}),
    Gives("substr_extra_argument_ignored", "SUBSTR", {S("abc"), I(1), I(1), Failing()}, S("a"), {2, 1, 0}),
    Fails("substr_null_count", "SUBSTR", {S("abc"), I(1), Nul()}, kConversion, {2}),
    Fails("substr_text_index", "SUBSTR", {S("abc"), S("x"), I(1)}, kConversion, {2, 1}),
    Fails("substr_missing_count", "SUBSTR", {S("abc"), I(1)}, OutOfBounds(2), {2})), CaseName);

// REPLACESTR reads position 3 (ignore case), 4 (replace all), then the new text, pattern and text.
// Each match is replaced once, scanning on after the inserted text, so "aaa" with "a" to "aa"
// gives "aaaaaa", and matches never overlap: "aaaa" with "aa" to "b" gives "bb". An empty pattern
// changes nothing; a null new text deletes each match. Ignoring case also matches the accented
// letters of the row below, and text outside a match keeps its case ("AbcABC" gives "A_cABC").
// With three or four arguments the call fails at the first missing flag.
INSTANTIATE_TEST_SUITE_P(Replacing, TextBuiltins, testing::Values(
    Gives("ignore_case_all", "REPLACESTR", {S("aXbXc"), S("x"), S("-"), I(1), I(1)}, S("a-b-c"), {3, 4, 2, 1, 0}),
    Gives("case_matters", "REPLACESTR", {S("aXbXc"), S("x"), S("-"), I(0), I(1)}, S("aXbXc"), {3, 4, 2, 1, 0}),
    Gives("first_only", "REPLACESTR", {S("aXbXc"), S("X"), S("-"), I(0), I(0)}, S("a-bXc"), {3, 4, 2, 1, 0}),
    Gives("replaced_text_not_searched_again", "REPLACESTR", {S("aaa"), S("a"), S("aa"), I(0), I(1)}, S("aaaaaa"),
          {3, 4, 2, 1, 0}),
    Gives("no_overlap", "REPLACESTR", {S("aaaa"), S("aa"), S("b"), Bool(false), Bool(true)}, S("bb"), {3, 4, 2, 1, 0}),
    Gives("longer_pattern", "REPLACESTR", {S("one two one"), S("one"), S("1"), I(0), I(1)}, S("1 two 1"),
          {3, 4, 2, 1, 0}),
    Gives("empty_pattern_leaves_text", "REPLACESTR", {S("abc"), S(""), S("-"), I(0), I(1)}, S("abc"), {3, 4, 2, 1, 0}),
    Gives("empty_text", "REPLACESTR", {S(""), S("a"), S("-"), I(0), I(1)}, S(""), {3, 4, 2, 1, 0}),
    Gives("null_new_pattern_deletes", "REPLACESTR", {S("a-b-c"), S("-"), Nul(), I(0), I(1)}, S("abc"), {3, 4, 2, 1, 0}),
    Gives("ignore_case_accented_letters", "REPLACESTR", {S("caf\xE9 CAF\xC9"), S("\xC9"), S("e"), I(1), I(1)},
          S("cafe CAFe"), {3, 4, 2, 1, 0}),
    Gives("ignore_case_keeps_original_rest", "REPLACESTR", {S("AbcABC"), S("b"), S("_"), I(1), I(0)}, S("A_cABC"),
          {3, 4, 2, 1, 0}),
    Fails("null_ignore_case", "REPLACESTR", {S("abc"), S("a"), S("b"), Nul(), I(1)}, kConversion, {3}),
    Fails("three_arguments", "REPLACESTR", {S("abc"), S("a"), S("b")}, OutOfBounds(3), {3}),
    Fails("four_arguments", "REPLACESTR", {S("abc"), S("a"), S("b"), I(1)}, OutOfBounds(4), {3, 4})), CaseName);

// PADL and PADR read position 2 only when the call has more than two arguments, then length and
// text. The result is cut or padded to exactly length characters, and both cut from the right end,
// keeping the start ("abcdef" to 3 is "abc"). Only the first character of the pad text is used;
// missing, empty or null pad text pads with spaces. Zero or a negative length gives empty text,
// null text gives only padding, and a number is padded as its text: 12 to 5 with "0" is "00012". A
// missing length fails at position 1 before the text is read.
INSTANTIATE_TEST_SUITE_P(Padding, TextBuiltins, testing::Values(
    Gives("padl_cuts_longer_text", "PADL", {S("abcdef"), I(3)}, S("abc"), {1, 0}),
    Gives("padl_with_char", "PADL", {S("ab"), I(5), S("*")}, S("***ab"), {2, 1, 0}),
    Gives("padr_with_char", "PADR", {S("ab"), I(5), S("*")}, S("ab***"), {2, 1, 0}),
    Gives("padr_zero_length", "PADR", {S("ab"), I(0)}, S(""), {1, 0}),
    Gives("padl_number_with_zeros", "PADL", {I(12), I(5), S("0")}, S("00012"), {2, 1, 0}),
    Gives("padr_cuts_longer_text", "PADR", {S("abc"), I(2)}, S("ab"), {1, 0}),
    Gives("padl_default_space", "PADL", {S("ab"), I(4)}, S("  ab"), {1, 0}),
    Gives("padl_empty_pad_text_pads_with_space", "PADL", {S("ab"), I(4), S("")}, S("  ab"), {2, 1, 0}),
    Gives("padr_null_pad_text_pads_with_space", "PADR", {S("ab"), I(4), Nul()}, S("ab  "), {2, 1, 0}),
    Gives("padl_first_char_of_pad_text", "PADL", {S("ab"), I(4), S("xyz")}, S("xxab"), {2, 1, 0}),
    Gives("padl_negative_length", "PADL", {S("ab"), I(-1)}, S(""), {1, 0}),
    Gives("padr_negative_length", "PADR", {S("ab"), I(-5), S("*")}, S(""), {2, 1, 0}),
    Gives("padl_null_text", "PADL", {Nul(), I(3)}, S("   "), {1, 0}),
    Gives("padl_extra_argument_ignored", "PADL", {S("a"), I(2), S("."), Failing()}, S(".a"), {2, 1, 0}),
    Fails("padl_missing_length", "PADL", {S("x")}, OutOfBounds(1), {1}),
    Fails("padr_missing_length", "PADR", {S("x")}, OutOfBounds(1), {1}),
    Fails("padl_null_length", "PADL", {S("x"), Nul()}, kConversion, {1})), CaseName);

// CHR keeps the low eight bits of its rounded code: 321 is 256 + 65, giving "A"; -1 gives byte
// 0xFF; 0 gives a one-character string holding a NUL; 66.5 rounds to even 66, "B". ORD gives the
// first byte as 0 to 255, and 0 for empty or null text; the integer 7 is read as the text "7", so
// 55. UPPER and LOWER change only ASCII letters and leave other bytes alone; a boolean lowers to
// "true". TRIM drops blanks and control bytes but keeps the byte 0xA0. Null reads as empty text,
// while a date too far out for text fails.
INSTANTIATE_TEST_SUITE_P(CharactersAndCase, TextBuiltins, testing::Values(
    Gives("chr_letter", "CHR", {I(65)}, S("A"), {0}),
    Gives("chr_low_eight_bits", "CHR", {I(321)}, S("A"), {0}),
    Gives("chr_minus_one", "CHR", {I(-1)}, S("\xFF"), {0}),
    Gives("chr_zero", "CHR", {I(0)}, S(std::string_view("\0", 1)), {0}),
    Gives("chr_real_rounds_to_even", "CHR", {R(66.5)}, S("B"), {0}),
    Fails("chr_null", "CHR", {Nul()}, kConversion, {0}),
    Fails("chr_no_argument", "CHR", {}, OutOfBounds(0), {0}),
    Gives("ord_first_char", "ORD", {S("Abc")}, I(65), {0}),
    Gives("ord_high_char", "ORD", {S("\xFF")}, I(255), {0}),
    Gives("ord_empty", "ORD", {S("")}, I(0), {0}),
    Gives("ord_null", "ORD", {Nul()}, I(0), {0}),
    Gives("ord_number", "ORD", {I(7)}, I(55), {0}),
    Gives("upper_ascii_only", "UPPER", {S("stra\xDF" "e \xE9t\xE9")}, S("STRA\xDF" "E \xE9T\xE9"), {0}),
    Gives("upper_second_argument_not_evaluated", "UPPER", {S("x"), Failing()}, S("X"), {0}),
    Gives("upper_null", "UPPER", {Nul()}, S(""), {0}),
    Gives("lower_ascii_only", "LOWER", {S("\xC0" "BC-Z")}, S("\xC0" "bc-z"), {0}),
    Gives("lower_boolean_text", "LOWER", {Bool(true)}, S("true"), {0}),
    Gives("trim_tabs", "TRIM", {S("\tab c\t")}, S("ab c"), {0}),
    Gives("trim_controls_only", "TRIM", {S(" \x01\x1F ")}, S(""), {0}),
    Gives("trim_keeps_high_chars", "TRIM", {S("\xA0x\xA0")}, S("\xA0x\xA0"), {0}),
    Gives("trimleft", "TRIMLEFT", {S(" \x01" "ab ")}, S("ab "), {0}),
    Gives("trimright", "TRIMRIGHT", {S(" ab\r\n")}, S(" ab"), {0}),
    Gives("trim_null", "TRIM", {Nul()}, S(""), {0}),
    Gives("trimleft_null", "TRIMLEFT", {Nul()}, S(""), {0}),
    Gives("trimright_null", "TRIMRIGHT", {Nul()}, S(""), {0}),
    Gives("lower_null", "LOWER", {Nul()}, S(""), {0}),
    Fails("upper_value_without_text", "UPPER", {Dt(1e9)}, kConversion, {0}),
    Fails("ord_no_argument", "ORD", {}, OutOfBounds(0), {0}),
    Fails("trimright_no_argument", "TRIMRIGHT", {}, OutOfBounds(0), {0})), CaseName);

// POS and ISCONTAIN take (substring, text) but read the text first (1, 0); POS gives the 1-based
// position of the first match or 0, case sensitive, and numbers are searched as text: 3 in 1234 is
// at 3. An empty substring is never found, and null text holds nothing. ISSTARTSWITH and
// ISENDSWITH read the prefix or suffix first (0, 1); an empty one matches, a null prefix acts as
// empty, and one longer than the text never matches.
INSTANTIATE_TEST_SUITE_P(Searching, TextBuiltins, testing::Values(
    Gives("pos_found", "POS", {S("b"), S("abcb")}, I(2), {1, 0}),
    Gives("pos_absent", "POS", {S("z"), S("abc")}, I(0), {1, 0}),
    Gives("pos_empty_substring", "POS", {S(""), S("abc")}, I(0), {1, 0}),
    Gives("pos_null_text", "POS", {S("a"), Nul()}, I(0), {1, 0}),
    Gives("pos_case_matters", "POS", {S("B"), S("abc")}, I(0), {1, 0}),
    Gives("pos_number_texts", "POS", {I(3), I(1234)}, I(3), {1, 0}),
    Fails("pos_missing_text", "POS", {S("a")}, OutOfBounds(1), {1}),
    Gives("iscontain_found", "ISCONTAIN", {S("b"), S("abc")}, Bool(true), {1, 0}),
    Gives("iscontain_reversed", "ISCONTAIN", {S("abc"), S("b")}, Bool(false), {1, 0}),
    Gives("iscontain_empty", "ISCONTAIN", {S(""), S("abc")}, Bool(false), {1, 0}),
    Gives("iscontain_null_text", "ISCONTAIN", {S("a"), Nul()}, Bool(false), {1, 0}),
    Fails("iscontain_missing_text", "ISCONTAIN", {S("a")}, OutOfBounds(1), {1}),
    Gives("isstartswith_true", "ISSTARTSWITH", {S("ab"), S("abc")}, Bool(true), {0, 1}),
    Gives("isstartswith_empty_prefix", "ISSTARTSWITH", {S(""), S("abc")}, Bool(true), {0, 1}),
    Gives("isstartswith_longer_prefix", "ISSTARTSWITH", {S("abcd"), S("abc")}, Bool(false), {0, 1}),
    Gives("isstartswith_case_matters", "ISSTARTSWITH", {S("A"), S("abc")}, Bool(false), {0, 1}),
    Gives("isstartswith_null_prefix", "ISSTARTSWITH", {Nul(), S("abc")}, Bool(true), {0, 1}),
    Fails("isstartswith_missing_text", "ISSTARTSWITH", {S("a")}, OutOfBounds(1), {0, 1}),
    Gives("isendswith_whole", "ISENDSWITH", {S("abc"), S("abc")}, Bool(true), {0, 1}),
    Gives("isendswith_last_char", "ISENDSWITH", {S("c"), S("abc")}, Bool(true), {0, 1}),
    Gives("isendswith_middle_char", "ISENDSWITH", {S("b"), S("abc")}, Bool(false), {0, 1}),
    Gives("isendswith_suffix", "ISENDSWITH", {S("lo"), S("hello")}, Bool(true), {0, 1}),
    Gives("isendswith_empty_suffix", "ISENDSWITH", {S(""), S("x")}, Bool(true), {0, 1}),
    Gives("isendswith_longer_suffix", "ISENDSWITH", {S("xabc"), S("abc")}, Bool(false), {0, 1}),
    Gives("isendswith_null_text", "ISENDSWITH", {S("c"), Nul()}, Bool(false), {0, 1}),
    Fails("isendswith_missing_text", "ISENDSWITH", {S("a")}, OutOfBounds(1), {0, 1})), CaseName);

// Per these rows ISNUMERIC trims blanks and tabs, then allows an optional leading sign, digits and
// at most one point, with no digit required: empty text, blanks and a lone "+" all pass, while an
// exponent, a comma, a second point or a trailing sign fail. Null passes as empty text and a real
// is tested through its text. ISALPHA needs at least one character, all of them letters; the high
// bytes of the accented row count as letters, and null is false like empty text.
INSTANTIATE_TEST_SUITE_P(Tests, TextBuiltins, testing::Values(
    Gives("isnumeric_empty", "ISNUMERIC", {S("")}, Bool(true), {0}),
    Gives("isnumeric_blanks", "ISNUMERIC", {S("  ")}, Bool(true), {0}),
    Gives("isnumeric_sign_alone", "ISNUMERIC", {S("+")}, Bool(true), {0}),
    Gives("isnumeric_negative_fraction", "ISNUMERIC", {S("-.5")}, Bool(true), {0}),
    Gives("isnumeric_trimmed_digits", "ISNUMERIC", {S(" \t12 ")}, Bool(true), {0}),
    Gives("isnumeric_exponent", "ISNUMERIC", {S("1e5")}, Bool(false), {0}),
    Gives("isnumeric_thousands", "ISNUMERIC", {S("1,000")}, Bool(false), {0}),
    Gives("isnumeric_two_points", "ISNUMERIC", {S("1.2.3")}, Bool(false), {0}),
    Gives("isnumeric_late_sign", "ISNUMERIC", {S("1-")}, Bool(false), {0}),
    Gives("isnumeric_null", "ISNUMERIC", {Nul()}, Bool(true), {0}),
    Gives("isnumeric_real", "ISNUMERIC", {R(-2.5)}, Bool(true), {0}),
    Gives("isalpha_empty", "ISALPHA", {S("")}, Bool(false), {0}),
    Gives("isalpha_digit", "ISALPHA", {S("ab1")}, Bool(false), {0}),
    Gives("isalpha_letters", "ISALPHA", {S("abXY")}, Bool(true), {0}),
    Gives("isalpha_accented", "ISALPHA", {S("\xE9t\xE9\x8A")}, Bool(true), {0}),
    Gives("isalpha_space", "ISALPHA", {S("a b")}, Bool(false), {0}),
    Fails("isnumeric_no_argument", "ISNUMERIC", {}, OutOfBounds(0), {0}),
    Gives("isalpha_null", "ISALPHA", {Nul()}, Bool(false), {0})), CaseName);

// LENGTH counts the text form (1234 has 4). VARTOSTR gives "" for null, "True" for a boolean and a
// date as date plus 12-hour time. INTTOSTR rounds ties to even (2.5 to "2", 3.5 to "4") and
// accepts numeric text. FLOATTOSTR prints at most 15 significant digits (1/3 gives fifteen 3s) and
// switches to exponent form for 0.000001. STRTOINT allows leading blanks, a sign and "$" hex ($1F
// is 31) but nothing after the digits, and stops at 2147483647. STRTOFLOAT allows blanks around
// and an exponent, but no comma or value past the double range. Null shows as '' in their
// messages.
INSTANTIATE_TEST_SUITE_P(Conversions, TextBuiltins, testing::Values(
    Gives("length_text", "LENGTH", {S("abc")}, I(3), {0}),
    Gives("length_null", "LENGTH", {Nul()}, I(0), {0}),
    Gives("length_integer", "LENGTH", {I(1234)}, I(4), {0}),
    Gives("vartostr_null", "VARTOSTR", {Nul()}, S(""), {0}),
    Gives("vartostr_integer", "VARTOSTR", {I(-5)}, S("-5"), {0}),
    Gives("vartostr_real", "VARTOSTR", {R(2.5)}, S("2.5"), {0}),
    Gives("vartostr_boolean", "VARTOSTR", {Bool(true)}, S("True"), {0}),
    Gives("vartostr_date", "VARTOSTR", {Dt(45291.5)}, S("12/31/2023 12:00:00 PM"), {0}),
    Fails("length_value_without_text", "LENGTH", {Dt(1e9)}, kConversion, {0}),
    Fails("vartostr_value_without_text", "VARTOSTR", {Dt(-1e9)}, kConversion, {0}),
    Gives("inttostr_tie_down", "INTTOSTR", {R(2.5)}, S("2"), {0}),
    Gives("inttostr_tie_up", "INTTOSTR", {R(3.5)}, S("4"), {0}),
    Gives("inttostr_negative", "INTTOSTR", {I(-7)}, S("-7"), {0}),
    Gives("inttostr_numeric_text", "INTTOSTR", {S("42")}, S("42"), {0}),
    Fails("inttostr_null", "INTTOSTR", {Nul()}, kConversion, {0}),
    Fails("inttostr_text", "INTTOSTR", {S("abc")}, kConversion, {0}),
    Gives("floattostr_whole", "FLOATTOSTR", {I(100)}, S("100"), {0}),
    Gives("floattostr_half", "FLOATTOSTR", {R(0.5)}, S("0.5"), {0}),
    Gives("floattostr_third", "FLOATTOSTR", {R(1.0 / 3.0)}, S("0.333333333333333"), {0}),
    Gives("floattostr_small", "FLOATTOSTR", {R(0.000001)}, S("1E-6"), {0}),
    Fails("floattostr_null", "FLOATTOSTR", {Nul()}, kConversion, {0}),
    Gives("strtoint_decimal", "STRTOINT", {S("  -12")}, I(-12), {0}),
    Gives("strtoint_hex", "STRTOINT", {S("$1F")}, I(31), {0}),
    Gives("strtoint_plus", "STRTOINT", {S("+7")}, I(7), {0}),
    Gives("strtoint_largest", "STRTOINT", {S("2147483647")}, I(2147483647), {0}),
    Fails("strtoint_trailing_letter", "STRTOINT", {S("12a")}, "'12a' is not a valid integer value", {0}),
    Fails("strtoint_trailing_blank", "STRTOINT", {S("12 ")}, "'12 ' is not a valid integer value", {0}),
    Fails("strtoint_beyond_range", "STRTOINT", {S("2147483648")}, "'2147483648' is not a valid integer value", {0}),
    Fails("strtoint_fraction", "STRTOINT", {S("1.5")}, "'1.5' is not a valid integer value", {0}),
    Fails("strtoint_null", "STRTOINT", {Nul()}, "'' is not a valid integer value", {0}),
    Gives("strtofloat_fraction", "STRTOFLOAT", {S("2.5")}, R(2.5), {0}),
    Gives("strtofloat_exponent", "STRTOFLOAT", {S(" -1e3 ")}, R(-1000), {0}),
    Gives("strtofloat_integer_value", "STRTOFLOAT", {I(4)}, R(4), {0}),
    Fails("strtofloat_thousands", "STRTOFLOAT", {S("1,234")}, "'1,234' is not a valid floating point value", {0}),
    Fails("strtofloat_letters", "STRTOFLOAT", {S("abc")}, "'abc' is not a valid floating point value", {0}),
    Fails("strtofloat_beyond_double", "STRTOFLOAT", {S("1e999")}, "'1e999' is not a valid floating point value",
          {0}),
    Fails("strtofloat_null", "STRTOFLOAT", {Nul()}, "'' is not a valid floating point value", {0})), CaseName);

// COALESCE evaluates left to right and returns the first argument that is not null, empty or empty
// text, reading nothing after it: number 0 and a single space qualify, and the winner keeps its
// type. When none qualifies the result is null, even if the last was empty text. A date too far
// out for a text form fails conversion at its position.
INSTANTIATE_TEST_SUITE_P(Coalesce, TextBuiltins, testing::Values(
    Gives("stops_at_number_zero", "COALESCE", {Nul(), S(""), R(0), Failing()}, R(0), {0, 1, 2}),
    Gives("first_qualifies", "COALESCE", {S("a"), Failing()}, S("a"), {0}),
    Gives("space_qualifies", "COALESCE", {Emp(), S(" ")}, S(" "), {0, 1}),
    Gives("integer_stays_integer", "COALESCE", {Nul(), I(5)}, I(5), {0, 1}),
    Gives("all_null", "COALESCE", {Nul(), Nul()}, Nul(), {0, 1}),
    Fails("value_without_text", "COALESCE", {Nul(), Dt(1e9), S("x")}, kConversion, {0, 1}),
    Gives("empty_and_empty_text", "COALESCE", {Emp(), S("")}, Nul(), {0, 1})), CaseName);

}  // namespace
}  // namespace qz::test
