// The processor cores the process may use.
#pragma once

namespace qz {

// How many cores the process may run on (its affinity mask), at least 1.
int UsableCores();

}  // namespace qz
