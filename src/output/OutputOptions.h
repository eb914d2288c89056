// The output options: code page, UTF-8, date format, exact numbers, the Null text, escaping,
// binary values as text, a filter read from a file, and progress. Each leaves the output exactly
// as it was while it is not given.
//
// Their rules are rows of the table of options (app/Options.cpp): /UTF8, /EXACTNUMBERS, /ESCAPE
// and /PROGRESS match only a whole argument (as /h does); /CODEPAGE=, /DATEFORMAT=, /NULL=,
// /BINARY= and /FILTERFILE= are prefix rules, tried in this order after the conversion's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/CodePages.h"

namespace qz {

enum class TDateFormat { Standard, Iso };
enum class TBinaryFormat { Bytes, Hex, Base64 };

struct TOutputOptions {
    int CodePage = kDefaultCodePage;           // /codepage=N: the code page of the table's 8-bit text
    bool Utf8 = false;                         // /utf8: names and texts written in UTF-8
    TDateFormat DateFormat = TDateFormat::Standard;  // /dateformat=iso
    bool ExactNumbers = false;                 // /exactnumbers
    std::optional<std::string> NullText;       // /null=TEXT: the text of a value without value
    bool Escape = false;                       // /escape
    TBinaryFormat Binary = TBinaryFormat::Bytes;  // /binary=hex|base64
    std::optional<std::string> FilterFile;     // /filterfile=PATH, when it is the latest filter option
    bool Progress = false;                     // /progress

    // True when every option is at its default: the output is the plain one.
    bool AllDefault() const;
    // True when some option changes how data values or names are written: any option away
    // from its default but /filterfile= and /progress, which leave the text as it is. Derived
    // from every member, so that an option added here counts without being listed.
    bool ChangesValues() const;

    bool operator==(const TOutputOptions&) const = default;
};

namespace msg {
// Unknown code page V.
std::string UnknownCodePage(std::string_view value);
// Unknown date format "V".
std::string UnknownDateFormat(std::string_view value);
// Unknown binary format "V".
std::string UnknownBinaryFormat(std::string_view value);
// The filter file "NAME" is larger than 64 MiB.
std::string FilterFileTooLarge(const std::string& path);
}  // namespace msg

// The largest filter file read (long lists of values that scripts write stay far below it).
inline constexpr int64_t kFilterFileLimit = int64_t{64} << 20;

// The value of /codepage=: decimal digits naming a code page the program has. Anything else
// throws Exception "Unknown code page V." with V as written.
int ParseCodePage(std::string_view value);
// The value of /dateformat=, compared with a-z upper-cased: ISO. Anything else throws
// Exception "Unknown date format "V".".
TDateFormat ParseDateFormat(std::string_view value);
// The value of /binary=, compared with a-z upper-cased: HEX or BASE64. Anything else throws
// Exception "Unknown binary format "V".".
TBinaryFormat ParseBinaryFormat(std::string_view value);


// The filter held in a file: its bytes, without one final LF or CR LF. A file that cannot be
// opened or read throws the platform's stream error; one that holds more than kFilterFileLimit
// bytes (a device or FIFO that gives more, too) throws "The filter file "NAME" is larger than
// 64 MiB.", having read no more than the limit and a block.
std::string ReadFilterFile(const std::string& path);

}  // namespace qz
