// SPDX-License-Identifier: BSD-3-Clause
#include "common/checks.h"

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/guard.h"
#include "common/pool.h"
#include "common/simd/isa.h"
#include "ltisim/error.h"

namespace ltisim {

// A null asked short-circuits the test, so a default Interrupt lets the work run to its end. The
// stop travels as an exception, so it unwinds from however deep the work was when it asked,
// without return codes on the way.
void Interrupt::check() const
{
    if (asked != nullptr && asked(context))
        throw Error("ltisim:interrupted", "Interrupted by the user.");
}

void rethrow_as_error(const char *module)
{
    const std::string name(module);
    const auto internal = [&](const std::exception &e) {
        return Error(name + ":internal", std::string("internal error (") + e.what() +
                                             "); please report it with the call that caused it");
    };
    try {
        throw;
    } catch (const Error &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw Error(name + ":memory",
                    "the C++ library could not get the memory the call needs (std::bad_alloc); "
                    "free memory, raise the process's limit (ulimit -v) or simulate fewer pages "
                    "or samples in one call");
    } catch (const std::system_error &e) {
        throw Error(name + ":threads",
                    std::string("the system refused a thread or lock the call needs (") +
                        e.what() +
                        "); a limit on the process (ulimit -u, ulimit -v) may be the cause, and "
                        "LTISIM_THREADS=1 runs ensembles on the calling thread alone");
    } catch (const std::logic_error &e) {
        throw internal(e);
    } catch (const std::bad_function_call &e) {
        throw internal(e);
    }
}

namespace checks {

Message::Message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: a message longer than 767 characters is cut there and still ends in a
    // null.
    std::vsnprintf(text_, sizeof text_, format, args);
    va_end(args);
}

void fail(const Context &c, const char *kind, const Message &message)
{
    // Module "lagsim" and kind "size" make "lagsim:size". The prefix is joined to the text with
    // nothing between, so it has to bring its own separator.
    throw Error(std::string(c.module) + ":" + kind, std::string(c.prefix) + message.text());
}

void raise(const char *identifier, const char *message) { throw Error(identifier, message); }

void warn(CallHost &host, const Context &c, const char *kind, const char *format, ...)
{
    // Both texts live on this stack frame and are gone when the function returns, so they are
    // valid for the host only during its warn call.
    char message[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "%s:%s", c.module, kind);
    host.warn(identifier, message);
}

void settings(CallHost &host, const Context &c)
{
    static std::atomic<bool> said_threads{false}, said_set{false};
    if (!said_threads.load(std::memory_order_relaxed) && threads_setting() < 0 &&
        !said_threads.exchange(true))
        warn(host, c, "environment",
             "LTISIM_THREADS=%s is not a thread count from 1 to %d: ensembles run on every core "
             "(%d threads) instead (each module says so once per session)",
             std::getenv("LTISIM_THREADS"), max_threads, cores());
    const char *asked = std::getenv("LTISIM_SIMD");
    simd::Isa isa;
    if (asked != nullptr && !said_set.load(std::memory_order_relaxed) &&
        !simd::asked_for(asked, isa) && !said_set.exchange(true)) {
        char sets[64] = "";
#define LTISIM_SIMD_LIST(set)                                                                      \
    std::snprintf(sets + std::strlen(sets), sizeof sets - std::strlen(sets), "%s%s",               \
                  *sets ? ", " : "", #set);
        LTISIM_SIMD_SETS(LTISIM_SIMD_LIST)
#undef LTISIM_SIMD_LIST
        warn(host, c, "environment",
             "LTISIM_SIMD=%s names no instruction set that this build has (%s) and this processor "
             "runs: %s, the best it runs, is used instead (each module says so once per session)",
             asked, sets, simd::name(simd::best()));
    }
}

void readable(const Context &c, const Argument &a, int position, const char *name, bool may_page)
{
    // The kind goes first: an argument that is wrong in both kind and dimensions is reported as
    // "class".
    if (a.other_kind != nullptr)
        fail(c, "class",
             Message("argument %d (%s) must be a real double array; %s was given", position, name,
                     a.other_kind));
    // A described shape passes only when the module takes pages and the array has exactly three
    // dimensions; a four-dimensional one has paged false and is refused either way. Both formats
    // take the same three values in the same order.
    if (a.dimensions != nullptr && !(may_page && a.paged))
        fail(c, "dimensions",
             Message(may_page ? "argument %d (%s) must be a matrix or a stack of pages (three "
                                "dimensions): a %s array was given"
                              : "argument %d (%s) must be a matrix (two dimensions): a %s array "
                                "was given",
                     position, name, a.dimensions));
    counts_fit(c, a, position, name);
    // This bound is what lets page_count convert pages to an int without loss.
    if (a.paged && a.pages > static_cast<std::size_t>(INT_MAX))
        fail(c, "size",
             Message("argument %d (%s) has too many pages: %llu given, at most %d", position, name,
                     static_cast<unsigned long long>(a.pages), INT_MAX));
}

// The first paged argument sets K and each later one is compared with it; unpaged arguments are
// skipped, whatever their shape. With pages 5, none, 7 the error names argument 1 with 5 and
// argument 3 with 7. The counts must have passed readable before, since they are narrowed to int
// here.
PageCount page_count(const Context &c, const Argument *args, int count, const char *const *names)
{
    PageCount k;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (!args[i].paged)
            continue;
        const int K = static_cast<int>(args[i].pages);
        if (first < 0) {
            first = i;
            k = PageCount{K, true};
        } else if (K != k.K) {
            fail(c, "pages",
                 Message("argument %d (%s) has %d pages and argument %d (%s) has %d: every paged "
                         "argument must have the same number of pages K",
                         first + 1, names[first], k.K, i + 1, names[i], K));
        }
    }
    return k;
}

void counts_fit(const Context &c, const Argument &a, int position, const char *name)
{
    // Compared as size_t, before any narrowing, so that code running after this check can convert
    // both counts to int.
    if (a.rows > static_cast<std::size_t>(INT_MAX) || a.cols > static_cast<std::size_t>(INT_MAX))
        fail(c, "size",
             Message(
                 "argument %d (%s) is too large: %llu x %llu given, at most %d rows and %d columns",
                 position, name, static_cast<unsigned long long>(a.rows),
                 static_cast<unsigned long long>(a.cols), INT_MAX, INT_MAX));
}

void *take(CallHost &host, const Context &c, std::size_t bytes, const char *what)
{
    void *block = host.take(bytes);
    // A null counts as a failure for any size, zero included, so a caller that gets control back
    // has a block.
    if (block == nullptr)
        fail(c, "memory",
             Message("the host could not provide %llu bytes for %s",
                     static_cast<unsigned long long>(bytes), what));
    return block;
}

ThreadBlocks take_threads(CallHost &host, const Context &c, std::size_t per_thread, int threads,
                          const char *what)
{
    static_assert(sizeof ThreadBlocks{}.at / sizeof(void *) == max_threads);
    ThreadBlocks blocks;
    while (blocks.count < threads && blocks.count < max_threads) {
        void *block = host.take(per_thread);
        if (block == nullptr)
            break;
        blocks.at[blocks.count++] = static_cast<unsigned char *>(block);
    }
    if (blocks.count == 0)
        fail(c, "memory",
             Message("the host could not provide %llu bytes for %s of one thread",
                     static_cast<unsigned long long>(per_thread), what));
    return blocks;
}

void give_back(CallHost &host, const ThreadBlocks &blocks)
{
    for (int i = 0; i < blocks.count; ++i)
        host.give_back(blocks.at[i]);
}

double *output(CallHost &host, const Context &c, int slot, std::size_t rows, std::size_t cols,
               const char *what)
{
    return output(host, c, slot, rows, cols, 1, what);
}

double *output(CallHost &host, const Context &c, int slot, std::size_t rows, std::size_t cols,
               std::size_t pages, const char *what)
{
    double *data = host.output(slot, rows, cols, pages);
    // A null is a failure only if the output has elements. For an empty one it is passed on, so
    // the caller must not write through the result when a dimension is zero.
    if (data == nullptr && rows != 0 && cols != 0 && pages != 0) {
        // The size is worked out in double because the product can exceed size_t and wrap.
        // Converting a double of 2^64 (about 1.845e19) or more to an unsigned integer is
        // undefined, so from 1.8e19 on the largest 64-bit value is printed instead.
        const double bytes = static_cast<double>(rows) * static_cast<double>(cols) *
                             static_cast<double>(pages) * sizeof(double);
        fail(c, "memory",
             Message("the host could not provide %llu bytes for %s",
                     bytes < 1.8e19 ? static_cast<unsigned long long>(bytes)
                                    : 18446744073709551615ull,
                     what));
    }
    return data;
}

void number(double value, char *text, std::size_t size)
{
    // Non-finite values are spelled here, the same on every platform: C
    // libraries write a NaN whose sign bit is set as "-nan", "nan" or
    // "-nan(ind)", and x86-64 arithmetic makes its NaNs with that bit set.
    if (value != value || value > DBL_MAX || value < -DBL_MAX) {
        // NaN is tested first: it fails value > 0.0 as well and would otherwise come out as
        // "-Inf".
        std::snprintf(text, size, "%s", value != value ? "NaN" : value > 0.0 ? "Inf" : "-Inf");
        return;
    }
    char scientific[32];
    int digits = 1;
    // Tries 1 to 16 significant digits and stops at the first text that reads back as the same
    // double: 1.25 fails as "1e+00" and "1.2e+00" and passes as "1.25e+00", with digits at 3.
    for (; digits < 17; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
        if (std::strtod(scientific, nullptr) == value)
            break;
    }
    // Seventeen significant digits identify any double, so this last form needs no reading back.
    if (digits == 17)
        std::snprintf(scientific, sizeof scientific, "%.16e", value);
    // The exponent is taken from the printed text, so it belongs to the digits just chosen, after
    // rounding.
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    // Decimals are the digits left after the point: 1.25 has 3 digits and exponent 0, so 2
    // decimals; 0.1 has 1 digit and exponent -1, so 1. For 10 the sum is 1 - 1 - 1 = -1, raised to
    // 0, which prints "10".
    if (exponent >= -5 && exponent < 17)
        std::snprintf(text, size, "%.*f", digits - 1 - exponent > 0 ? digits - 1 - exponent : 0,
                      value);
    else
        std::snprintf(text, size, "%s", scientific);
}

}  // namespace checks
}  // namespace ltisim
