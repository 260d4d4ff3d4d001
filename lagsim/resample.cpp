// Merge of the sample grid with the delay-shifted output grid.
#include "lagsim/lagsim.h"

namespace lagsim {

int first_delayed(const double *t, int N, double tau)
{
    // An ordered comparison: a NaN time never qualifies and a NaN delay lets
    // none qualify.
    int f = 0;
    while (f < N && !(t[f] >= tau))
        ++f;
    return f;
}

void resample(double *um, double *tm, int *pick, int *first, int *count, const double *u,
              double tau, const double *t, int N)
{
    const int f = first_delayed(t, N, tau);
    if (f >= N) {
        mexErrMsgTxt("Time delay is too large");
        return;
    }
    *first = f;

    // i: output sample, k: input sample, j: merged point.
    int i = f;
    int k = 0;
    for (int j = 0;; ++j) {
        const double s = t[i] - tau;  // shifted time of output sample i
        const double d = t[k] - s;
        if (d > merge_tolerance) {
            // The shifted time comes first; it sees the input held since t[k-1].
            tm[j] = s;
            um[j] = u[k - 1];
            pick[i - f] = j;
            ++i;
        } else {
            tm[j] = t[k];
            um[j] = u[k];
            ++k;
            if (!(d < -merge_tolerance)) {  // coincide (a NaN d included)
                pick[i - f] = j;
                ++i;
            }
        }
        if (i == N) {
            *count = j + 1;
            return;
        }
    }
}

}  // namespace lagsim
