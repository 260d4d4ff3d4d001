// Argument checks shared by the entry points. Each check that fails raises a
// host error whose message names the argument, says what was expected and
// what was given, and returns false so that the caller can stop at once:
//     if (!hostcheck::real_double(prhs[0], 1, "A")) return;
// Messages are built in fixed buffers: a host may leave the call without
// running destructors.
#pragma once

#include <cstddef>

#include "host/mex_api.h"

namespace hostcheck {

// Raises an error with a printf-style message. Returns false.
bool fail(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes a short description of the array into text, such as
// "a 2 x 3 complex double array", "an int32 array" or "a cell array".
void describe(const mxArray *array, char *text, std::size_t size);

// The array is a real, dense double array: the only kind whose data the
// modules read.
bool real_double(const mxArray *array, int position, const char *name);

// Rows and columns as the host reports them, each within the int range the
// modules count in.
bool counts(const mxArray *array, int position, const char *name, int *rows, int *cols);
// The same for counts already read with mxGetM and mxGetN.
bool counts_fit(std::size_t rows, std::size_t cols, int position, const char *name);

// Formats a double for a message: shortest form that reads back exactly;
// "nan" (either sign), "inf" or "-inf" for the non-finite values.
void number(double value, char *text, std::size_t size);

}  // namespace hostcheck
