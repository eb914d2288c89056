/*
 * Turns option values into settings: it parses code pages, date formats and binary formats,
 * compares a set of options against the defaults, and reads a filter file under a size limit. Each
 * parse failure throws Exception with a message built in msg.
 */
#include "output/OutputOptions.h"

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

bool TOutputOptions::ChangesValues() const {
    // Copying the two text-neutral options into a default set means only a difference in the other
    // members breaks equality.
    TOutputOptions plain;
    plain.FilterFile = FilterFile;
    plain.Progress = Progress;
    return !(*this == plain);
}

// The two options that ChangesValues ignores are added back here.
bool TOutputOptions::AllDefault() const { return !ChangesValues() && !FilterFile && !Progress; }

namespace msg {

std::string UnknownCodePage(std::string_view value) { return "Unknown code page " + std::string(value) + "."; }

std::string UnknownDateFormat(std::string_view value) {
    return "Unknown date format \"" + std::string(value) + "\".";
}

std::string UnknownBinaryFormat(std::string_view value) {
    return "Unknown binary format \"" + std::string(value) + "\".";
}

std::string FilterFileTooLarge(const std::string& path) {
    // The limit is shifted by 20 to get MiB, so 64 << 20 prints as 64.
    return "The filter file \"" + path + "\" is larger than " + std::to_string(kFilterFileLimit >> 20) + " MiB.";
}

}  // namespace msg

int ParseCodePage(std::string_view value) {
    int number = 0;
    // An empty value is unknown, so it never names code page 0.
    bool known = !value.empty();
    for (char c : value) {
        if (c < '0' || c > '9') {
            known = false;
            break;
        }
        number = number * 10 + (c - '0');
        if (number > 99999) {  // past every code page number; stops the value from overflowing
            known = false;
            break;
        }
    }
    if (!known || FindCodePage(number) == nullptr) throw Exception(msg::UnknownCodePage(value));
    return number;
}

TDateFormat ParseDateFormat(std::string_view value) {
    if (AsciiUpperCase(value) == "ISO") return TDateFormat::Iso;
    throw Exception(msg::UnknownDateFormat(value));
}

TBinaryFormat ParseBinaryFormat(std::string_view value) {
    const std::string upper = AsciiUpperCase(value);
    if (upper == "HEX") return TBinaryFormat::Hex;
    if (upper == "BASE64") return TBinaryFormat::Base64;
    throw Exception(msg::UnknownBinaryFormat(value));
}

std::string ReadFilterFile(const std::string& path) {
    // Read to the end rather than by the file's size, so that a pipe serves as well.
    std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(path);
    std::string text;
    char block[65536];
    for (;;) {
        const int64_t n = stream->Read(block, sizeof block);
        if (n <= 0) break;
        // The size is checked before appending, so text never exceeds the limit.
        if (static_cast<int64_t>(text.size()) + n > kFilterFileLimit) throw Exception(msg::FilterFileTooLarge(path));
        text.append(block, static_cast<size_t>(n));
    }
    // Only one line end is stripped, and a CR is dropped only together with an LF: "a\r\n" gives
    // "a", and "a\n\n" gives "a\n".
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return text;
}

}  // namespace qz
