// SPDX-License-Identifier: BSD-3-Clause
// The checked exact pair (lagsim/zohpair_call.h).
#include "lagsim/zohpair_call.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "common/checks.h"
#include "common/guard.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {
namespace {

using ltisim::checks::fail;
using ltisim::checks::Message;
using ltisim::checks::Number;

// The first element that is not finite: its (row, column), from 1.
void finite(const ltisim::checks::Context &c, const ltisim::Argument &a, int position,
            const char *name)
{
    // The scan runs down each column in turn, so with several bad elements the one reported is the
    // first in storage order. An empty argument passes, as the loops never run.
    for (std::size_t j = 0; j < a.cols; ++j)
        for (std::size_t i = 0; i < a.rows; ++i) {
            const double v = a.data[i + j * a.rows];
            // Written as a negated range test because NaN fails both comparisons; this way it is
            // caught together with the two infinities.
            if (!(v >= -DBL_MAX && v <= DBL_MAX))
                fail(c, "value",
                     Message("argument %d (%s) must be finite: %s(%llu,%llu) = %s", position, name,
                             name, static_cast<unsigned long long>(i + 1),
                             static_cast<unsigned long long>(j + 1), Number(v).text));
        }
}

void checked(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    const ltisim::checks::Context c{"zohpair"};
    if (nrhs != 3)
        fail(c, "arguments", Message("expected 3 arguments (A, B, h), but %d were given", nrhs));
    if (nlhs > 2)
        fail(c, "outputs",
             Message("gives at most 2 outputs (Ad, Bd), but %d were requested", nlhs));
    const char *names[3] = {"A", "B", "h"};
    for (int i = 0; i < 3; ++i)
        ltisim::checks::readable(c, args[i], i + 1, names[i]);
    const ltisim::Argument &A = args[0], &B = args[1], &h = args[2];
    const int n = static_cast<int>(A.rows), m = static_cast<int>(B.cols);
    if (A.cols != A.rows)
        fail(c, "size",
             Message("argument 1 (A) must be a square matrix: %llu x %llu given",
                     static_cast<unsigned long long>(A.rows),
                     static_cast<unsigned long long>(A.cols)));
    if (B.rows != A.rows)
        fail(c, "size",
             Message("argument 2 (B) must have as many rows as A (%d): %llu x %llu given", n,
                     static_cast<unsigned long long>(B.rows),
                     static_cast<unsigned long long>(B.cols)));
    if (h.rows != 1 || h.cols != 1)
        fail(c, "size",
             Message("argument 3 (h) must be a scalar: %llu x %llu given",
                     static_cast<unsigned long long>(h.rows),
                     static_cast<unsigned long long>(h.cols)));
    finite(c, A, 1, "A");
    finite(c, B, 2, "B");
    const double step = h.data[0];
    if (!(step > 0.0 && step <= DBL_MAX))
        fail(c, "value",
             Message("argument 3 (h) must be a positive finite step: %s given", Number(step).text));

    // The scratch, and room for Bd when it is not an output.
    const std::size_t work = zohpair_scratch(n, m);
    const std::size_t spare =
        nlhs > 1 ? 0 : static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    if (work > SIZE_MAX / sizeof(double) - spare)
        fail(c, "memory",
             Message("the scratch of %d states and %d inputs does not fit in memory", n, m));
    double *Ad = ltisim::checks::output(host, c, 0, static_cast<std::size_t>(n),
                                        static_cast<std::size_t>(n), "Ad");
    double *Bd = nlhs > 1 ? ltisim::checks::output(host, c, 1, static_cast<std::size_t>(n),
                                                   static_cast<std::size_t>(m), "Bd")
                          : nullptr;
    auto *scratch = static_cast<double *>(
        ltisim::checks::take(host, c, (work + spare) * sizeof(double), "the scratch"));
    zohpair_1(Ad, Bd != nullptr ? Bd : scratch + work, A.data, B.data, n, m, step, scratch);
}

}  // namespace

void zohpair_call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    ltisim::guarded("zohpair", [&] { checked(nlhs, nrhs, args, host); });
}

}  // namespace ltisim::lag
