// SPDX-License-Identifier: BSD-3-Clause
// Whether odesim's sampling intervals are short enough for A: the entry
// point's odesim:stepSize. The longest interval times a lower bound of A's
// spectral radius rho(A), so that the warning never fires for a step that
// RK4 takes well. Internal to the module.
#pragma once

#include "common/call_host.h"

namespace ltisim::ode {

// Above this, dt rho(A) is beyond where the help's accuracy holds (one RK4
// step per interval, error falling 16-fold as dt halves: dt rho well below
// 1); beyond rk4_real_limit a step amplifies a mode of a real eigenvalue.
constexpr double step_accuracy_limit = 1.0;
constexpr double rk4_real_limit = 2.785293563405282;  // 1 + z + z^2/2 + z^3/6 + z^4/24 = 1

// One paced pass over t[0 .. L-1]: the first sample i with t[i] < t[i-1],
// and the first longest interval |t[i+1] - t[i]| (NaNs passed over), by
// its index i; -1 where there is none.
struct TimeScan {
    int decreasing = -1;
    int longest = -1;
};
TimeScan scan_times(const double *t, int L, const ltisim::Interrupt &stop);

// A lower bound of rho(A) for the n x n column-major A, from traces of its
// powers: |tr A^k| <= n rho(A)^k for every k, so (|tr A^k| / n)^(1/k) is
// one, less the rounding of tr A^k, bounded alongside through the powers
// of |A|. k = 1, 2, 4, .. 2^powers (powers at most 6): k = 1 and 2 cost
// O(n^2); each further k one squaring of A and of |A| (4 n^3 operations),
// so powers = 2 takes two squarings, 6 six. The traces are exact functions
// of the spectrum (tr A^k is the sum of the eigenvalues' k-th powers,
// whatever A's non-normality), so for a real spectrum the bound is within
// a factor n^(-1/k) of rho(A) for the largest even k; a dominant complex
// pair whose angle makes one power's trace cancel has the next one's not
// cancel. A spectrum of equal magnitudes spread around the circle can make
// every trace small: the bound may then fall far short, never above it.
// scratch holds 4 n^2 doubles when powers >= 2. 0 for a matrix that is not
// finite.
double spectral_radius_bound(const double *A, int n, int powers, double *scratch);

struct StepCheck {
    int page = -1;  // the first page found too coarse (from 1; 0 without pages); -1: none
    int interval = -1;  // the longest interval: from t[interval] to t[interval + 1]
    double dt = 0.0;
    double rho = 0.0;  // the bound of rho(A)
};

// The pages of A (K of them, n x n each, or one shared) against the longest
// interval of t (from scan_times), each bound with the powers that cost a few per cent of its
// page's share of the call (m inputs, p outputs, the host's own time); its
// scratch from host (none: k = 1 and 2 alone).
StepCheck check_step_size(const double *A, bool A_paged, int n, int m, int p, int K,
                          const double *t, int L, int longest, CallHost &host,
                          const ltisim::Interrupt &stop);

}  // namespace ltisim::ode
