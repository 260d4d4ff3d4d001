// SPDX-License-Identifier: BSD-3-Clause
// Runs the golden cases and prints their lines, or compares them with a
// golden file:
//     ltisim_golden                 print every line
//     ltisim_golden <golden file>   compare; report the first differing line
#include "tests/golden/golden.h"
#include "common/simd/isa.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

using namespace ltisim::standalone;
#endif

namespace golden {

std::string bits(double v)
{
    if (v != v)
        return "nan";
    auto b = std::bit_cast<std::uint64_t>(v);
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, b >>= 4)
        s[static_cast<std::size_t>(i)] = digits[b & 15u];
    return s;
}

void Report::head(const std::string &item) { lines_.append(name_).append(1, ' ').append(item); }

void Report::values(const std::string &item, const double *v, std::size_t count)
{
    constexpr std::size_t per_line = 8;
    std::size_t first = 0;
    do {
        head(item);
        lines_.append(1, '[').append(std::to_string(first)).append(1, ']');
        for (std::size_t i = first; i < count && i < first + per_line; ++i)
            lines_.append(1, ' ').append(bits(v[i]));
        lines_.append(1, '\n');
        first += per_line;
    } while (first < count);
}

void Report::ints(const std::string &item, const int *v, std::size_t count)
{
    head(item);
    lines_.append(" =");
    for (std::size_t i = 0; i < count; ++i)
        lines_.append(1, ' ').append(std::to_string(v[i]));
    lines_.append(1, '\n');
}

void Report::text(const std::string &item, const std::string &s)
{
    head(item);
    lines_.append(": ");
    for (char c : s) {
        if (c == '\n')
            lines_.append("\\n");
        else if (c == '\t')
            lines_.append("\\t");
        else if (c == '\\')
            lines_.append("\\\\");
        else
            lines_.append(1, c);
    }
    lines_.append(1, '\n');
}

std::uint64_t Random::next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform(double lo, double hi)
{
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
}

int Random::below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

Vec Random::vec(std::size_t count, double lo, double hi)
{
    Vec v(count);
    for (double &e : v)
        e = uniform(lo, hi);
    return v;
}

std::string dims(long long rows, long long cols)
{
    return std::to_string(rows) + "x" + std::to_string(cols);
}

std::size_t area(long long rows, long long cols)
{
    return rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)
                                : 0;
}

Vec block(std::size_t count) { return Vec(count + 1, sentinel); }

void run_groups(Report &r, std::initializer_list<Group> groups)
{
    for (const Group &g : groups) {
        Random rng(g.seed);
        g.run(r, rng);
    }
}

void show(Report &r, const ltisim::standalone::CallResult &c)
{
    if (!c.ok) {
        r.text("error", c.error);
        return;
    }
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
        const std::string slot = "out" + std::to_string(i);
        if (!c.outputs[i])
            r.text(slot, "not stored");
        else
            r.values(slot + ":" +
                         dims(static_cast<long long>(c.outputs[i].rows()),
                              static_cast<long long>(c.outputs[i].cols())),
                     c.outputs[i].values());
    }
}

}  // namespace golden

namespace {

// Compares the run with the golden file line by line; on the first
// difference prints both lines and returns false.
bool check(const std::string &run, const char *path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "ltisim_golden: cannot read " << path << "\n";
        return false;
    }
    std::istringstream ours(run);
    std::string want, got;
    for (long line = 1;; ++line) {
        const bool more_want = static_cast<bool>(std::getline(file, want));
        const bool more_got = static_cast<bool>(std::getline(ours, got));
        if (more_want && !want.empty() && want.back() == '\r')
            want.pop_back();  // a golden file checked out with CRLF line ends
        if (!more_want && !more_got) {
            std::cout << "ltisim_golden: identical to " << path << " (" << line - 1 << " lines)\n";
            return true;
        }
        if (more_want && more_got && want == got)
            continue;
        std::cout << "ltisim_golden: first difference from " << path << " at line " << line
                  << "\n  golden: " << (more_want ? want : "(end of file)")
                  << "\n  this build: " << (more_got ? got : "(end of output)") << "\n";
        return false;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // The golden results hold on every instruction set the kernels are built
    // for; LTISIM_SIMD picks one, and a set this machine lacks is skipped
    // rather than silently replaced by another.
    if (const char *asked = std::getenv("LTISIM_SIMD")) {
        if (std::strcmp(asked, ltisim::simd::name(ltisim::simd::choose())) != 0) {
            std::fprintf(stderr, "ltisim_golden: instruction set %s not available here: skipped\n",
                         asked);
            return 77;
        }
        std::fprintf(stderr, "ltisim_golden: kernels for %s\n", asked);
    }
    golden::Report report;
    golden::lagsim_kernel_cases(report);
    golden::lagsim_cases(report);
    golden::odesim_cases(report);
    golden::zohpair_cases(report);  // new groups go last: the lines before stay put
    golden::ensemble_cases(report);
    if (argc < 2) {
        // The same bytes on every platform: no CR before each newline.
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::fwrite(report.lines().data(), 1, report.lines().size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return check(report.lines(), argv[1]) ? 0 : 1;
}
