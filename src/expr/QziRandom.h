// The random generator behind RANDOM: one 32-bit state for the whole run of a table, 0 at start
// and never seeded from the clock, so the same filter picks the same records in every run.
// Each draw advances the state: state = state * 134775813 + 1 (mod 2^32). The state belongs to
// the thread that draws (a thread of its own per table, when several tables are converted side
// by side), so that a table's draws never depend on another's.
#pragma once

#include <cstdint>

namespace qz {

// An integer R with 0 <= R < range for a positive range (state * range / 2^32, rounded down),
// 0 for range 0, and minus the result for |range| when range is negative.
int32_t RandomInteger(int32_t range);
// A real R with 0 <= R < 1 (state / 2^32).
double RandomReal();

// Sets the state (0 is the state at program start); for tests that need a known sequence.
void ResetRandomState(uint32_t state = 0);
uint32_t RandomState();

// The state the calling thread draws from, and a thread that works on another's behalf (the
// deep-stack thread of a deeply nested expression) drawing from that one's state meanwhile
// (nullptr: its own again).
uint32_t* CurrentRandomState();
void DrawFromRandomState(uint32_t* state);

}  // namespace qz
