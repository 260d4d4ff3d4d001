// SPDX-License-Identifier: BSD-3-Clause
// Merge of the sample grid with the delay-shifted output grid.
#include "common/pace.h"
#include "lagsim/plan.h"
#include "lagsim/simulation.h"

namespace lagsim {

int first_delayed(const double *t, int N, double tau)
{
    // An ordered comparison: a NaN time never qualifies and a NaN delay lets
    // none qualify.
    // A long scan asks the host whether the user interrupted.
    ltisim::Pace<> pace;
    int f = 0;
    while (f < N && !(t[f] >= tau)) {
        if ((f & 4095) == 0)
            pace.charge(4096);
        ++f;
    }
    return f;
}

void resample(double *um, double *tm, int *pick, int *first, int *count, const double *u,
              double tau, const double *t, int N)
{
    const int f = first_delayed(t, N, tau);
    if (f >= N) {
        mexErrMsgIdAndTxt("lagsim:delayTooLarge", "%s", "Time delay is too large");
        return;
    }
    *first = f;
    Merge merge(t, u, tau, N, f);
    Merge::Point p;
    int j = 0;
    int i = 0;
    while (merge.next(p)) {
        tm[j] = p.time;
        um[j] = p.held;
        if (p.picked)
            pick[i++] = j;
        ++j;
    }
    *count = j;
}

}  // namespace lagsim
