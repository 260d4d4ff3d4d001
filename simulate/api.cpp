// SPDX-License-Identifier: BSD-3-Clause
// The exact simulator's C++ API (ltisim/simulate.h): the checked call on
// views, with a host of the API's own.
#include "ltisim/simulate.h"

#include <utility>

#include "common/std_host.h"
#include "simulate/call.h"

namespace ltisim {
namespace {

// The eleven arguments from the views of a call (MatrixView, or PagesView
// for an ensemble): t a column, x0 and the delays as rows.
template <typename View>
void run(StdHost &host, bool states, View A, View B, View C, View D, View u,
         std::span<const double> t, View x0, View tin, View tout, Hold hold, double Ts)
{
    const double method = hold == Hold::foh ? 1.0 : 0.0;
    const auto row = [](View v) {
        v.cols = v.rows * v.cols;
        v.rows = v.cols != 0 ? 1 : 0;
        return v;
    };
    const Argument args[11] = {argument(A),       argument(B),        argument(C),
                               argument(D),       argument(u),        argument(MatrixView(t)),
                               argument(row(x0)), argument(row(tin)), argument(row(tout)),
                               argument(method),  argument(Ts)};
    ltisim::sim::call(states ? 2 : 1, 11, args, host);
}

}  // namespace

SimulateResult simulate(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                        std::span<const double> t, std::span<const double> x0,
                        const SimulateSettings &s, const Options &options)
{
    SimulateResult r;
    StdHost host(options, "ltisim");
    host.owned(0, &r.y);
    host.owned(1, &r.x);
    run<MatrixView>(host, s.states, A, B, C, D, u, t, MatrixView(x0), MatrixView(s.input_delay),
                    MatrixView(s.output_delay), s.hold, s.Ts);
    r.warnings = std::move(host.warnings);
    return r;
}

SimulatePages simulate_pages(PagesView A, PagesView B, PagesView C, PagesView D, PagesView u,
                             std::span<const double> t, PagesView x0,
                             const SimulatePagesSettings &s, const Options &options)
{
    SimulatePages r;
    StdHost host(options, "ltisim");
    host.owned(0, &r.y);
    host.owned(1, &r.x);
    run<PagesView>(host, s.states, A, B, C, D, u, t, x0, s.input_delay, s.output_delay, s.hold,
                   s.Ts);
    r.warnings = std::move(host.warnings);
    return r;
}

}  // namespace ltisim
