// SPDX-License-Identifier: BSD-3-Clause
// What a call needs from whoever runs it: working memory, the outputs, the
// user's Ctrl-C and a way to give warnings. A plug-in's gateway answers with
// the host's operations; the C++ API with its own memory and the caller's
// options. The modules ask for nothing else.
#pragma once

#include <cstddef>

namespace ltisim {

// Whether to stop: asked every few milliseconds of work (common/pace.h). A
// null function never stops the work.
struct Interrupt {
    bool (*asked)(void *context) = nullptr;
    void *context = nullptr;
    // Work left before the next question, shared by every pace made on this
    // interrupt (common/pace.h): the items of an ensemble each make a pace
    // of their own, and a thread's cheap items add up to a question this
    // way. Null: each pace counts from a full period.
    long long *budget = nullptr;
    // Throws ltisim::Error "ltisim:interrupted" when asked says stop. (A host
    // may also unwind the call its own way from inside asked.)
    void check() const;
};

class CallHost {
public:
    Interrupt interrupt;
    // Threads an ensemble may run on (common/pool.h); 0: the default.
    int threads = 0;
    // What the host itself spends on one call, in nanoseconds: a plug-in's
    // host some microseconds, the C++ API next to nothing. The checks behind
    // the warnings weigh their own cost against the whole call's.
    double call_overhead = 0.0;
    // A block of `bytes` every byte of which the call writes before it reads
    // it; null when none can be had.
    virtual void *take(std::size_t bytes) = 0;
    // Gives a block of take() back before the call ends (the rest goes when
    // the call ends, however it ends).
    virtual void give_back(void *block) = 0;
    // Output `slot`, a rows x cols double matrix (pages of them, one after
    // the other, for pages != 1: a three-dimensional array) every element of
    // which the call writes: its column-major data, or null when none can be
    // had (or when it is empty). It is the caller's only once the call has
    // returned.
    virtual double *output(int slot, std::size_t rows, std::size_t cols,
                           std::size_t pages = 1) = 0;
    virtual void warn(const char *identifier, const char *message) = 0;

protected:
    CallHost() = default;
    CallHost(const CallHost &) = default;
    CallHost &operator=(const CallHost &) = default;
    ~CallHost() = default;
};

}  // namespace ltisim
