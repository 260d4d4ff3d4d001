// SPDX-License-Identifier: BSD-3-Clause
// The checks the modules run on their arguments, and how they report. A
// failed check throws ltisim::Error whose identifier is "<module>:<kind>"
// (lagsim:class, odesim:size, ...) and whose message names the argument and
// says what was expected and what was given:
//     const checks::Context c{"lagsim"};
//     checks::readable(c, args[0], 1, "A");   // or throws lagsim:class, ...
//     checks::fail(c, "size", checks::Message("argument %d (%s) ...", 1, "A"));
// Kinds:
//   outputs     more outputs requested than the call gives
//   arguments   an argument count the module does not take
//   class       an argument that is not a real, dense double array
//   dimensions  an argument with more than two dimensions (three where it
//               may hold pages)
//   pages       paged arguments whose page counts differ
//   size        a count or shape the call cannot take
//   value       a value the call cannot take (a step, a time, a delay)
//   steps       a base step that would take too many whole steps
//   memory      more memory than a call may take, or than the host gives
#pragma once

#include <cstddef>

#include "common/argument.h"
#include "common/call_host.h"

namespace ltisim::checks {

// Which module reports, and what goes in front of each message (the call
// form, where the argument count selects one the caller may not have meant).
struct Context {
    const char *module;
    const char *prefix = "";
};

// A message, formatted printf-style into a buffer of its own.
class Message {
public:
    explicit Message(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    const char *text() const { return text_; }

private:
    char text_[768];
};

// Throws ltisim::Error "<module>:<kind>" with the message:
//     fail(c, "size", Message("argument %d (%s) ...", position, name));
// (The message is formatted before the call: a call that never returns
// then takes its few arguments in registers, which every unwinder follows.)
[[noreturn]] void fail(const Context &c, const char *kind, const Message &message);

// Throws a message the module defines word for word, with its identifier.
[[noreturn]] void raise(const char *identifier, const char *message);

// Gives the warning "<module>:<kind>" through the call's host; the call
// goes on.
void warn(CallHost &host, const Context &c, const char *kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// The settings of the environment that the call does not take, each said
// once per process with the warning "<module>:environment", naming the
// value and what is used instead: LTISIM_THREADS that is no count from 1 to
// 256 (every core is), LTISIM_SIMD that names no instruction set of this
// build or one the processor does not run (the best it runs is).
void settings(CallHost &host, const Context &c);

// The argument at `position` (from 1), called `name`, is one the module can
// read as doubles: a real, dense, two-dimensional double array (lagsim:class,
// lagsim:dimensions otherwise) whose counts fit an int (lagsim:size). With
// may_page, a three-dimensional one too: a stack of pages.
void readable(const Context &c, const Argument &a, int position, const char *name,
              bool may_page = false);

// The pages of an ensemble: K of every paged argument among args[0 ..
// count-1] (named names[i], at position i + 1), or 1 with none paged
// (paged says which). Arguments with different K: "<module>:pages", naming
// two of them and their counts.
struct PageCount {
    int K = 1;
    bool paged = false;
};
PageCount page_count(const Context &c, const Argument *args, int count, const char *const *names);
// Its counts fit an int, whatever its kind.
void counts_fit(const Context &c, const Argument &a, int position, const char *name);

// Working memory and outputs from the call's host; when the host has none,
// the error "<module>:memory" naming what they were for and their size.
void *take(CallHost &host, const Context &c, std::size_t bytes, const char *what);
// Working memory for the threads of an ensemble: a block of `per_thread`
// bytes for each of up to `threads` threads (at most max_threads), taken one
// by one while the host gives them; the ensemble then runs on `count`
// threads. Not even one thread's: "<module>:memory", naming its bytes.
// (Blocks taken one by one, the failure last: a C library may set address
// space aside after a refused request, which a smaller one asked next
// would then lack.)
struct ThreadBlocks {
    int count = 0;
    unsigned char *at[256];
};
ThreadBlocks take_threads(CallHost &host, const Context &c, std::size_t per_thread, int threads,
                          const char *what);
void give_back(CallHost &host, const ThreadBlocks &blocks);
double *output(CallHost &host, const Context &c, int slot, std::size_t rows, std::size_t cols,
               const char *what);
// An output of `pages` pages (one: a matrix).
double *output(CallHost &host, const Context &c, int slot, std::size_t rows, std::size_t cols,
               std::size_t pages, const char *what);

// Formats a double for a message, the one way every message prints numbers:
// the fewest significant digits that read back as exactly this double, in
// fixed notation for decimal exponents from -5 to 16 ("10", "0.1",
// "0.09999999999999998", "-0"), otherwise in exponent notation ("1e-06",
// "1.5e+20"); "NaN" (either sign), "Inf" or "-Inf" for the others. Needs
// at most 32 bytes.
void number(double value, char *text, std::size_t size);

// A number in a message's own buffer: Number(x).text.
struct Number {
    char text[32];
    explicit Number(double value) { number(value, text, sizeof text); }
};

}  // namespace ltisim::checks
