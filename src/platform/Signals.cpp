#include "platform/Signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

namespace qz {

namespace {

// The first stop signal caught; a lock-free atomic, so the handler may set it.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pthread_t>::is_always_lock_free);

// The thread that writes into a pipe or device (TWaitingWrite), when one does.
std::atomic<bool> g_writing{false};
std::atomic<pthread_t> g_writer{};

extern "C" void NoteStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signal);
    // The writer may wait in its write for good: the signal is passed on to break it off. (The
    // writer looks at the note after it is registered and before it writes, so either it sees
    // the note or it is registered here.)
    if (g_writing.load() && !pthread_equal(g_writer.load(), pthread_self())) pthread_kill(g_writer.load(), signal);
    errno = saved;
}

void Catch(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting system call returns EINTR
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchStopSignals(bool brokenPipe) {
    Catch(SIGINT);
    Catch(SIGTERM);
    Catch(SIGHUP);
    if (brokenPipe) Catch(SIGPIPE);
}

int StopSignal() noexcept { return g_stopSignal.load(std::memory_order_relaxed); }

TWaitingWrite::TWaitingWrite() noexcept {
    g_writer.store(pthread_self());
    g_writing.store(true);
}

TWaitingWrite::~TWaitingWrite() { g_writing.store(false); }

}  // namespace qz
