/*
 * Splits a command-line text into arguments. ScanParameter walks the text from a cursor one
 * argument at a time. The counting and fetching functions rescan from the start on each call,
 * first skipping the program's own argument, and the process-level pair feed them the process's
 * command-line text.
 */
#include "app/CmdLineHelper.h"

#include "platform/CommandLine.h"
#include "platform/Text.h"

namespace qz {

namespace {

// Codes 1 to 32 are blanks; code 0 is not a blank, but AtEnd treats it as the end of the text.
bool IsBlank(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// A NUL byte ends the text just as its real end does.
bool AtEnd(std::string_view text, size_t pos) { return pos >= text.size() || text[pos] == '\0'; }

}  // namespace

bool ScanParameter(std::string_view text, size_t& cursor, std::string* buffer, size_t* length) {
    if (length) *length = 0;
    if (text.empty()) return false;
    while (!AtEnd(text, cursor) && IsBlank(text[cursor])) ++cursor;
    if (AtEnd(text, cursor)) return false;

    bool quoted = false;
    size_t count = 0;
    auto emit = [&](std::string_view piece) {
        if (buffer) buffer->append(piece);
        count += piece.size();
    };
    while (!AtEnd(text, cursor)) {
        const char c = text[cursor];
        // Three backslashes before a quote give one backslash and a literal quote. Two give one
        // backslash and leave the quote to toggle quoting on the next pass.
        if (c == '\\') {
            size_t run = 0;
            while (!AtEnd(text, cursor) && text[cursor] == '\\') {
                ++run;
                ++cursor;
            }
            if (!AtEnd(text, cursor) && text[cursor] == '"') {
                for (size_t k = 0; k < run / 2; ++k) emit("\\");
                if (run % 2 == 1) {
                    emit("\"");
                    ++cursor;
                }
            } else {
                for (size_t k = 0; k < run; ++k) emit("\\");
            }
        } else if (c == '"') {
            quoted = !quoted;
            ++cursor;
        } else if (IsBlank(c) && !quoted) {
            // An argument ends at the first blank outside quotes, and the cursor is left on that
            // blank.
            break;
        } else {
            // A lead byte of a multi-byte character brings its trail byte along.
            const size_t width = (IsLeadByte(c) && !AtEnd(text, cursor + 1)) ? 2 : 1;
            emit(text.substr(cursor, width));
            cursor += width;
        }
    }
    if (length) *length = count;
    return true;
}

int ParameterCountOf(std::string_view text) {
    size_t cursor = 0;
    // The first scan consumes the program's argument, so "prog a b" counts 2.
    ScanParameter(text, cursor, nullptr, nullptr);
    int n = 0;
    while (ScanParameter(text, cursor, nullptr, nullptr)) ++n;
    return n;
}

std::string ParameterAtOf(std::string_view text, int index) {
    size_t cursor = 0;
    ScanParameter(text, cursor, nullptr, nullptr);
    // Index 1 is the first argument after the program; an index past the last gives the empty
    // text.
    for (int i = 1; i < index; ++i) {
        if (!ScanParameter(text, cursor, nullptr, nullptr)) return {};
    }
    std::string result;
    if (!ScanParameter(text, cursor, &result, nullptr)) return {};
    return result;
}

int ParameterCount() { return ParameterCountOf(CommandLineText()); }

std::string ParameterAt(int index) {
    if (index <= 0) return ExecutablePath();
    return ParameterAtOf(CommandLineText(), index);
}

}  // namespace qz
