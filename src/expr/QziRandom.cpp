#include "expr/QziRandom.h"

namespace qz {

namespace {

thread_local uint32_t tOwnState = 0;
thread_local uint32_t* tBorrowedState = nullptr;

uint32_t& State() { return tBorrowedState != nullptr ? *tBorrowedState : tOwnState; }

uint32_t NextState() {
    uint32_t& state = State();
    state = state * 134775813u + 1u;  // unsigned: wraps modulo 2^32
    return state;
}

}  // namespace

int32_t RandomInteger(int32_t range) {
    const uint32_t state = NextState();
    // The magnitude of any 32-bit range fits in 32 unsigned bits (2^31 for the least value);
    // the scaled draw is below that magnitude, so its negation fits as well.
    const uint64_t magnitude = range < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(range))
                                         : static_cast<uint64_t>(range);
    const int64_t drawn = static_cast<int64_t>((uint64_t{state} * magnitude) >> 32);
    return static_cast<int32_t>(range < 0 ? -drawn : drawn);
}

double RandomReal() { return static_cast<double>(NextState()) / 4294967296.0; }

void ResetRandomState(uint32_t state) { State() = state; }

uint32_t RandomState() { return State(); }

uint32_t* CurrentRandomState() { return &State(); }

void DrawFromRandomState(uint32_t* state) { tBorrowedState = state; }

}  // namespace qz
