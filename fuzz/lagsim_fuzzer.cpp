// Fuzz target: lagsim's entry point with arbitrary argument lists, and with
// valid calls of both forms mutated argument by argument.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_call.h"
#include "lagsim/lagsim.h"

namespace {

using fuzzcall::Bytes;
using fuzzcall::values;
using simhost::Array;

// A valid delayed call: non-decreasing grid from 0, positive base step,
// delay zero, inside or beyond the grid.
std::vector<Array> delayed(Bytes &in)
{
    static constexpr double steps[] = {0.0, 0.1, 0.25, 0.5, 1.0, 3e-7, 1e-6, 2e-6, 0.3};
    static constexpr double bases[] = {0.5, 0.1, 0.25, 1.0, 0.03125, 1e-3, 5.0};
    const std::size_t n = in.below(4), N = in.below(9);
    Array t = simhost::matrix(1, N);
    for (std::size_t i = 1; i < N; ++i)
        t.data()[i] = t.data()[i - 1] + steps[in.below(sizeof steps / sizeof steps[0])];
    const double h = bases[in.below(sizeof bases / sizeof bases[0])];
    double tau = 0.0;
    switch (in.below(4)) {
    case 0: break;
    case 1: tau = N > 0 ? t.data()[in.below(static_cast<unsigned>(N))] : 1.0; break;
    case 2: tau = in.value(); break;
    default: tau = steps[in.below(sizeof steps / sizeof steps[0])] * in.below(5); break;
    }
    return {values(in, n, n), values(in, n, 1),       values(in, n, n),
            values(in, n, 1), simhost::scalar(h),      values(in, 1, N),
            t,                simhost::scalar(tau),    values(in, n, 1)};
}

std::vector<Array> recurrence(Bytes &in)
{
    const std::size_t n = in.below(4), N = in.below(6);
    std::vector<Array> args{values(in, n, n), values(in, 1, n), values(in, n, n),
                            values(in, n, 1), values(in, N, 1), values(in, n, 1)};
    for (unsigned extra = in.below(4) == 0 ? 1 + in.below(4) : 0; extra > 0; --extra)
        args.push_back(fuzzcall::any_array(in));
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in(data, size);
    const int nlhs = static_cast<int>(in.below(4));
    std::vector<Array> args;
    switch (in.below(4)) {
    case 0:
        for (unsigned k = in.below(12); k > 0; --k)
            args.push_back(fuzzcall::any_array(in));
        break;
    case 1:
        args = recurrence(in);
        fuzzcall::mutate(in, args);
        break;
    default:
        args = delayed(in);
        fuzzcall::mutate(in, args);
        break;
    }

    const simhost::CallResult r = fuzzcall::checked_call(lagsim::mexFunction, nlhs, args);
    if (!r.ok)
        return 0;
    // Shapes: X is n x N; U, when asked for in the delayed form, N x 1.
    const bool nine = args.size() == 9;
    const Array &samples = args[nine ? 6 : 4];
    const std::size_t n = args[0].rows();
    const std::size_t N = samples.rows() == 1 ? samples.cols() : samples.rows();
    if (r.outputs[0].rows() != n || r.outputs[0].cols() != N)
        fuzzcall::fault("X has the wrong shape");
    if (nine && nlhs >= 2 && (!r.outputs[1] || r.outputs[1].rows() != N || r.outputs[1].cols() != 1))
        fuzzcall::fault("U missing or of the wrong shape");
    if (!nine && r.unfreed != 0)
        fuzzcall::fault("the recurrence left scratch behind");
    return 0;
}
