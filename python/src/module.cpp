// SPDX-License-Identifier: BSD-3-Clause
// ltisim._core: one binding per function of the C++ API. Each takes its
// operands as views of the caller's arrays and its outputs as arrays the
// Python layer made (or returns owned results as NumPy arrays, no copy),
// runs the call without the GIL and returns the call's warnings as
// (identifier, message) pairs; the Python layer (ltisim/) does shapes,
// keywords and warnings.warn. To add a function: a binding here in the
// pattern below, its wrapper in ltisim/, its stub comes from the build.
#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <cstdint>
#include <exception>
#include <utility>

#include "arrays.h"
#include "interrupt.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagstep.h"
#include "ltisim/odesim.h"
#include "ltisim/version.h"
#include "ltisim/zohpair.h"

namespace ltisim::python {
namespace {

// Runs call(options) without the GIL, Ctrl-C watched when its work (in
// multiply-adds, roughly) is long enough to need it (interrupt.h); the
// warnings it returns as a list. A pending Ctrl-C is honoured first.
template <typename Call>
nb::list run(int threads, double work, Call &&call)
{
    if (PyErr_CheckSignals() != 0)
        throw nb::python_error();
    Options options;
    options.threads = threads;
    std::vector<Warning> warnings;
    {
        InterruptWatch watch(options, work);
        nb::gil_scoped_release release;  // given back before the watch ends
        warnings = call(options);
    }
    return warning_list(warnings);
}

// ltisim::Error as ltisim.Error(identifier, message); an interrupted call
// as whatever Python's SIGINT handler raises (KeyboardInterrupt).
void translate(const std::exception_ptr &thrown, void *)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const Error &e) {
        if (e.identifier() == "ltisim:interrupted" && PyErr_CheckSignals() != 0)
            return;
        try {
            nb::object type = nb::module_::import_("ltisim._errors").attr("Error");
            nb::object error = type(e.identifier(), e.message());
            PyErr_SetObject(type.ptr(), error.ptr());
        } catch (nb::python_error &failed) {
            failed.restore();
        }
    }
}

// The single-trajectory forms take what the Python layer passes them, and
// what a caller's arrays already are in the common case (the wrappers try
// those first): matrices of at most two axes, vectors of one. Anything else
// is a TypeError, and the wrapper takes its general path.
void single(std::initializer_list<const In *> matrices, std::initializer_list<const In *> vectors)
{
    for (const In *a : matrices)
        if (a->ndim() > 2)
            throw nb::type_error("a matrix of more than two axes");
    for (const In *a : vectors)
        if (a->ndim() != 1)
            throw nb::type_error("a vector of other than one axis");
}

// The page count of an ensemble: K of its first paged operand.
double page_count(std::initializer_list<const In *> operands)
{
    for (const In *a : operands)
        if (a->ndim() == 3)
            return double(a->shape(2));
    return 1.0;
}

// lagsim's work: each sample and each whole base step of the longest
// interval (the tables are built by stepping through the powers of Ad),
// bounded by the span of t over h. NaN when t is not finite: watched.
double lagsim_work(const In &A, const In &t, double h, double K)
{
    const double n = double(A.ndim() ? A.shape(0) : 1) + 1;
    const double span = t.size() && t.ndim() == 1 ? last(t) - t.data()[0] : 0.0;
    return K * (4 * n * n * double(t.size()) + n * n * n * (span > 0 ? span / h : 0.0));
}

nb::list lagsim(Out X, Out U, In A, In B, In Ad, In Bd, double h, In u, In t, double tau, In x0,
                int threads)
{
    single({&A, &Ad}, {&B, &Bd, &u, &t, &x0});
    Operands ops;
    return run(threads, lagsim_work(A, t, h, 1.0), [&](const Options &o) {
        return ltisim::lagsim(into(X), into(U), ops.matrix(A), ops.matrix(B), ops.matrix(Ad),
                              ops.matrix(Bd), h, ops.matrix(u), ops.matrix(t), tau, ops.matrix(x0),
                              o);
    });
}

nb::list lagsim_pages(Out X, Out U, In A, In B, In Ad, In Bd, double h, In u, In t, In tau, In x0,
                      int threads)
{
    const double K = page_count({&A, &B, &Ad, &Bd, &u, &tau, &x0});
    Operands ops;
    return run(threads, lagsim_work(A, t, h, K), [&](const Options &o) {
        return ltisim::lagsim_pages(into(X), into(U), ops.pages(A), ops.pages(B), ops.pages(Ad),
                                    ops.pages(Bd), h, ops.pages(u), ops.matrix(t), ops.pages(tau),
                                    ops.pages(x0), o);
    });
}

nb::list lagsim_recurrence(Out X, In A1, In B1, In A2, In B2, In u, In x0, int threads)
{
    single({&A1, &A2}, {&B1, &B2, &u, &x0});
    const double n = double(A1.shape(0)) + 1;
    Operands ops;
    return run(threads, 4 * n * n * double(u.size()), [&](const Options &o) {
        return ltisim::lagsim_recurrence(into(X), ops.matrix(A1), ops.matrix(B1), ops.matrix(A2),
                                         ops.matrix(B2), ops.matrix(u), ops.matrix(x0), o);
    });
}

// The recurrence's ensemble returns owned pages (no form into the caller's
// memory): X n x N x K, handed to NumPy as K x N x n in C order.
nb::tuple lagsim_recurrence_pages(In A1, In B1, In A2, In B2, In u, In x0, int threads)
{
    RecurrencePages r;
    Operands ops;
    const double n = double(A1.shape(0)) + 1;
    const double K = u.ndim() == 3 ? 1.0 : page_count({&A1, &B1, &A2, &B2, &x0});  // u.size(): N K
    const double work = 4 * n * n * double(u.size()) * K;
    nb::list warnings = run(threads, work, [&](const Options &o) {
        r = ltisim::lagsim_recurrence_pages(ops.pages(A1), ops.pages(B1), ops.pages(A2),
                                            ops.pages(B2), ops.pages(u), ops.pages(x0), o);
        return std::move(r.warnings);
    });
    const std::size_t shape[3] = {r.X.pages, r.X.cols, r.X.rows};
    const std::int64_t strides[3] = {std::int64_t(r.X.rows * r.X.cols), std::int64_t(r.X.rows), 1};
    return nb::make_tuple(give(std::move(r.X.values), 3, shape, strides), warnings);
}

// odesim's work: four stages per sample, each (n + m) x (n + p) or so.
double odesim_work(const In &A, const In &B, const In &C, const In &t, double K)
{
    const double n = double(A.ndim() ? A.shape(0) : 1), m = double(B.ndim() >= 2 ? B.shape(1) : 1),
                 p = double(C.ndim() ? C.shape(0) : 1);
    return 4 * K * double(t.size()) * (n + m + 1) * (n + p + 1);
}

nb::list odesim(Out y, Out x, In A, In B, In C, In D, In u, In t, In x0, bool foh, int threads)
{
    single({&A, &B, &C, &D, &u}, {&t, &x0});
    Operands ops;
    return run(threads, odesim_work(A, B, C, t, 1.0), [&](const Options &o) {
        return ltisim::odesim(into(y), into(x), ops.matrix(A), ops.matrix(B), ops.matrix(C),
                              ops.matrix(D), ops.matrix(u), ops.values(t), ops.values(x0),
                              foh ? Hold::foh : Hold::zoh, o);
    });
}

nb::list odesim_pages(Out y, Out x, In A, In B, In C, In D, In u, In t, In x0, bool foh,
                      int threads)
{
    const double K = page_count({&A, &B, &C, &D, &u, &x0});
    Operands ops;
    return run(threads, odesim_work(A, B, C, t, K), [&](const Options &o) {
        return ltisim::odesim_pages(into(y), into(x), ops.pages(A), ops.pages(B), ops.pages(C),
                                    ops.pages(D), ops.pages(u), ops.values(t), ops.pages(x0),
                                    foh ? Hold::foh : Hold::zoh, o);
    });
}

// (Ad, Bd), each Fortran-ordered as the C++ API gives them.
nb::tuple zohpair(In A, In B, double h)
{
    ZohPair p;
    Operands ops;
    {
        nb::gil_scoped_release release;  // short: no Ctrl-C watch
        p = ltisim::zohpair(ops.matrix(A), ops.matrix(B), h);
    }
    const std::size_t ad_shape[2] = {p.Ad.rows, p.Ad.cols}, bd_shape[2] = {p.Bd.rows, p.Bd.cols};
    const std::int64_t ad_strides[2] = {1, std::int64_t(p.Ad.rows)},
                       bd_strides[2] = {1, std::int64_t(p.Bd.rows)};
    return nb::make_tuple(give(std::move(p.Ad.values), 2, ad_shape, ad_strides),
                          give(std::move(p.Bd.values), 2, bd_shape, bd_strides));
}

// (h, Ad, Bd), Ad and Bd Fortran-ordered; steps absent: the fewest.
nb::tuple lagstep(In A, In B, In t, double tau, std::optional<long long> steps)
{
    LagStep s;
    Operands ops;
    {
        nb::gil_scoped_release release;  // short: no Ctrl-C watch
        s = steps ? ltisim::lagstep(ops.matrix(A), ops.matrix(B), ops.matrix(t), tau, *steps)
                  : ltisim::lagstep(ops.matrix(A), ops.matrix(B), ops.matrix(t), tau);
    }
    const std::size_t ad_shape[2] = {s.Ad.rows, s.Ad.cols}, bd_shape[2] = {s.Bd.rows, s.Bd.cols};
    const std::int64_t ad_strides[2] = {1, std::int64_t(s.Ad.rows)},
                       bd_strides[2] = {1, std::int64_t(s.Bd.rows)};
    return nb::make_tuple(s.h, give(std::move(s.Ad.values), 2, ad_shape, ad_strides),
                          give(std::move(s.Bd.values), 2, bd_shape, bd_strides));
}

}  // namespace
}  // namespace ltisim::python

NB_MODULE(_core, m)
{
    using namespace ltisim::python;
    namespace nb = nanobind;
    record_main_thread();
    nb::register_exception_translator(translate);
    m.attr("__version__") = LTISIM_VERSION;

    // Every array argument exactly as the Python layer lays it out.
    auto a = [](const char *name) { return nb::arg(name).noconvert(); };
    auto out = [](const char *name) { return nb::arg(name).noconvert().none(); };
    m.def("lagsim", &lagsim, out("X"), out("U"), a("A"), a("B"), a("Ad"), a("Bd"), nb::arg("h"),
          a("u"), a("t"), nb::arg("tau"), a("x0"), nb::arg("threads"));
    m.def("lagsim_pages", &lagsim_pages, out("X"), out("U"), a("A"), a("B"), a("Ad"), a("Bd"),
          nb::arg("h"), a("u"), a("t"), a("tau"), a("x0"), nb::arg("threads"));
    m.def("lagsim_recurrence", &lagsim_recurrence, out("X"), a("A1"), a("B1"), a("A2"), a("B2"),
          a("u"), a("x0"), nb::arg("threads"));
    m.def("lagsim_recurrence_pages", &lagsim_recurrence_pages, a("A1"), a("B1"), a("A2"), a("B2"),
          a("u"), a("x0"), nb::arg("threads"));
    m.def("odesim", &odesim, out("y"), out("x"), a("A"), a("B"), a("C"), a("D"), a("u"), a("t"),
          a("x0"), nb::arg("foh"), nb::arg("threads"));
    m.def("odesim_pages", &odesim_pages, out("y"), out("x"), a("A"), a("B"), a("C"), a("D"), a("u"),
          a("t"), a("x0"), nb::arg("foh"), nb::arg("threads"));
    m.def("zohpair", &zohpair, a("A"), a("B"), nb::arg("h"));
    m.def("lagstep", &lagstep, a("A"), a("B"), a("t"), nb::arg("tau"), nb::arg("steps").none());
}
