// Fuzz target: odesim's entry point with arbitrary argument lists, and with
// valid calls (any numbers of states, inputs and outputs, zoh or foh)
// mutated argument by argument.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_call.h"
#include "odesim/odesim.h"

namespace {

using fuzzcall::Bytes;
using fuzzcall::values;
using simhost::Array;

std::vector<Array> valid(Bytes &in)
{
    const std::size_t n = in.below(4), m = in.below(3), p = in.below(3), L = in.below(7);
    std::vector<Array> args{values(in, n, n), values(in, n, m), values(in, p, n),
                            values(in, p, m), values(in, L, m), values(in, L, 1),
                            values(in, 1, n)};
    if (in.below(2) == 0)
        args.push_back(simhost::scalar(in.value()));
    for (unsigned extra = in.below(4) == 0 ? 1 + in.below(3) : 0; extra > 0; --extra)
        args.push_back(fuzzcall::any_array(in));
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in(data, size);
    const int nlhs = static_cast<int>(in.below(4));
    std::vector<Array> args;
    if (in.below(4) == 0) {
        for (unsigned k = in.below(11); k > 0; --k)
            args.push_back(fuzzcall::any_array(in));
    } else {
        args = valid(in);
        fuzzcall::mutate(in, args);
    }

    const simhost::CallResult r = fuzzcall::checked_call(odesim::mexFunction, nlhs, args);
    if (!r.ok)
        return 0;
    // y is L x p: rows of u by rows of C; a second output is never created.
    if (r.outputs[0].rows() != args[4].rows() || r.outputs[0].cols() != args[2].rows())
        fuzzcall::fault("y has the wrong shape");
    if (r.outputs.size() > 1 && r.outputs[1])
        fuzzcall::fault("a second output was created");
    return 0;
}
