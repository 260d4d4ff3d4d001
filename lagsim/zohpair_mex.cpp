// SPDX-License-Identifier: BSD-3-Clause
// The plug-in __zohpair__, inst/zohpair.m's arithmetic:
//     [Ad, Bd] = __zohpair__ (A, B, h)
// A (n x n) and B (n x m) real dense double, h a real double scalar. zohpair
// checks everything first (finite values, h > 0, B as a row); here only what
// keeps the call inside its arrays is checked, so that a direct call with
// anything else fails cleanly instead of reading past an argument.
#include <cstddef>
#include <cstdint>

#include "host/checks.h"
#include "host/mex_exports.h"
#include "lagsim/zohpair.h"

namespace {

void zohpair_gateway(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const hostcheck::Context c{"zohpair"};
    if (nrhs != 3) {
        hostcheck::fail(c, "arguments", "expected 3 arguments (A, B, h), but %d were given", nrhs);
        return;
    }
    if (nlhs > 2) {
        hostcheck::fail(c, "outputs", "gives at most 2 outputs (Ad, Bd), but %d were requested",
                        nlhs);
        return;
    }
    int n = 0, cols = 0, rows = 0, m = 0, h_rows = 0, h_cols = 0;
    if (!hostcheck::real_double(c, prhs[0], 1, "A") ||
        !hostcheck::counts(c, prhs[0], 1, "A", &n, &cols) ||
        !hostcheck::real_double(c, prhs[1], 2, "B") ||
        !hostcheck::counts(c, prhs[1], 2, "B", &rows, &m) ||
        !hostcheck::real_double(c, prhs[2], 3, "h") ||
        !hostcheck::counts(c, prhs[2], 3, "h", &h_rows, &h_cols))
        return;
    if (cols != n) {
        hostcheck::fail(c, "size", "argument 1 (A) must be a square matrix: %d x %d given", n,
                        cols);
        return;
    }
    if (rows != n) {
        hostcheck::fail(c, "size", "argument 2 (B) must have as many rows as A (%d): %d x %d given",
                        n, rows, m);
        return;
    }
    if (h_rows != 1 || h_cols != 1) {
        hostcheck::fail(c, "size", "argument 3 (h) must be a scalar: %d x %d given", h_rows,
                        h_cols);
        return;
    }
    // The scratch, and room for Bd when it is not an output.
    const std::size_t work = ltisim::zohpair_scratch(n, m);
    const std::size_t spare = nlhs > 1 ? 0 : static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    if (work > SIZE_MAX / sizeof(double) - spare) {
        hostcheck::fail(c, "memory", "the scratch of %d states and %d inputs does not fit in memory",
                        n, m);
        return;
    }
    double *scratch = static_cast<double *>(
        hostcheck::take(c, (work + spare) * sizeof(double), "the scratch"));
    if (scratch == nullptr)
        return;
    mxArray *Ad = hostcheck::create_unfilled(c, static_cast<std::size_t>(n),
                                             static_cast<std::size_t>(n), "Ad");
    if (Ad == nullptr)
        return;
    mxArray *Bd = nullptr;
    if (nlhs > 1) {
        Bd = hostcheck::create_unfilled(c, static_cast<std::size_t>(n),
                                        static_cast<std::size_t>(m), "Bd");
        if (Bd == nullptr)
            return;
    }
    ltisim::zohpair_1(mxGetPr(Ad), Bd != nullptr ? mxGetPr(Bd) : scratch + work,
                      mxGetPr(prhs[0]), mxGetPr(prhs[1]), n, m, *mxGetPr(prhs[2]), scratch);
    mxFree(scratch);
    plhs[0] = Ad;
    if (Bd != nullptr)
        plhs[1] = Bd;
}

}  // namespace

LTISIM_MEX_EXPORTS(zohpair_gateway)
