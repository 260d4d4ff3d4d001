// SPDX-License-Identifier: BSD-3-Clause
// lagsim's C++ API (ltisim/lagsim.h): the checked call on views, with a host
// of the API's own.
#include "ltisim/lagsim.h"
#include "ltisim/zohpair.h"

#include "common/std_host.h"
#include "lagsim/call.h"
#include "lagsim/zohpair_call.h"

namespace ltisim {
namespace {

// The nine arguments from the views of a call (MatrixView, or PagesView for
// an ensemble) and its delay (a double, or a PagesView).
template <typename View, typename Delay>
std::vector<Warning> delayed(StdHost &host, int outputs, View A, View B, View Ad, View Bd, double h,
                             View u, MatrixView t, Delay tau, View x0)
{
    // The order is the contract: call reads these by position as A, B, Ad, Bd, h, u, t, tau, x0,
    // so swapping two of equal shape would pass its size checks and give wrong results.
    const Argument args[9] = {argument(A), argument(B), argument(Ad),  argument(Bd), argument(h),
                              argument(u), argument(t), argument(tau), argument(x0)};
    // The count 9 selects the delayed form. With outputs at 1, call never asks the host for output
    // 1, and U is not produced.
    ltisim::lag::call(outputs, 9, args, host);
    // host is a reference, so without the move this return would copy the list.
    return std::move(host.warnings);
}

// The six-argument form has no h, t or tau: the number of samples N comes from u, its columns if
// it has one row, else its rows. A 1 x 50 u gives N = 50.
template <typename View>
std::vector<Warning> recurrence(StdHost &host, View A1, View B1, View A2, View B2, View u, View x0)
{
    const Argument args[6] = {argument(A1), argument(B1), argument(A2),
                              argument(B2), argument(u),  argument(x0)};
    // Exactly six arguments avoid the argumentCount warning, and this form refuses more than one
    // output.
    ltisim::lag::call(1, 6, args, host);
    return std::move(host.warnings);
}

}  // namespace

// h and t have no paged type here because call accepts pages for every argument except these two;
// all pages share one step and one time grid.
LagsimPages lagsim_pages(PagesView A, PagesView B, PagesView Ad, PagesView Bd, double h,
                         PagesView u, MatrixView t, PagesView tau, PagesView x0,
                         const Options &options)
{
    LagsimPages r;
    StdHost host(options, "lagsim");
    // The slot numbers are those call uses when it requests its outputs: 0 for X, 1 for U. They
    // must be registered before the call runs. If it throws, r is unwound and no partial result
    // reaches the caller.
    host.owned(0, &r.X);
    host.owned(1, &r.U);
    r.warnings = delayed<PagesView>(host, 2, A, B, Ad, Bd, h, u, t, tau, x0);
    return r;
}

std::vector<Warning> lagsim_pages(std::span<double> X, std::span<double> U, PagesView A,
                                  PagesView B, PagesView Ad, PagesView Bd, double h, PagesView u,
                                  MatrixView t, PagesView tau, PagesView x0,
                                  const Options &options)
{
    StdHost host(options, "lagsim");
    // X is laid out as n x N x K and U as N x 1 x K: with n = 2, N = 100 and K = 3 that is 600 and
    // 300 doubles, page k starting at 200k in X and 100k in U.
    host.into(0, X);
    host.into(1, U);
    // An empty U means the caller does not want the held inputs, so only one output is requested.
    return delayed<PagesView>(host, U.empty() ? 1 : 2, A, B, Ad, Bd, h, u, t, tau, x0);
}

RecurrencePages lagsim_recurrence_pages(PagesView A1, PagesView B1, PagesView A2, PagesView B2,
                                        PagesView u, PagesView x0, const Options &options)
{
    RecurrencePages r;
    StdHost host(options, "lagsim");
    host.owned(0, &r.X);
    r.warnings = recurrence<PagesView>(host, A1, B1, A2, B2, u, x0);
    return r;
}

LagsimResult lagsim(MatrixView A, MatrixView B, MatrixView Ad, MatrixView Bd, double h,
                    MatrixView u, MatrixView t, double tau, MatrixView x0, const Options &options)
{
    LagsimResult r;
    StdHost host(options, "lagsim");
    host.owned(0, &r.X);
    host.owned(1, &r.U);
    r.warnings = delayed<MatrixView>(host, 2, A, B, Ad, Bd, h, u, t, tau, x0);
    return r;
}

std::vector<Warning> lagsim(std::span<double> X, std::span<double> U, MatrixView A, MatrixView B,
                            MatrixView Ad, MatrixView Bd, double h, MatrixView u, MatrixView t,
                            double tau, MatrixView x0, const Options &options)
{
    StdHost host(options, "lagsim");
    host.into(0, X);
    host.into(1, U);
    return delayed<MatrixView>(host, U.empty() ? 1 : 2, A, B, Ad, Bd, h, u, t, tau, x0);
}

RecurrenceResult lagsim_recurrence(MatrixView A1, MatrixView B1, MatrixView A2, MatrixView B2,
                                   MatrixView u, MatrixView x0, const Options &options)
{
    RecurrenceResult r;
    StdHost host(options, "lagsim");
    host.owned(0, &r.X);
    r.warnings = recurrence<MatrixView>(host, A1, B1, A2, B2, u, x0);
    return r;
}

std::vector<Warning> lagsim_recurrence(std::span<double> X, MatrixView A1, MatrixView B1,
                                       MatrixView A2, MatrixView B2, MatrixView u, MatrixView x0,
                                       const Options &options)
{
    StdHost host(options, "lagsim");
    host.into(0, X);
    return recurrence<MatrixView>(host, A1, B1, A2, B2, u, x0);
}

// ZohPair has no warnings field, so host.warnings is not passed on here, unlike in the simulation
// calls.
ZohPair zohpair(MatrixView A, MatrixView B, double h)
{
    ZohPair p;
    const Options none;
    StdHost host(none, "zohpair");
    host.owned(0, &p.Ad);
    host.owned(1, &p.Bd);
    const Argument args[3] = {argument(A), argument(B), argument(h)};
    lag::zohpair_call(2, 3, args, host);
    return p;
}

}  // namespace ltisim
