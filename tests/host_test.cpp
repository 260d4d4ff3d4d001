// SPDX-License-Identifier: BSD-3-Clause
// The standalone host sees what the real hosts would punish: scratch left
// behind, frees of foreign memory, stores into slots not provided, errors
// after a store, writes into arguments.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/checks.h"
#include "common/gateway.h"
#include "host/standalone.h"
#include "ltisim/error.h"

using namespace ltisim::standalone;

namespace {

TEST(StandaloneHost, ScopeTracksAndReclaims)
{
    // The inner scope is opened while this one is live, so the count read from it at the end shows
    // that blocks taken inside were charged to the inner scope alone.
    ltisim::standalone::Scope outer;
    {
        ltisim::standalone::Scope inner;
        void *kept = mxCalloc(3, 8);
        // A request for zero elements still counts as a block taken, which is why two are expected
        // below, and it is freed like any other.
        void *freed = mxCalloc(0, 8);
        EXPECT_EQ(static_cast<double *>(kept)[2], 0.0);  // zero-filled
        mxFree(freed);
        EXPECT_EQ(inner.taken(), 2u);
        EXPECT_EQ(inner.live(), 1u);
        int local = 0;
        mxFree(&local);  // foreign memory is counted, not freed
        EXPECT_EQ(inner.bad_frees(), 1u);
        mexPrintf("%s %d\n", "x", 4);
        EXPECT_EQ(inner.printed(), "x 4\n");
    }  // `kept` reclaimed here
    EXPECT_EQ(outer.live(), 0u);
    // 2^62 elements of 16 bytes are 2^66 bytes, which wraps to 0 in a 64-bit size; multiplying
    // without a check would turn this into a request for nothing instead of an error.
    EXPECT_THROW(mxCalloc(static_cast<std::size_t>(1) << 62, 16), ltisim::standalone::Error);
}

// What a gateway gives the host: warnings that let the call go on, a memory
// failure under the module's identifier, an error with its identifier, and
// the numbers of every message in one format.
void warns_twice(int, int, const ltisim::Argument *, ltisim::CallHost &host)
{
    // The context's name becomes the part of the identifier before the colon, so the kind "kind"
    // is reported as probe:kind.
    const ltisim::checks::Context c{"probe"};
    ltisim::checks::warn(host, c, "kind", "first %d", 1);
    ltisim::checks::warn(host, c, "other", "second");
}
void warns_mex(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, warns_twice);
}

void takes_too_much(int, int, const ltisim::Argument *, ltisim::CallHost &host)
{
    // The size is in bytes and the last argument ends the message: 2^62 is the 4611686018427387904
    // that the test expects to read.
    ltisim::checks::take(host, ltisim::checks::Context{"probe"}, static_cast<std::size_t>(1) << 62,
                         "the tables");
}
void takes_mex(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, takes_too_much);
}

// Reads args[0] without looking at the count, so it must be called with at least one argument. The
// context's "form: " goes in front of the message but stays out of the identifier.
void refuses(int, int, const ltisim::Argument *args, ltisim::CallHost &)
{
    ltisim::checks::readable(ltisim::checks::Context{"probe", "form: "}, args[0], 1, "A");
}
void refuses_mex(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, refuses);
}

TEST(Gateway, WarningsErrorsMemoryAndNumbers)
{
    const ltisim::standalone::CallResult w = ltisim::standalone::call(warns_mex, 0, {});
    EXPECT_TRUE(w.ok);
    // Both warnings arrive, in the order they were given, and the call still ends well: a warning
    // does not cut the routine short.
    EXPECT_EQ(w.warnings, (std::vector<ltisim::standalone::Warning>{{"probe:kind", "first 1"},
                                                                    {"probe:other", "second"}}));

    const ltisim::standalone::CallResult m = ltisim::standalone::call(takes_mex, 0, {});
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error_id, "probe:memory");
    EXPECT_EQ(m.error, "the host could not provide 4611686018427387904 bytes for the tables");

    // A 2 x 2 array has an acceptable shape, so the class is the only thing left to refuse; the
    // next call turns this round, with the right class and three dimensions.
    const ltisim::standalone::CallResult e =
        ltisim::standalone::call(refuses_mex, 0, {ltisim::standalone::make(mxINT16_CLASS, {2, 2})});
    EXPECT_EQ(e.error_id, "probe:class");
    EXPECT_EQ(e.error,
              "form: argument 1 (A) must be a real double array; an int16 array was given");
    const ltisim::standalone::CallResult d = ltisim::standalone::call(
        refuses_mex, 0, {ltisim::standalone::make(mxDOUBLE_CLASS, {2, 3, 4})});
    EXPECT_EQ(d.error_id, "probe:dimensions");
    EXPECT_EQ(
        d.error,
        "form: argument 1 (A) must be a matrix (two dimensions): a 2 x 3 x 4 array was given");

    // The C++ face's what() has the function's name in front.
    const ltisim::Error error("probe:size", "too large");
    // Only the part of the identifier before the colon reaches what(); "size" does not appear in
    // it.
    EXPECT_STREQ(error.what(), "probe: too large");

    // The fewest digits that read back, without an exponent from 1e-5 up
    // to 1e17.
    const struct {
        double value;
        const char *text;
    } numbers[] = {{10, "10"},
                   {0.1, "0.1"},
                   {0.09999999999999998, "0.09999999999999998"},
                   {-0.0, "-0"},
                   {1e-5, "0.00001"},
                   {1e-6, "1e-06"},
                   {1.5e20, "1.5e+20"},
                   {1e16, "10000000000000000"},
                   {2147483808, "2147483808"},
                   {-2.5e-300, "-2.5e-300"},
                   {0.30000000000000004, "0.30000000000000004"},
                   {HUGE_VAL, "Inf"},
                   {-HUGE_VAL, "-Inf"},
                   {std::nan(""), "NaN"},
                   {-std::nan(""), "NaN"}};
    // The texts are compared, not the values, because -0.0 equals 0.0 and a NaN equals nothing,
    // itself included.
    for (const auto &n : numbers)
        EXPECT_STREQ(ltisim::checks::Number(n.value).text, n.text) << n.text;
}

TEST(StandaloneHost, UnfilledArraysShowUnwrittenElements)
{
    ltisim::standalone::Scope scope;
    // Six elements are created without a fill; the shape is asserted first because the last check
    // reads index 5, the final one.
    mxArray *a = mxCreateUninitNumericMatrix(2, 3, mxDOUBLE_CLASS, mxREAL);
    ASSERT_EQ(mxGetM(a), 2u);
    ASSERT_EQ(mxGetN(a), 3u);
    // Compared as 64 raw bits, since equality of doubles does not prove equal bits.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(mxGetPr(a)[5]), ltisim::standalone::unwritten);
}

TEST(StandaloneHost, ArrayShapes)
{
    const ltisim::standalone::Array a = ltisim::standalone::make(mxDOUBLE_CLASS, {2, 3, 4});
    EXPECT_EQ(mxGetM(a.get()), 2u);
    EXPECT_EQ(mxGetN(a.get()), 12u);  // trailing dimensions fold into the columns
    // Trailing singletons past the second are dropped, as the hosts do.
    EXPECT_EQ(mxGetNumberOfDimensions(ltisim::standalone::make(mxDOUBLE_CLASS, {2, 3, 1, 1}).get()),
              2u);
    // Only the last 1 goes: the 1 in second place is followed by a 3, so dropping it would change
    // the shape.
    EXPECT_EQ(mxGetNumberOfDimensions(ltisim::standalone::make(mxDOUBLE_CLASS, {2, 1, 3, 1}).get()),
              3u);
    const ltisim::standalone::Array s =
        ltisim::standalone::make(mxDOUBLE_CLASS, {5, 5}, mxREAL, true, 2);
    EXPECT_TRUE(mxIsSparse(s.get()));
    // A cell array holds other arrays, not doubles, so there is no data pointer to give.
    EXPECT_EQ(mxGetPr(ltisim::standalone::make(mxCELL_CLASS, {1, 1}).get()), nullptr);
}

// Fills plhs[0] to plhs[2] whatever number of outputs was asked for. Called with 2, it stores one
// array past the slots provided.
void stores_three(int, mxArray *plhs[], int, const mxArray *[])
{
    const mwSize dims[2] = {1, 1};
    for (int i = 0; i < 3; ++i)
        plhs[i] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
}

// The order matters: the output is stored before the error, which makes it an error after a store,
// and the block from mxCalloc is left unfreed when the error ends the call.
void stores_then_fails(int, mxArray *plhs[], int, const mxArray *[])
{
    const mwSize dims[2] = {1, 1};
    plhs[0] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
    mxCalloc(4, 8);
    mexErrMsgTxt("late");
}

// The stored 2 differs from the 1 that the test passes, so the argument's contents really change.
void writes_argument(int, mxArray *[], int, const mxArray *prhs[]) { mxGetPr(prhs[0])[0] = 2; }

TEST(StandaloneHost, CallSeesMisbehaviour)
{
    const ltisim::standalone::CallResult beyond = ltisim::standalone::call(stores_three, 2, {});
    // A store past the slots does not fail the call; it is reported by a flag of its own, and the
    // outputs are cut to the two asked for.
    EXPECT_TRUE(beyond.ok);
    EXPECT_TRUE(beyond.stored_beyond_slots);
    EXPECT_EQ(beyond.outputs.size(), 2u);

    const ltisim::standalone::CallResult late = ltisim::standalone::call(stores_then_fails, 1, {});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, "late");
    EXPECT_TRUE(late.error_after_store);
    // The one block is the scratch from mxCalloc; the array already stored in plhs[0] is not
    // counted here, nor handed back as an output.
    EXPECT_EQ(late.unfreed, 1u);
    EXPECT_TRUE(late.outputs.empty());

    const ltisim::standalone::Array arg = ltisim::standalone::scalar(1);
    const ltisim::standalone::CallResult wrote =
        ltisim::standalone::call(writes_argument, 0, {arg});
    EXPECT_TRUE(wrote.modified_arguments);
}

}  // namespace
