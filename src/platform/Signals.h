// Signals that ask the run to stop: interrupt (Ctrl-C), terminate, hang-up and, where the run
// writes into files of its own, a broken pipe. Their handler only notes the signal; the record
// loops look at the note between records and end the run by an EInterrupted, which leaves the
// target on its last whole line as any error does. The exit status is then 128 plus the signal's
// number, as shells report a process that a signal ended.
#pragma once

#include "platform/Errors.h"

namespace qz {

namespace msg {
inline constexpr const char* kInterrupted = "The run was interrupted.";
}  // namespace msg

// The run was stopped by a signal: the message "The run was interrupted.", and the signal.
class EInterrupted : public Exception {
public:
    explicit EInterrupted(int signal) : Exception(msg::kInterrupted), signal_(signal) {}
    int Signal() const noexcept { return signal_; }

private:
    int signal_;
};

// Run once before any target is created. Interrupt, terminate and hang-up are noted from now on
// (one the parent process left ignored stays ignored, as it is for a job started in the
// background); with brokenPipe, the broken-pipe signal as well, under the same condition.
// System calls that wait (a write into a full pipe, an open of a FIFO) are not restarted after a
// signal, so that a signal ends the run even while it waits there.
void CatchStopSignals(bool brokenPipe);
// The first stop signal noted, 0 while there is none. Safe on any thread.
int StopSignal() noexcept;
// Raises EInterrupted when a stop signal has been noted.
inline void ThrowIfStopped() {
    if (const int signal = StopSignal(); signal != 0) throw EInterrupted(signal);
}

// Held by a thread while it writes into a pipe or device, where the write may wait for a reader
// that never reads: a stop signal that another thread of the process receives is passed on to
// this one, so that its write is broken off (EINTR) and the run ends. One thread at a time.
class TWaitingWrite {
public:
    TWaitingWrite() noexcept;
    ~TWaitingWrite();
    TWaitingWrite(const TWaitingWrite&) = delete;
    TWaitingWrite& operator=(const TWaitingWrite&) = delete;
};

}  // namespace qz
