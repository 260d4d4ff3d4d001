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

void sweep_pages(StdHost &host, int outputs, PagesView A, PagesView B, PagesView C, PagesView D,
                 PagesView u, std::span<const double> t, PagesView x0, Hold hold)
{
    const double method = hold == Hold::foh ? 1.0 : 0.0;
    // x0 n values per page, as the plug-in's 1 x n pages.
    PagesView x0_rows = x0;
    x0_rows.cols = x0.rows * x0.cols;
    x0_rows.rows = 1;
    const Argument args[8] = {argument(A),
                              argument(B),
                              argument(C),
                              argument(D),
                              argument(u),
                              argument(MatrixView(t)),
                              argument(x0_rows),
                              argument(method)};
    ltisim::ode::call(outputs, 8, args, host);
}

}  // namespace

OdesimPages odesim_pages(PagesView A, PagesView B, PagesView C, PagesView D, PagesView u,
                         std::span<const double> t, PagesView x0, Hold hold, bool states,
                         const Options &options)
{
    OdesimPages r;
    StdHost host(options, "odesim");
    host.owned(0, &r.y);
    host.owned(1, &r.x);
    sweep_pages(host, states ? 2 : 1, A, B, C, D, u, t, x0, hold);
    return r;
}

void odesim_pages(std::span<double> y, std::span<double> x, PagesView A, PagesView B,
                  PagesView C, PagesView D, PagesView u, std::span<const double> t, PagesView x0,
                  Hold hold, const Options &options)
{
    StdHost host(options, "odesim");
    host.into(0, y);
    host.into(1, x);
    sweep_pages(host, x.empty() ? 1 : 2, A, B, C, D, u, t, x0, hold);
}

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
