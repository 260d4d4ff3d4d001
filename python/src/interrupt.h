// SPDX-License-Identifier: BSD-3-Clause
// Ctrl-C during a call that runs without the GIL.
//
// Python's own SIGINT handler only sets a flag that the interpreter reads
// between bytecodes; while a call runs in C++ nobody reads it. So for the
// length of a call made from the main thread, with Python's default
// handler in place, a handler of ours sits in front of Python's: it sets a
// flag of its own and passes the signal on to Python's handler, which trips
// the interpreter's flag as before. The call's Options::interrupted reads
// our flag (one relaxed atomic load, no GIL, no Python object), the call
// ends with ltisim:interrupted, and once the GIL is back
// PyErr_CheckSignals() runs the Python handler: KeyboardInterrupt.
//
// Why not PyErr_CheckSignals() in the callback: it needs the GIL, and while
// another Python thread holds it each poll would wait up to the switch
// interval (5 ms) for it. The flag costs a load per poll and two sigaction
// calls per call.
//
// Two sigaction calls and a look at Python's handler cost about 1.7 us, four
// times a tiny call's own time; so only a call whose work may take longer
// than a few milliseconds is watched (work: an estimate in multiply-adds).
// A shorter one runs to its end, and Python's own handler, left in place,
// raises KeyboardInterrupt as soon as it returns: well within 0.1 s.
//
// Calls from other threads run to their end, as Python code does there
// (Python raises KeyboardInterrupt in the main thread only); so do calls
// made while SIGINT is ignored or handled by the caller's own handler,
// which then runs once the call returns.
#pragma once

#include "ltisim/options.h"

namespace ltisim::python {

// Records the main thread; called once at import, with the GIL held.
void record_main_thread();

// For the length of one call, constructed with the GIL held: watches
// SIGINT when it should (see above) and then sets options.interrupted. A
// work that is NaN (an estimate from times that are not finite) is watched.
class InterruptWatch {
public:
    // Work above this many multiply-adds (about 5 ms here, a tenth of the
    // bound on a much slower machine) is watched.
    static constexpr double watched_work = 1e7;
    InterruptWatch(Options &options, double work);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

private:
    bool active_ = false;
};

}  // namespace ltisim::python
