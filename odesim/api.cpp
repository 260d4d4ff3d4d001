// SPDX-License-Identifier: BSD-3-Clause
// odesim's C++ API (ltisim/odesim.h): the checked call on views, with a host
// of the API's own.
#include "ltisim/odesim.h"

#include <utility>

#include "common/std_host.h"
#include "odesim/call.h"

namespace ltisim {
namespace {

// The eight arguments from the views of a call (MatrixView, or PagesView
// for an ensemble): t a column, x0 a row (n values per page), the shapes the
// plug-in asks for.
template <typename View>
std::vector<Warning> sweep(StdHost &host, int outputs, View A, View B, View C, View D, View u,
           std::span<const double> t, View x0, Hold hold)
{
    const double method = hold == Hold::foh ? 1.0 : 0.0;
    x0.cols = x0.rows * x0.cols;
    x0.rows = 1;
    const Argument args[8] = {argument(A),
                              argument(B),
                              argument(C),
                              argument(D),
                              argument(u),
                              argument(MatrixView(t)),
                              argument(x0),
                              argument(method)};
    ltisim::ode::call(outputs, 8, args, host);
    return std::move(host.warnings);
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
    r.warnings = sweep<PagesView>(host, states ? 2 : 1, A, B, C, D, u, t, x0, hold);
    return r;
}

std::vector<Warning> odesim_pages(std::span<double> y, std::span<double> x, PagesView A,
                                  PagesView B, PagesView C, PagesView D, PagesView u,
                                  std::span<const double> t, PagesView x0, Hold hold,
                                  const Options &options)
{
    StdHost host(options, "odesim");
    host.into(0, y);
    host.into(1, x);
    return sweep<PagesView>(host, x.empty() ? 1 : 2, A, B, C, D, u, t, x0, hold);
}

OdesimResult odesim(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                    std::span<const double> t, std::span<const double> x0, Hold hold, bool states,
                    const Options &options)
{
    OdesimResult r;
    StdHost host(options, "odesim");
    host.owned(0, &r.y);
    host.owned(1, &r.x);
    r.warnings =
        sweep<MatrixView>(host, states ? 2 : 1, A, B, C, D, u, t, MatrixView(x0), hold);
    return r;
}

std::vector<Warning> odesim(std::span<double> y, std::span<double> x, MatrixView A,
                            MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                            std::span<const double> t, std::span<const double> x0, Hold hold,
                            const Options &options)
{
    StdHost host(options, "odesim");
    host.into(0, y);
    host.into(1, x);
    return sweep<MatrixView>(host, x.empty() ? 1 : 2, A, B, C, D, u, t, MatrixView(x0), hold);
}

}  // namespace ltisim
