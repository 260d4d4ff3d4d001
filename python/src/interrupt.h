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
// SIGINT when it should (see above) and then sets options.interrupted.
class InterruptWatch {
public:
    explicit InterruptWatch(Options &options);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

private:
    bool active_ = false;
};

}  // namespace ltisim::python
