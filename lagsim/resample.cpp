// SPDX-License-Identifier: BSD-3-Clause
// Merge of the sample grid with the delay-shifted output grid.
#include "host/mex_api.h"
#include "lagsim/host_interrupt.h"
#include "lagsim/plan.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::host_api;

namespace ltisim::lag {

void resample(double *um, double *tm, int *pick, int *first, int *count, const double *u,
              double tau, const double *t, int N)
{
    const int f = first_delayed(t, N, tau, host_interrupt);
    if (f >= N) {
        mexErrMsgIdAndTxt("lagsim:delayTooLarge", "%s", "Time delay is too large");
        return;
    }
    *first = f;
    Merge merge(t, u, tau, N, f);
    Merge::Point p;
    int j = 0;
    int i = 0;
    // With t = 0, 1, 2 and tau = 0.5, f is 1 and the shifted times 0.5 and 1.5 land at merged
    // points 1 and 3, so pick becomes 1, 3.
    while (merge.next(p)) {
        tm[j] = p.time;
        um[j] = p.held;
        // Indices are stored in ascending order, which local_rk4 needs when it walks pick once,
        // forward, as its reset list.
        if (p.picked)
            pick[i++] = j;
        ++j;
    }
    *count = j;
}

}  // namespace ltisim::lag
