/*
 * Checks how ApplyOption turns each argument into fields of TConversionSettings: option names
 * match only whole arguments and ignore letter case, values after "=" may be backslash character
 * codes, and options applied later change what earlier ones set.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

namespace qz {
namespace {

// Starts from default settings and applies the arguments in the order given, so a later option
// sees what an earlier one set.
TConversionSettings Apply(std::initializer_list<std::string> args) {
    TConversionSettings s;
    for (const auto& a : args) ApplyOption(a, s);
    return s;
}

TEST(Options, Defaults) {
    const TConversionSettings s;
    EXPECT_FALSE(s.HeaderLine);
    EXPECT_FALSE(s.TypeLine);
    EXPECT_EQ(s.Delimiter, "\t");
    // The default qualifier is one NUL character, not an empty string.
    EXPECT_EQ(s.Qualifier, std::string(1, '\0'));
    EXPECT_EQ(s.RecordSeparator, "\r\n");
    EXPECT_EQ(s.FieldList, "");
    EXPECT_EQ(s.FilterText, "");
}

TEST(Options, FlagsMatchOnlyWholeArguments) {
    EXPECT_TRUE(Apply({"/h"}).HeaderLine);
    EXPECT_TRUE(Apply({"/H"}).HeaderLine);
    EXPECT_FALSE(Apply({"/hx"}).HeaderLine);
    EXPECT_TRUE(Apply({"/f"}).TypeLine);
    // A trailing space means the argument no longer matches the flag whole.
    EXPECT_FALSE(Apply({"/f "}).TypeLine);
}

struct CodeCase {
    const char* argument;
    std::string delimiter;
};

TEST(Options, DelimiterAndCharacterCodes) {
    // A value starting with a backslash is a character code, kept to one byte: \300 gives 300 -
    // 256 = 44, which is ",", and \-1 gives 0xff. A "$" after the backslash makes the code hex
    // ($2C is 44). A backslash later in the value stays literal.
    const CodeCase cases[] = {
        {"/delimiter=;", ";"},
        {"/DELIMITER=Ab", "Ab"},
        {"/delimiter=", ""},
        {"/delimiter=\\44", ","},
        {"/delimiter=\\0", std::string(1, '\0')},
        {"/delimiter=\\9", "\t"},
        {"/delimiter=\\300", ","},
        {"/delimiter=\\-1", "\xff"},
        {"/delimiter=\\$2C", ","},
        {"/delimiter=\\+34", "\""},
        {"/delimiter=x\\44", "x\\44"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Apply({c.argument}).Delimiter, c.delimiter);
    }
}

TEST(Options, CharacterCodeThatIsNoIntegerFails) {
    // The text after the backslash must parse as an integer, and the message quotes it (empty for
    // a bare backslash).
    const std::pair<const char*, const char*> cases[] = {
        {"/delimiter=\\x", "'x' is not a valid integer value"},
        {"/qualifier=\\", "'' is not a valid integer value"},
        {"/qualifier=\\12a", "'12a' is not a valid integer value"},
    };
    for (const auto& [argument, message] : cases) {
        SCOPED_TRACE(argument);
        TConversionSettings s;
        try {
            ApplyOption(argument, s);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

// Qualifier keeps its value as given, two characters included.
TEST(Options, QualifierKeepsTwoCharacters) {
    EXPECT_EQ(Apply({"/qualifier=\\34"}).Qualifier, "\"");
    EXPECT_EQ(Apply({"/Qualifier=''"}).Qualifier, "''");
}

TEST(Options, RecordSeparator) {
    EXPECT_EQ(Apply({"/recordseparator=lf"}).RecordSeparator, "\n");
    EXPECT_EQ(Apply({"/recordseparator=Cr"}).RecordSeparator, "\r");
    EXPECT_EQ(Apply({"/recordseparator=crlf"}).RecordSeparator, "\r\n");
    EXPECT_EQ(Apply({"/recordseparator="}).RecordSeparator, "\r\n");
    // After cr, a later crlf leaves "\r" in place, while a later lf replaces it.
    EXPECT_EQ(Apply({"/recordseparator=cr", "/recordseparator=crlf"}).RecordSeparator, "\r");
    EXPECT_EQ(Apply({"/recordseparator=cr", "/recordseparator=lf"}).RecordSeparator, "\n");
}

TEST(Options, FieldListAndFilter) {
    // Field names are lowercased and each is ended with ";". An empty /fields= clears the list.
    EXPECT_EQ(Apply({"/fields=Name;City"}).FieldList, "name;city;");
    EXPECT_EQ(Apply({"/FIELDS=Name", "/fields="}).FieldList, "");
    EXPECT_EQ(Apply({"/where=Age>30"}).FilterText, "Age>30");
    EXPECT_EQ(Apply({"/filter=Age>30"}).FilterText, "Age>30");
    // /where and /filter set the same text, and the later one wins. Without the leading slash the
    // argument sets nothing.
    EXPECT_EQ(Apply({"/filter=A=1", "/WHERE=b=2"}).FilterText, "b=2");
    EXPECT_EQ(Apply({"/where=b=2", "/Filter=A=1"}).FilterText, "A=1");
    EXPECT_EQ(Apply({"where=x"}).FilterText, "");
}

}  // namespace
}  // namespace qz
