/*
 * Reads the command-line options into TConversionSettings through the table kRules, where each
 * rule gives an option's name, how it matches and a function that stores its value. ApplyOption
 * matches the upper-cased argument against the rules in table order and passes the value in its
 * original case. Rules that belong to one output format or to /alltables also record the first
 * argument of their kind. CompleteSettings is called once every option is read: it refuses those
 * recorded options where they do not apply, then reads the filter file and converts the filter and
 * field list from UTF-8 when /utf8 is set. ApplyOutputOption applies only the output options to a
 * TOutputOptions kept apart from the settings.
 */
#include "app/Options.h"

#include <cstdint>

#include "platform/Console.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace qz {

namespace {

// A value that begins with a backslash names a character by its code: the rest is read as an
// integer and its low 8 bits are the character (\9 tab, \44 comma, \0 none, \-1 code 255).
std::string ApplyCharacterCode(const std::string& value) {
    // Values without a leading backslash, including the empty value, are kept as given.
    if (value.empty() || value[0] != '\\') return value;
    const int32_t code = StrToInt(std::string_view(value).substr(1));
    // Codes are reduced to their low byte, so \256 gives code 0, as \0 does.
    return std::string(1, static_cast<char>(static_cast<uint32_t>(code) & 0xFF));
}

// One option: its name with a-z upper-cased, whether it is a prefix whose rest is the value
// (otherwise the whole argument must be the name), whether it is one of the output options
// (output/OutputOptions.h), and what it sets.
struct TOptionRule {
    // Compared with the upper-cased argument, so the name must be stored upper-cased.
    std::string_view name;
    bool prefix;
    // Only rules marked as output options are tried by ApplyOutputOption.
    bool output;
    // Receives the text after the name for prefix rules and an empty string for the others.
    void (*apply)(TConversionSettings& s, const std::string& value);
    bool shapesText = false;    // it shapes the delimited text only: refused with another format
    bool shapesScript = false;  // it shapes the database scripts only: refused with another format
    bool choosesTables = false; // it chooses tables of a folder: refused without /alltables
    bool shapesParquet = false; // it shapes a Parquet file only: refused with another format
};

TOutputFormat ParseFormat(const std::string& value) {
    // An unknown format name stops option reading with an exception naming the value.
    const TFormatRow* row = FindFormat(value);
    if (row == nullptr) throw Exception(msg::UnknownFormat(value));
    return row->format;
}

// /jobs=N and /threads=N: a whole number from 1 to kMostJobs.
constexpr int32_t kMostJobs = 1024;
int32_t ParseCount(std::string_view option, const std::string& value) {
    int32_t count = 0;
    // Anything that is not a whole number, or is outside 1 to kMostJobs, is refused; /jobs=0
    // throws.
    if (!StrToIntStrict(value, count) || count < 1 || count > kMostJobs) {
        throw Exception(msg::InvalidCount(option, value));
    }
    return count;
}

// /compression=: none, snappy or zstd, in any letter case.
parquet::TCompression ParseCompression(const std::string& value) {
    // Lower-cased so SNAPPY and Snappy both match.
    const std::string name = AsciiLowerCase(value);
    if (name == "none") return parquet::TCompression::None;
    if (name == "snappy") return parquet::TCompression::Snappy;
    if (name == "zstd") return parquet::TCompression::Zstd;
    throw Exception(msg::InvalidCompression(value));
}

// /rowgroup=N: a whole number of MiB from 1 to kMostRowGroupMiB.
int32_t ParseRowGroup(const std::string& value) {
    int32_t mib = 0;
    // The same strict number check as the counts, with its own upper limit.
    if (!StrToIntStrict(value, mib) || mib < 1 || mib > kMostRowGroupMiB) throw Exception(msg::InvalidRowGroup(value));
    return mib;
}

// The rules in the order they are tried; the first that matches applies.
constexpr TOptionRule kRules[] = {
    {"/H", false, false, [](TConversionSettings& s, const std::string&) { s.HeaderLine = true; }, true},
    {"/F", false, false, [](TConversionSettings& s, const std::string&) { s.TypeLine = true; }, true},
    {"/INFO", false, false, [](TConversionSettings& s, const std::string&) { s.Info = true; }},
    {"/DELIMITER=", true, false,
     [](TConversionSettings& s, const std::string& v) { s.Delimiter = ApplyCharacterCode(v); }, true},
    {"/QUALIFIER=", true, false,
     [](TConversionSettings& s, const std::string& v) { s.Qualifier = ApplyCharacterCode(v); }, true},
    {"/RECORDSEPARATOR=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         // Another value leaves the separator as it is. (assign, not "=": GCC 12 warns falsely
         // about the assignment of a literal in optimised builds.)
         const std::string value = AsciiUpperCase(v);
         // Only CR and LF change the separator; the comparison is made on the upper-cased value.
         if (value == "CR") s.RecordSeparator.assign(1, '\r');
         else if (value == "LF") s.RecordSeparator.assign(1, '\n');
     }, true},
    {"/FIELDS=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         // A non-empty list is lower-cased and ends in ';', so every name in it, the last
         // included, is followed by ';'. An empty value clears the list.
         s.FieldList = v.empty() ? std::string() : AsciiLowerCase(v) + ";";
         // The list is also kept exactly as typed.
         s.FieldListAsTyped = v;
     }},
    // The latest filter option wins.
    {"/FILTER=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         s.FilterText = v;
         // Forgetting any earlier /filterfile= path makes a later /filter= win; a later
         // /filterfile= wins in turn because CompleteSettings replaces FilterText from the file.
         s.Output.FilterFile.reset();
     }},
    {"/WHERE=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         s.FilterText = v;
         // /where= works exactly as /filter=.
         s.Output.FilterFile.reset();
     }},
    {"/STRICT", false, false, [](TConversionSettings& s, const std::string&) { s.Strict = true; }},
    {"/SUMMARY", false, false, [](TConversionSettings& s, const std::string&) { s.Summary = true; }},
    {"/UTF8", false, true, [](TConversionSettings& s, const std::string&) { s.Output.Utf8 = true; }, true},
    {"/EXACTNUMBERS", false, true, [](TConversionSettings& s, const std::string&) { s.Output.ExactNumbers = true; }, true},
    {"/ESCAPE", false, true, [](TConversionSettings& s, const std::string&) { s.Output.Escape = true; }, true},
    {"/PROGRESS", false, true, [](TConversionSettings& s, const std::string&) { s.Output.Progress = true; }},
    {"/CODEPAGE=", true, true,
     [](TConversionSettings& s, const std::string& v) { s.Output.CodePage = ParseCodePage(v); }},
    {"/DATEFORMAT=", true, true,
     [](TConversionSettings& s, const std::string& v) { s.Output.DateFormat = ParseDateFormat(v); }, true},
    {"/NULL=", true, true, [](TConversionSettings& s, const std::string& v) { s.Output.NullText = v; }, true},
    {"/BINARY=", true, true,
     [](TConversionSettings& s, const std::string& v) { s.Output.Binary = ParseBinaryFormat(v); }, true},
    // Only the path: the file is read once every option is read (CompleteSettings).
    {"/FILTERFILE=", true, true, [](TConversionSettings& s, const std::string& v) { s.Output.FilterFile = v; }},
    {"/PASSWORD=", true, false, [](TConversionSettings& s, const std::string& v) { s.Password = v; }},
    {"/IGNOREPASSWORD", false, false, [](TConversionSettings& s, const std::string&) { s.IgnorePassword = true; }},
    {"/FORMAT=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         s.Format = ParseFormat(v);
         s.FormatName = AsciiLowerCase(v);
     }},
    {"/TABLE=", true, false, [](TConversionSettings& s, const std::string& v) { s.TableName = v; }, false, true},
    {"/REPLACE", false, false, [](TConversionSettings& s, const std::string&) { s.Replace = true; }, false, true},
    {"/SCHEMA=", true, false, [](TConversionSettings& s, const std::string& v) { s.Schema = v; }, false, true},
    {"/NAMES=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         const std::string value = AsciiLowerCase(v);
         if (value != "lower" && value != "asis") throw Exception(msg::InvalidNames(v));
         s.LowerNames = value == "lower";
     }, false, true},
    // Scripts only, and /keys also with /info (the table's index tags).
    {"/KEYS", false, false,
     [](TConversionSettings& s, const std::string&) {
         s.Keys = TKeysChoice::Declared;
         // The spelling is kept for the message when /keys is refused.
         s.KeysOption = "/keys";
     }},
    {"/NOKEYS", false, false,
     [](TConversionSettings& s, const std::string&) {
         s.Keys = TKeysChoice::RowsOnly;
         // /nokeys is later refused by CompleteSettings in the same way as /keys, except that the
         // /info exception applies only to /keys.
         s.KeysOption = "/nokeys";
     }},
    {"/CISTRING=", true, false,
     [](TConversionSettings& s, const std::string& v) {
         const std::string value = AsciiLowerCase(v);
         if (value != "nocase" && value != "text") throw Exception(msg::InvalidCiString(v));
         s.CiStringAsText = value == "text";
     }, false, true},
    {"/ALLTABLES", false, false, [](TConversionSettings& s, const std::string&) { s.AllTables = true; }},
    {"/TABLES=", true, false, [](TConversionSettings& s, const std::string& v) { s.TablesList = v; }, false, false,
     true},
    {"/EXCLUDE=", true, false, [](TConversionSettings& s, const std::string& v) { s.ExcludeList = v; }, false, false,
     true},
    {"/JOBS=", true, false, [](TConversionSettings& s, const std::string& v) { s.Jobs = ParseCount("/jobs=", v); }},
    {"/THREADS=", true, false,
     [](TConversionSettings& s, const std::string& v) { s.Threads = ParseCount("/threads=", v); }},
    {"/COMPRESSION=", true, false,
     [](TConversionSettings& s, const std::string& v) { s.Compression = ParseCompression(v); }, false, false, false,
     true},
    {"/ROWGROUP=", true, false,
     [](TConversionSettings& s, const std::string& v) { s.RowGroupMiB = ParseRowGroup(v); }, false, false, false,
     true},
};

// Applies the first rule (of the output options only, when outputOnly) that matches.
bool ApplyRule(const std::string& argument, const std::string& upper, TConversionSettings& settings,
               bool outputOnly) {
    // Trying the rules in table order means the first matching entry decides which rule applies.
    for (const TOptionRule& rule : kRules) {
        if (outputOnly && !rule.output) continue;
        // The argument's own case is kept for the value: ASCII upper-casing keeps the length, so
        // the name's length also marks where the value starts in the original.
        const bool matches = rule.prefix ? upper.compare(0, rule.name.size(), rule.name) == 0 : upper == rule.name;
        if (!matches) continue;
        rule.apply(settings, rule.prefix ? argument.substr(rule.name.size()) : std::string());
        // Only the first argument of each restricted kind is recorded, and it is the one named if
        // CompleteSettings refuses it.
        if (rule.shapesText && settings.TextShapingOption.empty()) settings.TextShapingOption = argument;
        if (rule.shapesScript && settings.ScriptOption.empty()) settings.ScriptOption = argument;
        if (rule.choosesTables && settings.FolderOption.empty()) settings.FolderOption = argument;
        if (rule.shapesParquet && settings.ParquetOption.empty()) settings.ParquetOption = argument;
        return true;
    }
    return false;
}

}  // namespace

bool ApplyOption(const std::string& argument, TConversionSettings& settings) {
    // Matching is done on the upper-cased copy so option names are case-insensitive.
    return ApplyRule(argument, AsciiUpperCase(argument), settings, false);
}

bool ApplyOutputOption(const std::string& argument, const std::string& upper, TOutputOptions& options) {
    // Every output rule writes only into s.Output, so a default settings object can carry the
    // options through ApplyRule; what the rules record in its other fields is dropped with it.
    TConversionSettings settings;
    settings.Output = std::move(options);
    const bool applied = ApplyRule(argument, upper, settings, true);
    // The options are moved back whether or not a rule matched.
    options = std::move(settings.Output);
    return applied;
}

namespace msg {

std::string UnknownFormat(std::string_view value) { return "Unknown format \"" + std::string(value) + "\"."; }

std::string InvalidCount(std::string_view option, std::string_view value) {
    // Built from kMostJobs, so the message states the same limit ParseCount checks.
    return "The value of " + std::string(option) + " must be a whole number from 1 to " + std::to_string(kMostJobs) +
           ": \"" + std::string(value) + "\".";
}

std::string InvalidNames(std::string_view value) {
    return "The value of /names= must be lower or asis: \"" + std::string(value) + "\".";
}

std::string InvalidCiString(std::string_view value) {
    return "The value of /cistring= must be nocase or text: \"" + std::string(value) + "\".";
}

std::string OptionNeedsAllTables(std::string_view option) {
    return "The option \"" + std::string(option) + "\" applies only with /alltables.";
}

std::string InvalidCompression(std::string_view value) {
    return "The value of /compression= must be none, snappy or zstd: \"" + std::string(value) + "\".";
}

std::string InvalidRowGroup(std::string_view value) {
    return "The value of /rowgroup= must be a whole number of MiB from 1 to " + std::to_string(kMostRowGroupMiB) +
           ": \"" + std::string(value) + "\".";
}

std::string OptionNotForFormat(std::string_view option, std::string_view format) {
    return "The option \"" + std::string(option) + "\" does not apply to /format=" + std::string(format) + ".";
}

}  // namespace msg

void CompleteSettings(TConversionSettings& settings) {
    // Text-shaping options are refused for every format other than plain text. The format name is
    // non-empty here since another format can only have been set by /format=.
    if (settings.Format != TOutputFormat::Text && !settings.TextShapingOption.empty()) {
        throw Exception(msg::OptionNotForFormat(settings.TextShapingOption, settings.FormatName));
    }
    if (!IsScriptFormat(settings.Format) && !settings.ScriptOption.empty()) {
        // With no /format= option the name is empty and the message calls the format text.
        const std::string format = settings.FormatName.empty() ? "text" : settings.FormatName;
        throw Exception(msg::OptionNotForFormat(settings.ScriptOption, format));
    }
    // /keys is allowed without a script format only together with /info, where it shows the
    // table's index tags.
    if (!settings.KeysOption.empty() && !IsScriptFormat(settings.Format) &&
        !(settings.Info && settings.Keys == TKeysChoice::Declared)) {
        const std::string format = settings.FormatName.empty() ? "text" : settings.FormatName;
        throw Exception(msg::OptionNotForFormat(settings.KeysOption, format));
    }
    if (settings.Format != TOutputFormat::Parquet && !settings.ParquetOption.empty()) {
        const std::string format = settings.FormatName.empty() ? "text" : settings.FormatName;
        throw Exception(msg::OptionNotForFormat(settings.ParquetOption, format));
    }
    // SQLite scripts are refused a schema even though /schema= is a script option.
    if (settings.Format == TOutputFormat::Sqlite && !settings.Schema.empty()) {
        throw Exception(msg::OptionNotForFormat("/schema=" + settings.Schema, settings.FormatName));
    }
    // Folder options such as /tables= and /exclude= are refused unless /alltables is given.
    if (!settings.AllTables && !settings.FolderOption.empty()) {
        throw Exception(msg::OptionNeedsAllTables(settings.FolderOption));
    }
    TOutputOptions& output = settings.Output;
    // The filter file is read only now, after all options, so it replaces whatever filter text the
    // options left.
    if (output.FilterFile) settings.FilterText = ReadFilterFile(*output.FilterFile);
    // With /utf8, the filter and field list are given in UTF-8 and converted into the output code
    // page, so they match the table's text. The conversion follows the file read so the file's
    // contents are converted too.
    if (output.Utf8) {
        const CodePage& page = *FindCodePage(output.CodePage);
        std::string converted;
        AppendUtf8AsCodePage(converted, settings.FilterText, page);
        settings.FilterText = std::move(converted);
        // The moved-from string is cleared before it is reused for the field list.
        converted.clear();
        AppendUtf8AsCodePage(converted, settings.FieldList, page);
        settings.FieldList = std::move(converted);
    }
}

TOutputDescription OutputDescriptionOf(const TConversionSettings& settings) {
    TOutputDescription d;
    d.format = settings.Format;
    // Same mapping as TLineWriter's constructor: the marker value means no delimiter and no
    // qualifying.
    d.delimiter = settings.Delimiter == kNulMarker ? std::string() : settings.Delimiter;
    d.quoted = settings.Qualifier != kNulMarker;
    d.qualifier = settings.Qualifier;
    d.recordSeparator = settings.RecordSeparator;
    d.options = settings.Output;
    d.schema = settings.Schema;
    d.replace = settings.Replace;
    d.lowerNames = settings.LowerNames;
    d.keys = settings.TableKeys;
    d.inStream = settings.InStream;
    return d;
}

void PrintUsage() {
    // The usage text lists the plain text options.
    WriteConsoleLine("QUILLEX 2.6", true);
    WriteConsoleLine("convert Advantage tables into text files", true);
    WriteConsoleLine("", true);
    WriteConsoleLine(
        "QUILLEX.EXE <source.adt> <target.txt> [/h [/f]] [/delimiter=<separator>] "
        "[/qualifier=<char>] [/recordseparator=<crlf|cr|lf|>] [/fields=<field1;field2;...>] "
        "[where=<filter>]",
        true);
}

}  // namespace qz
