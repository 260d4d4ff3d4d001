// SPDX-License-Identifier: BSD-3-Clause
// The golden-result program: every routine of lagsim and odesim run on a
// fixed table of cases, every result written as text that any two builds
// can compare byte for byte.
//
// Line format, one result per line (values eight to a line):
//     <case> <item>[<index of the first value>] <value> <value> ...
//     <case> <item> = <integer> <integer> ...
//     <case> <item>: <text>           (messages and printed text, \t \n \\ escaped)
// A double is the 16 hex digits of its IEEE 754 bit pattern, so +0.0 and
// -0.0 differ; every NaN is written "nan", since the sign and payload of a
// NaN that an operation produces are the processor's (x86-64 sets the sign
// bit, arm64 does not) and carry no value.
//
// Inputs are exact literals or come from Random below, never from the
// platform's <random> distributions or its maths library, so every build
// starts from the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/standalone.h"

namespace golden {

using Vec = std::vector<double>;

// Collects the lines of the run.
class Report {
public:
    // Starts a case; the lines after it carry its name.
    void begin(std::string name) { name_ = std::move(name); }

    void values(const std::string &item, const double *v, std::size_t count);
    void values(const std::string &item, const Vec &v) { values(item, v.data(), v.size()); }
    void ints(const std::string &item, const int *v, std::size_t count);
    void text(const std::string &item, const std::string &s);

    const std::string &lines() const { return lines_; }

private:
    void head(const std::string &item);  // "<case> <item>"

    std::string name_;
    std::string lines_;
};

// The bit pattern of v as 16 hex digits, or "nan".
std::string bits(double v);

// SplitMix64: the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [lo, hi), from 53 random bits.
    double uniform(double lo, double hi);
    // 0 .. n-1.
    int below(int n);
    Vec vec(std::size_t count, double lo = -1.0, double hi = 1.0);

private:
    std::uint64_t state_;
};

// "3x4"
std::string dims(long long rows, long long cols);

// Elements of a rows x cols block; 0 when either count is 0 or less.
std::size_t area(long long rows, long long cols);

constexpr double sentinel = 1234.5;  // fills what a routine must not write
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// count doubles and one more past the end, all sentinel: the result shows
// what a routine wrote, and a write past the end would show too.
Vec block(std::size_t count);

// An array of rows x cols x pages from values (pages 0: a matrix).
ltisim::standalone::Array stack(std::size_t rows, std::size_t cols, std::size_t pages,
                                const Vec &values);
// Page k of such an array, or the matrix itself.
ltisim::standalone::Array page(const ltisim::standalone::Array &a, std::size_t k);

// The warnings of an entry point's call (identifier and message), then its
// outputs, or its error's message and identifier; and a line for anything a
// call must never do to its host (write into an argument, store an output
// it was not given or before an error, free memory it did not take).
void show(Report &r, const ltisim::standalone::CallResult &c);

// Runs groups of cases in turn, each drawing from a generator of its own
// seed: a case added to one group leaves the inputs of the others alone.
struct Group {
    void (*run)(Report &r, Random &rng);
    std::uint64_t seed;
};
void run_groups(Report &r, std::initializer_list<Group> groups);

using ltisim::standalone::MexFunction;

// The entry points through which the cases of the gateways call each
// module, and whether the cases of the other routines run. The golden
// program runs every case, through the modules' own gateways; the driver of
// the Windows plug-ins runs one module's entry cases alone, through the
// mexFunction of the plug-in it loaded.
struct Entries {
    MexFunction lagsim = nullptr;  // none: lagsim's entry cases do not run
    MexFunction odesim = nullptr;
    bool routines = true;
};

// A group of cases of one entry point, which they call through `entry`.
struct EntryGroup {
    void (*run)(Report &r, Random &rng, MexFunction entry);
    std::uint64_t seed;
};
// Runs them, each from its own seed as above; none when entry is null.
void run_groups(Report &r, MexFunction entry, std::initializer_list<EntryGroup> groups);

// The cases of each part, appended to the report.
void lagsim_kernel_cases(Report &r);                 // matrix kernel, factorisations
void lagsim_cases(Report &r, const Entries &e);      // simulation and entry point
void odesim_cases(Report &r, const Entries &e);
void zohpair_cases(Report &r);                       // zero-order-hold pair
void ensemble_cases(Report &r, const Entries &e);    // pages of both plug-ins
void malformed_cases(Report &r, const Entries &e);   // calls both must refuse
void simulate_cases(Report &r);                      // the exact simulator (C++ API)

// Every part in its turn: the lines of golden.txt, or those of the entry
// cases that `e` names.
void all_cases(Report &r, const Entries &e);

// Whether a line of the report is one of a case of `module`'s entry point
// ("lagsim" or "odesim").
bool entry_line(const std::string &line, const std::string &module);

// Compares the report's lines with those of the golden file that `keep`
// accepts (every line when it is null); on the first difference prints both
// lines and returns false.
bool check(const std::string &run, const char *path,
           const std::function<bool(const std::string &line)> &keep = {});

}  // namespace golden
