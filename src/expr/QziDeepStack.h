// Stack room for evaluating deep expression trees.
//
// Evaluating a tree recurses once per level, and a tree may be 10,000 levels deep (a chain of
// thousands of ORs, say), more than an ordinary thread stack holds, certainly under the
// address sanitizer. Every thread therefore takes only a bounded number of levels on its own
// stack. When they are used up, the rest of the evaluation runs on a thread with a large
// stack (a few hundred MiB reserved; only what is used is committed) while the calling thread
// waits; errors come back to the caller unchanged. One such thread is kept for reuse, so a
// deep filter evaluated for every record does not start a thread per record; a nested or
// concurrent request gets a thread of its own.
//
// Whatever runs during an evaluation (the owner's name handler too) may therefore run on that
// thread; the calling thread is blocked meanwhile, so the handler sees the caller's data as
// it left it.
#pragma once

#include <memory>
#include <type_traits>

namespace qz {

// Levels that a thread may take on its own stack: an ordinary thread, and the deep-stack one.
inline constexpr int kCallerStackLevels = 256;
inline constexpr int kDeepStackLevels = 16384;

// One level of recursion taken on the current thread, given back when the guard ends. When
// the thread has no level left, Taken() is false and the work must go to RunOnDeepStack.
class TStackLevel {
public:
    TStackLevel() noexcept : TStackLevel(1) {}
    // count levels at once (count 1 or more), for a recursion that knows its depth beforehand:
    // taken all together or not at all.
    explicit TStackLevel(int count) noexcept;
    ~TStackLevel();
    TStackLevel(const TStackLevel&) = delete;
    TStackLevel& operator=(const TStackLevel&) = delete;
    bool Taken() const { return taken_ != 0; }

private:
    int taken_;  // the levels taken: 0 or the count asked for
};

// Runs work(context) on a deep-stack thread, with kDeepStackLevels levels to take, and waits
// for it. An exception that work raises is raised again here.
void RunOnDeepStack(void (*work)(void*), void* context);

template <class F>
void RunOnDeepStack(F&& work) {
    using Work = std::remove_reference_t<F>;
    const void* context = std::addressof(work);
    RunOnDeepStack([](void* c) { (*static_cast<Work*>(c))(); }, const_cast<void*>(context));
}

// Levels still free on the current thread (for tests).
int FreeStackLevels();

}  // namespace qz
