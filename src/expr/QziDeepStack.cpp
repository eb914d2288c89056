#include "expr/QziDeepStack.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>

#include "expr/QziRandom.h"
#include "platform/Errors.h"

namespace qz {
namespace {

// Reserved for a deep-stack thread; pages are committed only as the recursion reaches them.
constexpr size_t kDeepStackBytes = size_t{512} << 20;

thread_local int tFreeLevels = kCallerStackLevels;

struct TJob {
    void (*work)(void*) = nullptr;
    void* context = nullptr;
    std::exception_ptr error;
    uint32_t* randomState = nullptr;  // the caller's: RANDOM draws on as if on the caller's thread
};

// Runs one job with the deep-stack allowance of levels.
void RunJob(TJob& job) {
    const int saved = tFreeLevels;
    tFreeLevels = kDeepStackLevels;
    DrawFromRandomState(job.randomState);
    try {
        job.work(job.context);
    } catch (...) {
        job.error = std::current_exception();
    }
    DrawFromRandomState(nullptr);
    tFreeLevels = saved;
}

// A thread that cannot be started lacks memory or address space.
[[noreturn]] void ThreadFailed() { throw EOutOfMemory(msg::kOutOfMemory); }

// Starts a joinable thread with a deep stack.
pthread_t StartDeepThread(void* (*entry)(void*), void* argument) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kDeepStackBytes);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, entry, argument);
    pthread_attr_destroy(&attr);
    if (rc != 0) ThreadFailed();
    return thread;
}

// The deep-stack thread kept for reuse. One caller at a time claims it; it runs that caller's
// jobs until the caller gives it back.
class TDeepWorker {
public:
    TDeepWorker() = default;
    TDeepWorker(const TDeepWorker&) = delete;
    TDeepWorker& operator=(const TDeepWorker&) = delete;

    ~TDeepWorker() {
        std::unique_lock lock(mutex_);
        if (!started_) return;
        stop_ = true;
        wake_.notify_all();
        const bool idle = !claimed_;
        lock.unlock();
        // A worker still busy at process end is left to the process's exit.
        if (idle)
            pthread_join(thread_, nullptr);
        else
            pthread_detach(thread_);
    }

    // Claims the worker; false when another caller (or the worker itself) holds it.
    bool TryClaim() {
        std::lock_guard lock(mutex_);
        if (claimed_) return false;
        if (!started_) {
            thread_ = StartDeepThread(&TDeepWorker::Entry, this);
            started_ = true;
        }
        claimed_ = true;
        return true;
    }

    // Runs the job on the worker and waits for it; the caller holds the claim.
    void Run(TJob& job) {
        std::unique_lock lock(mutex_);
        job_ = &job;
        wake_.notify_all();
        done_.wait(lock, [this] { return job_ == nullptr; });
        claimed_ = false;
    }

private:
    static void* Entry(void* self) {
        static_cast<TDeepWorker*>(self)->Loop();
        return nullptr;
    }

    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ != nullptr || stop_; });
            if (job_ == nullptr) return;
            TJob* job = job_;
            lock.unlock();
            RunJob(*job);
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    TJob* job_ = nullptr;
    pthread_t thread_{};
    bool started_ = false;
    bool claimed_ = false;
    bool stop_ = false;
};

TDeepWorker& Worker() {
    static TDeepWorker worker;
    return worker;
}

void* RunJobThread(void* job) {
    RunJob(*static_cast<TJob*>(job));
    return nullptr;
}

}  // namespace

TStackLevel::TStackLevel(int count) noexcept : taken_(tFreeLevels >= count ? count : 0) { tFreeLevels -= taken_; }

TStackLevel::~TStackLevel() { tFreeLevels += taken_; }

int FreeStackLevels() { return tFreeLevels; }

void RunOnDeepStack(void (*work)(void*), void* context) {
    TJob job{work, context, nullptr, CurrentRandomState()};
    TDeepWorker& worker = Worker();
    if (worker.TryClaim()) {
        worker.Run(job);
    } else {
        const pthread_t thread = StartDeepThread(&RunJobThread, &job);
        pthread_join(thread, nullptr);
    }
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace qz
