// The program's main body: reads the command line and runs one conversion.
#pragma once

namespace qz {

// Returns the exit status; errors escape as exceptions to the top-level report.
int QuillexMain();

}  // namespace qz
