// SPDX-License-Identifier: BSD-3-Clause
// The workers of an ensemble: items (lane groups of pages) shared out among
// the calling thread and persistent worker threads, which are started once
// per process, on the first call that wants them, and wait between calls.
//
//     ltisim::Team team(threads, host, "odesim");
//     team.run(items, [&](int item, int thread, const ltisim::Interrupt &stop) { ... });
//
// Each item runs once, on one thread; `thread` (0 .. threads-1) picks that
// thread's working memory, and `stop` is the interrupt the item's loops
// charge (common/pace.h). Only the calling thread (thread 0) asks the host:
// its stop is the call's own interrupt, and it goes on asking every few
// milliseconds while it waits for the workers. When the call is
// interrupted, or an item throws, every worker's stop turns true, their
// items end at their next charge, and run() rethrows on the calling thread
// once no worker touches the call's memory any more. No worker calls the
// host.
//
// A call that finds the workers busy with another call (C++ callers on
// several threads) runs its items on its own thread instead of waiting.
#pragma once

#include <functional>

#include "common/call_host.h"

namespace ltisim {

// The most threads an ensemble runs on.
constexpr int max_threads = 256;

// Threads an ensemble runs on when its caller names none: LTISIM_THREADS
// when it is set to a number from 1 to 256, else every core.
int default_threads();
// Every core (at most max_threads).
int cores();
// LTISIM_THREADS as a count: 0 when it is not set, -1 when it is set to
// anything but a number from 1 to 256.
int threads_setting();

// Threads worth waking for `items` items of `work` each (in the multiply-adds
// that their pace charges): one for every 2^18 of the whole (a tenth of a
// millisecond or so, against a few microseconds to wake a worker), at most
// `threads` (< 1: default_threads()) and items, at least one.
int threads_for(int threads, int items, double work);

class Team {
public:
    using Work = std::function<void(int item, int thread, const Interrupt &stop)>;
    // threads < 1: default_threads(). The host's interrupt is the calling
    // thread's; when the workers cannot all start, the call runs on those
    // that did (the calling thread at least) and the host is warned once per
    // process, "<module>:threads".
    Team(int threads, CallHost &host, const char *module);
    void run(int items, const Work &work);

private:
    int threads_;
    CallHost &host_;
    const char *module_;
};

}  // namespace ltisim
