#include "app/Options.h"

#include <cstdint>

#include "platform/Console.h"
#include "platform/Convert.h"
#include "platform/Text.h"

namespace qz {

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A value that begins with a backslash names a character by its code: the rest is read as an
// integer and its low 8 bits are the character (\9 tab, \44 comma, \0 none, \-1 code 255).
std::string ApplyCharacterCode(const std::string& value) {
    if (value.empty() || value[0] != '\\') return value;
    const int32_t code = StrToInt(std::string_view(value).substr(1));
    return std::string(1, static_cast<char>(static_cast<uint32_t>(code) & 0xFF));
}

}  // namespace

bool ApplyOption(const std::string& argument, TConversionSettings& settings) {
    const std::string upper = AsciiUpperCase(argument);
    auto valueAfter = [&](std::string_view prefix) { return argument.substr(prefix.size()); };

    if (upper == "/H") {
        settings.HeaderLine = true;
    } else if (upper == "/F") {
        settings.TypeLine = true;
    } else if (upper == "/INFO") {
        settings.Info = true;
    } else if (StartsWith(upper, "/DELIMITER=")) {
        settings.Delimiter = ApplyCharacterCode(valueAfter("/DELIMITER="));
    } else if (StartsWith(upper, "/QUALIFIER=")) {
        settings.Qualifier = ApplyCharacterCode(valueAfter("/QUALIFIER="));
    } else if (StartsWith(upper, "/RECORDSEPARATOR=")) {
        const std::string value = AsciiUpperCase(valueAfter("/RECORDSEPARATOR="));
        if (value == "CR") settings.RecordSeparator = "\r";
        else if (value == "LF") settings.RecordSeparator = "\n";
    } else if (StartsWith(upper, "/FIELDS=")) {
        const std::string value = valueAfter("/FIELDS=");
        settings.FieldList = value.empty() ? std::string() : AsciiLowerCase(value) + ";";
        settings.FieldListAsTyped = value;
    } else if (StartsWith(upper, "/FILTER=")) {
        settings.FilterText = valueAfter("/FILTER=");
        settings.Output.FilterFile.reset();
    } else if (StartsWith(upper, "/WHERE=")) {
        settings.FilterText = valueAfter("/WHERE=");
        settings.Output.FilterFile.reset();
    } else if (upper == "/STRICT") {
        settings.Strict = true;
    } else if (upper == "/SUMMARY") {
        settings.Summary = true;
    } else {
        return ApplyOutputOption(argument, upper, settings.Output);
    }
    return true;
}

void CompleteSettings(TConversionSettings& settings) {
    TOutputOptions& output = settings.Output;
    if (output.FilterFile) settings.FilterText = ReadFilterFile(*output.FilterFile);
    if (output.Utf8) {
        const CodePage& page = *FindCodePage(output.CodePage);
        std::string converted;
        AppendUtf8AsCodePage(converted, settings.FilterText, page);
        settings.FilterText = std::move(converted);
        converted.clear();
        AppendUtf8AsCodePage(converted, settings.FieldList, page);
        settings.FieldList = std::move(converted);
    }
}

void PrintUsage() {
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
