// SPDX-License-Identifier: BSD-3-Clause
// Runs the golden cases and prints their lines, or compares them with a
// golden file:
//     ltisim_golden                 print every line
//     ltisim_golden <golden file>   compare; report the first differing line
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/simd/isa.h"
#include "lagsim/entry.h"
#include "odesim/entry.h"
#include "tests/golden/golden.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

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
    golden::all_cases(report, {ltisim::lag::mexFunction, ltisim::ode::mexFunction, true});
    if (argc < 2) {
        // The same bytes on every platform: no CR before each newline.
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::fwrite(report.lines().data(), 1, report.lines().size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return golden::check(report.lines(), argv[1]) ? 0 : 1;
}
