// SPDX-License-Identifier: BSD-3-Clause
// Fuzz target: odesim's entry point, on calls decoded by fuzz/odesim_calls.h.
//
// Every call is checked for what any call must respect (fuzz/fuzz_call.h).
// A call whose arguments have the counts, classes and shapes odesim takes
// must be accepted (it checks no value), and its y, and with two outputs its
// states x, are compared bit for bit (NaN as NaN) with the independent
// re-derivation of one RK4 step per interval in tests/reference/odesim.h, zoh
// or foh as the method's value selects: truncated toward zero, 0 is zoh and
// anything else, NaN included, foh.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/odesim_calls.h"
#include "ltisim/odesim_routines.h"
#include "odesim/entry.h"
#include "tests/reference/odesim.h"

using namespace ltisim::standalone;

namespace {

using fuzzcall::fault;
using fuzzcall::real_double;
using ltisim::standalone::Array;
using Vec = std::vector<double>;

Vec all(const Array &a)
{
    const double *p = a.data();
    return a.numel() == 0 ? Vec() : Vec(p, p + a.numel());
}

struct Call {
    oref::System system;
    bool foh = false;
};

// The call as odesim reads it, when it has the counts, classes and shapes
// odesim takes.
std::optional<Call> view(int nlhs, const std::vector<Array> &args)
{
    if (nlhs > 2 || args.size() < 7)
        return std::nullopt;
    const std::size_t read = args.size() >= 8 ? 8 : 7;
    for (std::size_t i = 0; i < read; ++i)
        if (!real_double(args[i]))
            return std::nullopt;
    const Array &A = args[0], &B = args[1], &C = args[2], &D = args[3], &u = args[4], &t = args[5],
                &x0 = args[6];
    const std::size_t n = A.cols(), m = u.cols(), p = C.rows(), L = u.rows();
    if (A.rows() != n || B.rows() != n || B.cols() != m || C.cols() != n || D.rows() != p ||
        D.cols() != m || x0.rows() != 1 || x0.cols() != n || t.rows() != L || t.cols() != 1 ||
        (read == 8 && (args[7].rows() != 1 || args[7].cols() != 1)))
        return std::nullopt;
    const double limit = 4294967295.0;  // elements of a matrix, of y, and of x
    for (double e : {1.0 * n * n, 1.0 * n * m, 1.0 * p * n, 1.0 * p * m, 1.0 * L * m, 1.0 * L * p,
                     nlhs == 2 ? 1.0 * L * n : 0.0})
        if (e > limit)
            return std::nullopt;
    Call c;
    oref::System &s = c.system;
    s.n = static_cast<int>(n);
    s.m = static_cast<int>(m);
    s.p = static_cast<int>(p);
    s.L = static_cast<int>(L);
    s.A = all(A);
    s.B = all(B);
    s.C = all(C);
    s.D = all(D);
    s.u = all(u);
    s.t = all(t);
    s.x0 = all(x0);
    c.foh = read == 8 && !(std::fabs(args[7].data()[0]) < 1.0);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzcall::Bytes in(data, size);
    const odecalls::Call call = odecalls::decode(in);
    const std::vector<Array> &args = call.args;
    // Three dimensions: an ensemble, each page of which is a call.
    fuzzcall::Ensemble ensemble;
    if (fuzzcall::ensemble_of(args, args.size() >= 8 ? 8 : args.size(), "11111010", ensemble)) {
        fuzzcall::check_ensemble(ltisim::ode::mexFunction, call.nlhs, args, ensemble);
        return 0;
    }
    const std::optional<Call> valid = view(call.nlhs, args);

    const ltisim::standalone::CallResult r =
        fuzzcall::checked_call(ltisim::ode::mexFunction, call.nlhs, args);
    if (valid && !r.ok)
        fuzzcall::faultf("refused a valid call: %s", r.error.c_str());
    if (!r.ok)
        return 0;
    if (!valid)
        fault("accepted a call whose counts, classes or shapes are not odesim's");

    // y is L x p: rows of u by rows of C; x, only with two outputs, L x n:
    // rows of u by columns of A.
    if (r.outputs[0].rows() != args[4].rows() || r.outputs[0].cols() != args[2].rows())
        fault("y has the wrong shape");
    const bool states = call.nlhs == 2;
    if (states && (r.outputs.size() < 2 || !r.outputs[1] || r.outputs[1].rows() != args[4].rows() ||
                   r.outputs[1].cols() != args[0].cols()))
        fault("x is missing or has the wrong shape");
    if (!states && r.outputs.size() > 1 && r.outputs[1])
        fault("a second output was created without being requested");

    // The numbers.
    Vec x;
    const Vec y = oref::simulate(valid->system, valid->foh, states ? &x : nullptr);
    fuzzcall::expect_same("y", r.outputs[0].data(), y, r.outputs[0].numel());
    if (states)
        fuzzcall::expect_same("x", r.outputs[1].data(), x, r.outputs[1].numel());
    return 0;
}
