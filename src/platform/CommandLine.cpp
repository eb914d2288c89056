/*
 * Keeps the process's command line as one string in a function-local static. InitCommandLine
 * quotes each argv entry and joins them with spaces; SetCommandLineText replaces the text
 * outright, and CommandLineText returns a reference to whatever was stored last. ExecutablePath
 * resolves the /proc/self/exe link.
 */
#include "platform/CommandLine.h"

#include <unistd.h>

namespace qz {

namespace {

std::string& StoredCommandLine() {
    static std::string text;
    return text;
}

bool NeedsQuotes(std::string_view arg) {
    if (arg.empty()) return true;
    for (char c : arg) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Codes 1 to 32 and the double quote force quoting; a NUL byte does not.
        if ((u >= 1 && u <= 32) || c == '"') return true;
    }
    return false;
}

}  // namespace

std::string QuoteArgument(std::string_view arg) {
    if (!NeedsQuotes(arg)) return std::string(arg);
    std::string out;
    out.reserve(arg.size() + 2);
    out += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each backslash before a quote is doubled, and the quote itself escaped.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string BuildCommandLine(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ' ';
        text += QuoteArgument(args[i]);
    }
    return text;
}

void InitCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
    // Null argv entries become empty strings, which QuoteArgument then writes as "".
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    StoredCommandLine() = BuildCommandLine(args);
}

void SetCommandLineText(std::string text) { StoredCommandLine() = std::move(text); }

const std::string& CommandLineText() { return StoredCommandLine(); }

// readlink neither adds a NUL nor reports truncation, so a result that fills the buffer may be cut
// short; the buffer doubles and the read is tried again. An error gives an empty string.
std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace qz
