// The process's command line as one text, rebuilt once from argv, and the executable's path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Quotes one argument so that the command-line scanner gives it back unchanged: an argument
// that is empty or holds a blank (codes 1 to 32) or a double quote is enclosed in double
// quotes; inside, a double quote is written \" and a run of backslashes is doubled when a
// double quote or the closing quote follows it.
std::string QuoteArgument(std::string_view arg);
// argv[0] and every further argument quoted and joined by single spaces.
std::string BuildCommandLine(const std::vector<std::string>& args);

// Stores the process's command line; called once at start.
void InitCommandLine(int argc, char** argv);
void SetCommandLineText(std::string text);  // tests
const std::string& CommandLineText();
// Path of the running executable (/proc/self/exe).
std::string ExecutablePath();

}  // namespace qz
