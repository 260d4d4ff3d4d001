// SPDX-License-Identifier: BSD-3-Clause
// Argument checks shared by the entry points. Each check that fails raises a
// host error whose message names the argument, says what was expected and
// what was given, and returns false so that the caller can stop at once:
//     const hostcheck::Context c{"lagsim"};
//     if (!hostcheck::real_double(c, prhs[0], 1, "A")) return;
// Every error carries an identifier "<module>:<kind>" (lagsim:class,
// odesim:size, ...), so that callers can catch it by kind. Messages are built
// in fixed buffers: a host may leave the call without running destructors.
#pragma once

#include <cstddef>

#include "host/mex_api.h"

namespace hostcheck {

// Which module raises, and what goes in front of each message (the call
// form, where the argument count selects one the caller may not have meant).
struct Context {
    const char *module;
    const char *prefix = "";
};

// Kinds of failure, the second half of an identifier.
//   outputs     more outputs requested than the module gives
//   arguments   an argument count the module does not take
//   class       an argument that is not a real, dense double array
//   dimensions  an argument with more than two dimensions
//   size        a count or shape the call cannot take
//   value       a value the call cannot take (a step, a time, a delay)
//   memory      more memory than a call may take, or than the host could
//               give

// Raises an error of kind `kind` with a printf-style message. Returns false.
bool fail(const Context &c, const char *kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Raises a message the module defines word for word, with its identifier.
void raise(const char *identifier, const char *message);

// Gives a warning "<module>:<kind>" with a printf-style message; the call
// goes on. (A user may have turned the identifier into an error: then the
// call ends here, the host's way.)
void warn(const Context &c, const char *kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Host memory for the call: mxCalloc(bytes, 1), and a real double rows x cols
// array whose elements the caller must all write (the host does not fill
// it: creating a large output costs no time of its own, and no time that
// Ctrl-C would have to wait for). When the host cannot provide it, the call ends with
// the error "<module>:memory" naming what it was for and its size, instead
// of the host's own message (and null is returned, as fail() returns
// false, for a caller to stop at once).
void *take(const Context &c, std::size_t bytes, const char *what);
// The same with mxMalloc: not zero-filled, for blocks every byte of which is
// written before it is read (the host then has nothing to fill, and a long
// block's pages are first touched where the work is paced).
void *take_unfilled(const Context &c, std::size_t bytes, const char *what);
mxArray *create_unfilled(const Context &c, std::size_t rows, std::size_t cols, const char *what);

// Writes a short description of the array into text, such as
// "a 2 x 3 complex double array", "an int32 array" or "a cell array".
void describe(const mxArray *array, char *text, std::size_t size);

// The array is a real, dense, two-dimensional double array: the only kind
// whose data the modules read.
bool real_double(const Context &c, const mxArray *array, int position, const char *name);

// Rows and columns as the host reports them, each within the int range the
// modules count in.
bool counts(const Context &c, const mxArray *array, int position, const char *name, int *rows,
            int *cols);
// The same for counts already read with mxGetM and mxGetN.
bool counts_fit(const Context &c, std::size_t rows, std::size_t cols, int position,
                const char *name);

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

}  // namespace hostcheck
