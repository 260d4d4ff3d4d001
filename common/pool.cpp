// SPDX-License-Identifier: BSD-3-Clause
#include "common/pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#include "common/fp_mode.h"
#include "common/pace.h"

#if !defined(_MSC_VER)
#include <pthread.h>
#endif

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <process.h>
#include <windows.h>
#define LTISIM_GETPID _getpid
#else
#include <unistd.h>
#define LTISIM_GETPID getpid
#endif

namespace ltisim {
namespace {

// One call's items, as the workers see them.
struct Job {
    const Team::Work *work = nullptr;
    int items = 0;
    int helpers = 0;  // workers that take part: 1 .. helpers
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;  // the first item that threw on a worker
    std::mutex failure_lock;
    // Runs items until none is left or the call stops. Each item's paces
    // go on from the last one's (the interrupt's budget), and taking an
    // item is charged too: a thread asks every period of work however
    // cheap its items are, those with no work at all included.
    void take(int thread, const Interrupt &interrupt)
    {
        for (int item; !stop.load(std::memory_order_relaxed) &&
                       (item = next.fetch_add(1, std::memory_order_relaxed)) < items;) {
            (*work)(item, thread, interrupt);
            Pace<>(interrupt).charge(item_work);
        }
    }
    // What taking an item is charged, in the units of common/pace.h: about
    // a microsecond, what the cheapest item costs besides its own loops.
    static constexpr long long item_work = 1024;
};

// A worker's thread. Its stack is small and of a fixed size: the workers
// run only the kernels' loops, and the platform's default (8 MB on Linux,
// the limit of the main thread's stack) would hold 120 MB of address space
// for the fifteen idle workers of a 16-core machine, which a session capped
// with ulimit -v then lacks for its arrays. What the thread runs is owned
// here, not by the thread: a thread that frees nothing and allocates
// nothing gets no heap of its own from the C library (glibc sets 64 MB of
// address space aside for each thread that does). Throws std::system_error
// when the system does not start it.
class Worker {
public:
    static constexpr std::size_t stack_bytes = std::size_t{1} << 20;

    template <typename Run>
    explicit Worker(Run run) : body_(std::make_unique<Of<Run>>(std::move(run)))
    {
#if defined(_MSC_VER)
        thread_ = std::thread([body = body_.get()] { body->run(); });
#else
        pthread_attr_t attributes;
        int failed = pthread_attr_init(&attributes);
        if (failed == 0) {
            failed = pthread_attr_setstacksize(&attributes, stack_bytes);
            if (failed == 0)
                failed = pthread_create(&thread_, &attributes, &enter, body_.get());
            pthread_attr_destroy(&attributes);
        }
        if (failed != 0)
            throw std::system_error(failed, std::generic_category(), "a worker thread");
#endif
    }
    void join()
    {
#if defined(_MSC_VER)
        thread_.join();
#else
        pthread_join(thread_, nullptr);
#endif
    }

private:
    struct Body {
        virtual void run() = 0;
        virtual ~Body() = default;
    };
    template <typename Run>
    struct Of final : Body {
        explicit Of(Run r) : what(std::move(r)) {}
        void run() override { what(); }
        Run what;
    };
    std::unique_ptr<Body> body_;
#if defined(_MSC_VER)
    std::thread thread_;
#else
    static void *enter(void *body)
    {
        static_cast<Body *>(body)->run();
        return nullptr;
    }
    pthread_t thread_;
#endif
};

#if defined(_WIN32)
// Whether this code is in a library (a plug-in) rather than in the program
// itself; if it is, pins the library: it then stays loaded until the process
// ends, whatever the host's FreeLibrary. A library that Windows unloads runs
// its static destructors under the loader's lock, which every thread needs
// in order to end: joining the workers there would never return (a plug-in
// unloaded by its host after an ensemble hung so). A pinned library is
// unloaded only when the process ends, after Windows has ended every other
// thread: its pool is then left alone (Pools below), with nothing to join.
bool pin_library()
{
    const auto address = reinterpret_cast<LPCWSTR>(&pin_library);
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            address, &self) ||
        self == GetModuleHandleW(nullptr))
        return false;
    HMODULE pinned = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              address, &pinned) != 0;
}
#else
constexpr bool pin_library() { return false; }
#endif

// The persistent workers of this process. Each waits for the next job's
// generation, takes items while there are any, and reports when it is done.
class Pool {
public:
    // True for the pool of a pinned library, which lives as long as the
    // process and is never destroyed.
    const bool pinned = pin_library();

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        for (Worker &t : threads_)
            t.join();
    }

    // Held while a call uses the workers; a second call does not wait for it.
    std::mutex busy;

    // Runs job on `helpers` workers besides the calling thread; the caller
    // holds busy. Starts the workers that are missing; those the system
    // does not start (a limit on threads or on address space) the job goes
    // without: job.helpers becomes the count it runs on, perhaps 0 (then
    // nothing is started, and the caller runs every item), and `refused`
    // says why.
    void start(Job &job, char *refused, std::size_t size)
    {
        std::lock_guard<std::mutex> hold(lock_);
        try {
            threads_.reserve(max_threads);
            while (static_cast<int>(threads_.size()) < job.helpers) {
                const int index = static_cast<int>(threads_.size()) + 1;
                threads_.emplace_back([this, index] { serve(index); });
            }
        } catch (const std::exception &e) {
            std::snprintf(refused, size, "%s", e.what());
            if (static_cast<int>(threads_.size()) < job.helpers)
                job.helpers = static_cast<int>(threads_.size());
        }
        if (job.helpers <= 0)
            return;
        job_ = &job;
        helpers_ = job.helpers;
        running_ = job.helpers;
        ++generation_;
        wake_.notify_all();
    }

    // Waits up to `wait` for the job's workers to be done; true when they are.
    bool done(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return finished_.wait_for(hold, wait, [&] { return running_ == 0; });
    }

private:
    void serve(int index)
    {
        // A worker's stop: the job's flag, asked at every charge of its pace.
        long long seen = 0;
        for (;;) {
            Job *job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [&] { return quit_ || generation_ != seen; });
                if (quit_)
                    return;
                seen = generation_;
                // A worker that takes no part never touches the job, which
                // may be gone by the time it wakes.
                if (index > helpers_)
                    continue;
                job = job_;
            }
            long long budget = Pace<>::period;
            const Interrupt stop{
                [](void *context) {
                    return static_cast<Job *>(context)->stop.load(std::memory_order_relaxed);
                },
                job, &budget};
            try {
                // The call's floating-point mode, whatever this thread had.
                const PinnedFloatingPoint pinned;
                job->take(index, stop);
            } catch (...) {
                // Its own stop ends an item by an exception too; only the
                // first failure of another kind is the call's.
                if (!job->stop.exchange(true)) {
                    std::lock_guard<std::mutex> hold(job->failure_lock);
                    job->failure = std::current_exception();
                }
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                --running_;
            }
            finished_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, finished_;
    std::vector<Worker> threads_;
    Job *job_ = nullptr;
    int helpers_ = 0;
    long long generation_ = 0;
    int running_ = 0;
    bool quit_ = false;
};

// The process's pool, made on first use. A child made by fork() (GNU
// Octave's parallel package forks its workers) inherits the object but none
// of its threads: it makes a pool of its own and leaves the parent's alone,
// never joined.
class Pools {
public:
    ~Pools()
    {
        if (pool_ != nullptr && owner_ == LTISIM_GETPID() && !pool_->pinned)
            delete pool_;
    }
    Pool &get()
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto pid = LTISIM_GETPID();
        if (pool_ == nullptr || owner_ != pid) {
            pool_ = new Pool;
            owner_ = pid;
        }
        return *pool_;
    }

private:
    std::mutex lock_;
    Pool *pool_ = nullptr;
    decltype(LTISIM_GETPID()) owner_ = 0;
};

Pool &pool()
{
    static Pools pools;
    return pools.get();
}

}  // namespace

int threads_setting()
{
    const char *asked = std::getenv("LTISIM_THREADS");
    if (asked == nullptr)
        return 0;
    char *end = nullptr;
    const long count = std::strtol(asked, &end, 10);
    return end != asked && *end == '\0' && count >= 1 && count <= max_threads
               ? static_cast<int>(count)
               : -1;
}

int cores()
{
    // The processor count, asked once per process: the system reads it from
    // a file, which would cost a call some microseconds every time.
    static const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count > max_threads ? max_threads : static_cast<int>(count);
}

int default_threads()
{
    const int asked = threads_setting();
    return asked >= 1 ? asked : cores();
}

int threads_for(int threads, int items, double work)
{
    const int most = threads >= 1 ? (threads > max_threads ? max_threads : threads) : default_threads();
    const double worth = static_cast<double>(items) * work / 262144.0;
    int count = worth < most ? static_cast<int>(worth) : most;
    count = count < items ? count : items;
    return count >= 1 ? count : 1;
}

Team::Team(int threads, CallHost &host, const char *module)
    : threads_(threads >= 1 ? (threads > max_threads ? max_threads : threads) : default_threads()),
      host_(host), module_(module)
{}

void Team::run(int items, const Work &work)
{
    // The calling thread's items share one budget of work between questions.
    long long budget = Pace<>::period;
    Interrupt caller = host_.interrupt;
    caller.budget = &budget;
    Job job;
    job.work = &work;
    job.items = items;
    job.helpers = (items < threads_ ? items : threads_) - 1;
    if (job.helpers <= 0) {
        job.take(0, caller);
        return;
    }
    Pool &workers = pool();
    std::unique_lock<std::mutex> mine(workers.busy, std::try_to_lock);
    if (!mine.owns_lock()) {
        job.take(0, caller);
        return;
    }
    const int wanted = job.helpers;
    char refused[160] = "";
    workers.start(job, refused, sizeof refused);
    if (job.helpers <= 0) {
        mine.unlock();
        job.take(0, caller);
    } else {
        try {
            job.take(0, caller);
            // The caller's share is done: it asks the host while it waits,
            // and once at least, so that a call whose items all went to the
            // workers is asked too.
            do
                caller.check();
            while (!workers.done(std::chrono::milliseconds(2)));
        } catch (...) {
            job.stop = true;
            while (!workers.done(std::chrono::milliseconds(50))) {
            }
            throw;
        }
        if (job.failure)
            std::rethrow_exception(job.failure);
    }
    // Workers that did not start: the results are the same, the call only
    // slower; said once per process.
    static std::atomic<bool> said{false};
    if (job.helpers < wanted && !said.exchange(true)) {
        char message[512];
        std::snprintf(message, sizeof message,
                      "only %d of the %d threads this ensemble asked for could start (%s): it ran "
                      "on those, with the same results; a limit on the process (ulimit -u or -v) "
                      "keeps threads from starting, and LTISIM_THREADS asks for fewer (each "
                      "module says so once per session)",
                      job.helpers + 1, wanted + 1, refused);
        char identifier[64];
        std::snprintf(identifier, sizeof identifier, "%s:threads", module_);
        host_.warn(identifier, message);
    }
}

}  // namespace ltisim
