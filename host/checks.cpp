// SPDX-License-Identifier: BSD-3-Clause
#include "host/checks.h"

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace hostcheck {

// The prefix goes in first and the formatted text is appended behind it, so both share the 768
// bytes and vsnprintf cuts off whatever doesn't fit. A host error call normally does not return;
// where it does, the false result lets a check hand the failure straight to its caller.
bool fail(const Context &c, const char *kind, const char *format, ...)
{
    char message[768];
    const int lead = std::snprintf(message, sizeof message, "%s", c.prefix);
    va_list args;
    va_start(args, format);
    std::vsnprintf(message + lead, sizeof message - static_cast<std::size_t>(lead), format, args);
    va_end(args);
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "%s:%s", c.module, kind);
    raise(identifier, message);
    return false;
}

void raise(const char *identifier, const char *message)
{
    // The message passes through "%s" because it is finished text: a percent sign in it must not
    // be read as a conversion.
    mexErrMsgIdAndTxt(identifier, "%s", message);
}

// Unlike fail(), this leaves c.prefix out of the message.
void warn(const Context &c, const char *kind, const char *format, ...)
{
    char message[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "%s:%s", c.module, kind);
    mexWarnMsgIdAndTxt(identifier, "%s", message);
}

namespace {

// The host's failure comes first, then ours: a host may report it by
// throwing (GNU Octave and the standalone host do), or by a null pointer.
// Our error is raised outside the handler, once the host's is done with.
void out_of_memory(const Context &c, std::size_t bytes, const char *what)
{
    fail(c, "memory", "the host could not provide %llu bytes for %s", static_cast<unsigned long long>(bytes),
         what);
}

// Turns both ways a host can report failure, an exception or a null pointer, into a null block, so
// that a single test after the handler raises the module's own error.
void *obtain(const Context &c, std::size_t bytes, const char *what, bool zeroed)
{
    void *block = nullptr;
    try {
        block = zeroed ? mxCalloc(bytes, 1) : mxMalloc(bytes);
    } catch (const std::exception &) {
        block = nullptr;
    }
    if (block == nullptr)
        out_of_memory(c, bytes, what);
    return block;  // null only where a host's error call returns
}

}  // namespace

void *take(const Context &c, std::size_t bytes, const char *what) { return obtain(c, bytes, what, true); }
void *take_unfilled(const Context &c, std::size_t bytes, const char *what)
{
    return obtain(c, bytes, what, false);
}

mxArray *create_unfilled(const Context &c, std::size_t rows, std::size_t cols, const char *what)
{
    mxArray *array = nullptr;
    try {
        array = mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                                            mxDOUBLE_CLASS, mxREAL);
    } catch (const std::exception &) {
        array = nullptr;
    }
    if (array == nullptr) {
        // The size is worked out in double because the product could wrap in std::size_t. For 2^31
        // x 2^31 elements it is 2^65, about 3.7e19, which is beyond the 1.8e19 bound (just under
        // 2^64), so SIZE_MAX is reported instead of making an undefined conversion.
        const double bytes = static_cast<double>(rows) * static_cast<double>(cols) * sizeof(double);
        out_of_memory(c, bytes < 1.8e19 ? static_cast<std::size_t>(bytes) : SIZE_MAX, what);
    }
    return array;  // null only where a host's error call returns
}

void describe(const mxArray *array, char *text, std::size_t size)
{
    const char *name = mxGetClassName(array);
    const char *sparse = mxIsSparse(array) ? "sparse " : "";
    const char *complex = mxIsComplex(array) ? "complex " : "";
    // "an int8", "a uint8", "a sparse double", "a complex single"
    const char lead = *sparse ? 's' : *complex ? 'c' : name[0];
    // The article follows the first word actually printed, so sparse takes precedence over
    // complex, and complex over the class name. The letter u is left out because uint8 starts with
    // a consonant sound.
    const bool vowel = lead == 'a' || lead == 'e' || lead == 'i' || lead == 'o';
    std::snprintf(text, size, "%s %s%s%s array", vowel ? "an" : "a", sparse, complex, name);
}

// Class is tested before dimensions, so an argument wrong in both respects is reported under
// "class".
bool real_double(const Context &c, const mxArray *array, int position, const char *name)
{
    if (!(mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array))) {
        char given[64];
        describe(array, given, sizeof given);
        return fail(c, "class", "argument %d (%s) must be a real double array; %s was given",
                    position, name, given);
    }
    const auto dimensions = static_cast<std::size_t>(mxGetNumberOfDimensions(array));
    if (dimensions <= 2)
        return true;
    // "2 x 3 x 4", as far as it fits.
    const mwSize *size = mxGetDimensions(array);
    // Writing starts only while used is below 80, which leaves at least 17 bytes, so the size
    // passed to snprintf cannot wrap. A longer list is cut short.
    char shape[96];
    int used = 0;
    for (std::size_t d = 0; d < dimensions && used < 80; ++d)
        used += std::snprintf(shape + used, sizeof shape - static_cast<std::size_t>(used),
                              d == 0 ? "%llu" : " x %llu",
                              static_cast<unsigned long long>(size[d]));
    return fail(c, "dimensions",
                "argument %d (%s) must be a matrix (two dimensions): a %s array was given",
                position, name, shape);
}

// rows and cols are written only when both counts fit; on failure the caller's variables keep
// their old values.
bool counts(const Context &c, const mxArray *array, int position, const char *name, int *rows,
            int *cols)
{
    const std::size_t m = mxGetM(array);
    // mxGetN multiplies all dimensions after the first, so a 2 x 3 x 4 array would count as 2 x 12
    // unless real_double() had rejected it earlier.
    const std::size_t n = mxGetN(array);
    if (!counts_fit(c, m, n, position, name))
        return false;
    *rows = static_cast<int>(m);
    *cols = static_cast<int>(n);
    return true;
}

bool counts_fit(const Context &c, std::size_t m, std::size_t n, int position, const char *name)
{
    // The comparison is made in std::size_t, before any narrowing: 2147483647 passes and
    // 2147483648 fails.
    if (m > static_cast<std::size_t>(INT_MAX) || n > static_cast<std::size_t>(INT_MAX))
        return fail(c, "size",
                    "argument %d (%s) is too large: %llu x %llu given, at most %d rows and %d "
                    "columns",
                    position, name, static_cast<unsigned long long>(m),
                    static_cast<unsigned long long>(n), INT_MAX, INT_MAX);
    return true;
}

void number(double value, char *text, std::size_t size)
{
    // Non-finite values are spelled here, the same on every platform: C
    // libraries write a NaN whose sign bit is set as "-nan", "nan" or
    // "-nan(ind)", and x86-64 arithmetic makes its NaNs with that bit set.
    if (value != value || value > DBL_MAX || value < -DBL_MAX) {
        std::snprintf(text, size, "%s", value != value ? "NaN" : value > 0.0 ? "Inf" : "-Inf");
        return;
    }
    char scientific[32];
    // Tries 1 to 16 significant digits and stops at the first text that strtod reads back as the
    // same value.
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
        if (std::strtod(scientific, nullptr) == value)
            break;
    }
    // Seventeen digits identify any double, so no read-back is needed, but the buffer still holds
    // the 16-digit attempt and must be rewritten.
    if (digits == 17)
        std::snprintf(scientific, sizeof scientific, "%.16e", value);
    // The exponent is read from the rounded text. 123.25 gives "1.2325e+02": 5 digits and exponent
    // 2, hence 5 - 1 - 2 = 2 decimals. For 100 the count would be -2, so it is held at 0.
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    if (exponent >= -5 && exponent < 17)
        std::snprintf(text, size, "%.*f", digits - 1 - exponent > 0 ? digits - 1 - exponent : 0,
                      value);
    else
        std::snprintf(text, size, "%s", scientific);
}

}  // namespace hostcheck
