// SPDX-License-Identifier: BSD-3-Clause
// odesim's C++ API (ltisim/odesim.h): the checked call on views, with a host
// of the API's own.
#include "ltisim/odesim.h"

#include "common/std_host.h"
#include "odesim/call.h"

namespace ltisim {
namespace {

void sweep(StdHost &host, int outputs, MatrixView A, MatrixView B, MatrixView C, MatrixView D,
           MatrixView u, std::span<const double> t, std::span<const double> x0, Hold hold)
{
    const double method = hold == Hold::foh ? 1.0 : 0.0;
    // t a column, x0 a row: the shapes the plug-in asks for.
    const Argument args[8] = {argument(A),
                              argument(B),
                              argument(C),
                              argument(D),
                              argument(u),
                              argument(MatrixView(t)),
                              argument(MatrixView::row(x0)),
                              argument(method)};
    ltisim::ode::call(outputs, 8, args, host);
}

}  // namespace

OdesimResult odesim(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                    std::span<const double> t, std::span<const double> x0, Hold hold, bool states,
                    const Options &options)
{
    OdesimResult r;
    StdHost host(options, "odesim");
    host.owned(0, &r.y);
    host.owned(1, &r.x);
    sweep(host, states ? 2 : 1, A, B, C, D, u, t, x0, hold);
    return r;
}

void odesim(std::span<double> y, std::span<double> x, MatrixView A, MatrixView B, MatrixView C,
            MatrixView D, MatrixView u, std::span<const double> t, std::span<const double> x0,
            Hold hold, const Options &options)
{
    StdHost host(options, "odesim");
    host.into(0, y);
    host.into(1, x);
    sweep(host, x.empty() ? 1 : 2, A, B, C, D, u, t, x0, hold);
}

}  // namespace ltisim
