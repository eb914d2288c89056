// The output options as the command line gives them: which arguments match, their values and
// their errors, and the filter read from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunProgram.h"
#include "app/Options.h"
#include "output/OutputOptions.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace qz {
namespace {

// Feeds each argument, with its ASCII upper-case form, to ApplyOutputOption in the given order on
// one options object, so a later argument overwrites an earlier one. The returned bool is ignored,
// so an argument that matches nothing leaves the options as they were.
TOutputOptions Apply(std::initializer_list<std::string> arguments) {
    TOutputOptions options;
    for (const std::string& a : arguments) ApplyOutputOption(a, AsciiUpperCase(a), options);
    return options;
}

// Returns ApplyOutputOption's bool for one argument on fresh options. An argument that matches but
// has a refused value throws instead of returning false, so the match cases only use values that
// are accepted.
bool Matches(const std::string& argument) {
    TOutputOptions options;
    return ApplyOutputOption(argument, AsciiUpperCase(argument), options);
}

// Gives the message of the Exception thrown while applying one argument. An argument that
// unexpectedly succeeds yields "<no error>", which fails the string comparison with a readable
// value instead of ending the test.
std::string ErrorOf(const std::string& argument) {
    try {
        Apply({argument});
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

TEST(OutputOptions, DefaultsChangeNothing) {
    const TOutputOptions options;
    EXPECT_TRUE(options.AllDefault());
    EXPECT_EQ(options.CodePage, 1252);
    EXPECT_FALSE(options.Utf8);
    EXPECT_EQ(options.DateFormat, TDateFormat::Standard);
    EXPECT_FALSE(options.ExactNumbers);
    EXPECT_FALSE(options.NullText.has_value());
    EXPECT_FALSE(options.Escape);
    EXPECT_EQ(options.Binary, TBinaryFormat::Bytes);
    EXPECT_FALSE(options.FilterFile.has_value());
    EXPECT_FALSE(options.Progress);
}

TEST(OutputOptions, FlagsMatchOnlyAWholeArgument) {
    struct Case {
        const char* argument;
        bool matches;
    };
    // The option name matches without regard to case, but only against the whole argument. A
    // trailing space, extra or missing letters, or a missing "=" means no match. Options that take
    // a value still match when that value is empty ("/null=", "/FilterFile=").
    const Case cases[] = {
        {"/utf8", true},          {"/UTF8", true},          {"/Utf8", true},        {"/utf8x", false},
        {"/utf-8", false},        {"utf8", false},          {"/exactnumbers", true}, {"/ExactNumbers", true},
        {"/exactnumber", false},  {"/escape", true},        {"/ESCAPE ", false},    {"/progress", true},
        {"/progress=1", false},   {"/codepage=437", true},  {"/codepage", false},   {"/null=", true},
        {"/NULL=x", true},        {"/nul=x", false},        {"/binary=hex", true},  {"/dateformat=iso", true},
        {"/filterfile=f", true},  {"/FilterFile=", true},   {"/filter=x", false},   {"/h", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Matches(c.argument), c.matches) << c.argument;
}

TEST(OutputOptions, EachOptionSetsItsSetting) {
    EXPECT_TRUE(Apply({"/utf8"}).Utf8);
    EXPECT_TRUE(Apply({"/EXACTNUMBERS"}).ExactNumbers);
    EXPECT_TRUE(Apply({"/escape"}).Escape);
    EXPECT_TRUE(Apply({"/Progress"}).Progress);
    EXPECT_EQ(Apply({"/codepage=866"}).CodePage, 866);
    EXPECT_EQ(Apply({"/CodePage=1250"}).CodePage, 1250);
    EXPECT_EQ(Apply({"/dateformat=iso"}).DateFormat, TDateFormat::Iso);
    EXPECT_EQ(Apply({"/DATEFORMAT=Iso"}).DateFormat, TDateFormat::Iso);
    EXPECT_EQ(Apply({"/binary=hex"}).Binary, TBinaryFormat::Hex);
    EXPECT_EQ(Apply({"/binary=Base64"}).Binary, TBinaryFormat::Base64);
    // Setting any single flag is enough to make AllDefault false.
    EXPECT_FALSE(Apply({"/utf8"}).AllDefault());
}

TEST(OutputOptions, WhichOptionsChangeTheValues) {
    struct Case {
        const char* argument;
        bool changesValues;
    };
    const Case cases[] = {
        {"/utf8", true},         {"/codepage=1251", true}, {"/codepage=1252", false}, {"/dateformat=iso", true},
        {"/exactnumbers", true}, {"/null=", true},         {"/escape", true},         {"/binary=hex", true},
        {"/progress", false},    {"/filterfile=f", false},
    };
    for (const auto& c : cases) {
        const TOutputOptions options = Apply({c.argument});
        EXPECT_EQ(options.ChangesValues(), c.changesValues) << c.argument;
        // AllDefault looks at the values, not at which options were given. "/codepage=1252" sets
        // the default again, so it stays all default and changes no values. "/progress" and
        // "/filterfile=" make AllDefault false, yet ChangesValues stays false.
        EXPECT_EQ(options.AllDefault(), std::string(c.argument) == "/codepage=1252") << c.argument;
    }
    EXPECT_FALSE(TOutputOptions().ChangesValues());
}

TEST(OutputOptions, NullTextIsTakenLiterally) {
    EXPECT_EQ(Apply({"/null=\\N"}).NullText, std::optional<std::string>("\\N"));
    EXPECT_EQ(Apply({"/NULL=NULL"}).NullText, std::optional<std::string>("NULL"));
    EXPECT_EQ(Apply({"/null=\\44"}).NullText, std::optional<std::string>("\\44"));
    EXPECT_EQ(Apply({"/null=<none> at all"}).NullText, std::optional<std::string>("<none> at all"));
    EXPECT_EQ(Apply({"/null="}).NullText, std::optional<std::string>(""));
}

TEST(OutputOptions, TheLastOfRepeatedOptionsWins) {
    const TOutputOptions options =
        Apply({"/codepage=437", "/codepage=1251", "/null=a", "/null=b", "/binary=hex", "/binary=base64"});
    EXPECT_EQ(options.CodePage, 1251);
    EXPECT_EQ(options.NullText, std::optional<std::string>("b"));
    EXPECT_EQ(options.Binary, TBinaryFormat::Base64);
    EXPECT_EQ(Apply({"/filterfile=a.txt", "/filterfile=B.txt"}).FilterFile, std::optional<std::string>("B.txt"));
}

TEST(OutputOptions, EveryCodePageReadsAndOthersFail) {
    for (int number : {437, 850, 852, 866, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        EXPECT_EQ(ParseCodePage(std::to_string(number)), number);
    }
    // Leading zeros are accepted: "0437" parses as 437.
    EXPECT_EQ(ParseCodePage("0437"), 437);
}

TEST(OutputOptions, ValuesThatAreNotListed) {
    struct Case {
        const char* argument;
        const char* message;
    };
    // Only the listed code pages parse. There is no trimming, no sign, and no number too large to
    // fit. The code page message leaves the value unquoted, while the date and binary messages
    // quote it. Upper-casing is ASCII only, so non-ASCII bytes in a value are never folded into
    // "ISO". "bytes" is refused even though Bytes is the default binary format.
    const Case cases[] = {
        {"/codepage=", "Unknown code page ."},
        {"/codepage=65001", "Unknown code page 65001."},
        {"/codepage=1259", "Unknown code page 1259."},
        {"/codepage=utf8", "Unknown code page utf8."},
        {"/codepage=+437", "Unknown code page +437."},
        {"/codepage= 437", "Unknown code page  437."},
        {"/codepage=437 ", "Unknown code page 437 ."},
        {"/codepage=\\437", "Unknown code page \\437."},
        {"/codepage=99999999999999999999", "Unknown code page 99999999999999999999."},
        {"/dateformat=", "Unknown date format \"\"."},
        {"/dateformat=ISO8601", "Unknown date format \"ISO8601\"."},
        {"/DateFormat=us", "Unknown date format \"us\"."},
        {"/dateformat=\xC4\xB1so", "Unknown date format \"\xC4\xB1so\"."},
        {"/binary=", "Unknown binary format \"\"."},
        {"/binary=Base64url", "Unknown binary format \"Base64url\"."},
        {"/binary=bytes", "Unknown binary format \"bytes\"."},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.argument), c.message) << c.argument;
}

TEST(OutputOptions, AmongTheConversionsOwnRules) {
    TConversionSettings settings;
    // ApplyOption handles conversion options and output options in one settings object.
    // "/delimiter=\44" is decoded to ",", while "/null=\N" stays literal.
    for (const char* a : {"/h", "/UTF8", "/where=A=1", "/filterfile=f.flt", "/delimiter=\\44", "/null=\\N"}) {
        ApplyOption(a, settings);
    }
    EXPECT_TRUE(settings.HeaderLine);
    EXPECT_TRUE(settings.Output.Utf8);
    EXPECT_EQ(settings.Delimiter, ",");
    EXPECT_EQ(settings.Output.NullText, std::optional<std::string>("\\N"));
    EXPECT_EQ(settings.Output.FilterFile, std::optional<std::string>("f.flt"));
    // A later /filter= or /where= wins over the file.
    ApplyOption("/filter=B=2", settings);
    // "/filter=" clears FilterFile, and "/filterfile=" given later sets it again. Whichever filter
    // option comes last decides where the filter comes from.
    EXPECT_FALSE(settings.Output.FilterFile.has_value());
    EXPECT_EQ(settings.FilterText, "B=2");
    ApplyOption("/filterfile=g.flt", settings);
    ApplyOption("/WHERE=C=3", settings);
    EXPECT_FALSE(settings.Output.FilterFile.has_value());
    EXPECT_EQ(settings.FilterText, "C=3");
    // An argument that matches no rule is still ignored.
    const TConversionSettings before = settings;
    ApplyOption("/utf", settings);
    ApplyOption("/codepages=437", settings);
    EXPECT_EQ(settings.Output.CodePage, before.Output.CodePage);
    EXPECT_EQ(settings.Output.Utf8, before.Output.Utf8);
    EXPECT_THROW(ApplyOption("/codepage=0", settings), Exception);
}

// CompleteSettings converts FilterText and FieldList only when Utf8 is set. Without it the typed
// bytes stay as they are. With it, each two-byte UTF-8 sequence becomes one byte of the target
// code page, and 1252 and 850 give different bytes.
TEST(OutputOptions, CompletedSettingsTakeTypedTextToTheTablesCodePage) {
    TConversionSettings settings;
    settings.FilterText = "CITY=M\xC3\xBCnchen";
    // The literal is split after "\x9F" because a following "e" would otherwise be read as another
    // hex digit of the same escape.
    settings.FieldList = "id;stra\xC3\x9F" "e;";
    TConversionSettings plain = settings;
    CompleteSettings(plain);
    EXPECT_EQ(plain.FilterText, "CITY=M\xC3\xBCnchen");
    EXPECT_EQ(plain.FieldList, "id;stra\xC3\x9F" "e;");

    TConversionSettings utf8 = settings;
    utf8.Output.Utf8 = true;
    CompleteSettings(utf8);
    EXPECT_EQ(utf8.FilterText, "CITY=M\xFCnchen");
    EXPECT_EQ(utf8.FieldList, "id;stra\xDF" "e;");

    TConversionSettings dos = settings;
    dos.Output.Utf8 = true;
    dos.Output.CodePage = 850;
    CompleteSettings(dos);
    EXPECT_EQ(dos.FilterText, "CITY=M\x81nchen");
    EXPECT_EQ(dos.FieldList, "id;stra\xE1" "e;");
}

// Each test gets a fresh temporary folder, removed afterwards. Write opens filter.txt in binary
// mode, so CR and NUL bytes reach the file unchanged. The temporary stream closes at the end of
// its statement, so the file is complete before the returned path is read.
class FilterFile : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::MakeTempFolder(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& bytes) {
        const std::string path = dir_ + "/filter.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

TEST_F(FilterFile, OneFinalLineEndIsRemoved) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string filter;
    };
    // At most one final "\n" or "\r\n" is removed. A lone final CR stays, and so do inner line
    // ends. NUL bytes survive, so the content is not handled as a C string.
    const Case cases[] = {
        {"no_line_end", "CITY=Paris", "CITY=Paris"},
        {"lf", "CITY=Paris\n", "CITY=Paris"},
        {"cr_lf", "CITY=Paris\r\n", "CITY=Paris"},
        {"only_one_of_two", "CITY=Paris\n\n", "CITY=Paris\n"},
        {"a_final_cr_stays", "CITY=Paris\r", "CITY=Paris\r"},
        {"inner_line_ends_stay", "(A=1)\nOR\r\n(B=2)\n", "(A=1)\nOR\r\n(B=2)"},
        {"empty_file", "", ""},
        {"only_a_line_end", "\r\n", ""},
        {"nul_bytes_kept", std::string("A=\0\n", 4), std::string("A=\0", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadFilterFile(Write(c.bytes)), c.filter) << c.name;
}

TEST_F(FilterFile, LongerThanOneArgumentMayBe) {
    // Starting from "(ID=0)" (6 bytes), each step appends a term numbered by the current size,
    // such as "OR(ID=6)". This continues past 300 KiB, so the file path must carry text longer
    // than one argument may be.
    std::string filter = "(ID=0)";
    while (filter.size() < 300 * 1024) filter += "OR(ID=" + std::to_string(filter.size()) + ")";
    EXPECT_EQ(ReadFilterFile(Write(filter + "\n")), filter);
}

TEST_F(FilterFile, CompletedSettingsReadIt) {
    TConversionSettings settings;
    settings.FilterText = "typed";
    settings.Output.FilterFile = Write("FROM=FILE\r\n");
    // The file's content replaces the typed FilterText, and its final CR LF is removed.
    CompleteSettings(settings);
    EXPECT_EQ(settings.FilterText, "FROM=FILE");
    // Read first, then converted: the file holds UTF-8 as typed text does.
    settings.Output.FilterFile = Write("CITY=M\xC3\xBCnchen\n");
    settings.Output.Utf8 = true;
    // The file is read first and then converted like typed text, so its UTF-8 bytes end up in the
    // 1252 code page.
    CompleteSettings(settings);
    EXPECT_EQ(settings.FilterText, "CITY=M\xFCnchen");
}

TEST_F(FilterFile, AFileThatCannotBeReadGivesTheOpenMessage) {
    // A missing file and a directory both raise EFOpenError. Its message quotes the path and
    // appends the system's error text.
    const std::string missing = dir_ + "/missing.txt";
    try {
        ReadFilterFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    try {
        ReadFilterFile(dir_);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir_ + "\". Is a directory");
    }
}

}  // namespace
}  // namespace qz
