// SPDX-License-Identifier: BSD-3-Clause
// The plug-in's entry point through the standalone host: results and output
// slots (y, and the states x when two outputs are requested), the six fixed
// messages and their precedence, the method's value, and the checks that
// keep a bad call from reading or writing outside what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/odesim_routines.h"
#include "odesim/entry.h"
#include "tests/reference/odesim.h"

using namespace ltisim::standalone;

namespace {

using ltisim::standalone::Array;
using Vec = std::vector<double>;
using Args = std::vector<Array>;

const char *const too_many = "Too many output arguments.";
const char *const too_few = "Too few input arguments.";
const char *const bad_method =
    "Argument method must be scalar, equal to 0 for zoh interpolation, different from 0 for foh "
    "interpolation .";
const char *const bad_system = "Wrong state-space representation.";
const char *const bad_x0 = "Wrong initial conditions vector dimentions.";
const char *const bad_t = "Wrong sampling-time vector dimensions.";

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

ltisim::standalone::CallResult run(int nlhs, const Args &args)
{
    ltisim::standalone::CallResult r =
        ltisim::standalone::call(ltisim::ode::mexFunction, nlhs, args);
    EXPECT_FALSE(r.stored_beyond_slots);
    EXPECT_FALSE(r.modified_arguments);
    EXPECT_FALSE(r.error_after_store);
    EXPECT_EQ(r.bad_frees, 0u);
    if (!r.ok) {
        EXPECT_EQ(r.unfreed, 0u) << "allocated before failing: " << r.error;
    }
    return r;
}

Args arguments(const oref::System &s)
{
    return {ltisim::standalone::matrix(s.n, s.n, s.A), ltisim::standalone::matrix(s.n, s.m, s.B),
            ltisim::standalone::matrix(s.p, s.n, s.C), ltisim::standalone::matrix(s.p, s.m, s.D),
            ltisim::standalone::matrix(s.L, s.m, s.u), ltisim::standalone::matrix(s.L, 1, s.t),
            ltisim::standalone::matrix(1, s.n, s.x0)};
}

// x' = u, y = x over t = 0, 1, 2 with u = 0, 2, 4: zoh gives 0, 0, 2, foh 0, 1, 4.
Args integrator()
{
    using ltisim::standalone::scalar;
    return {scalar(0),
            scalar(1),
            scalar(1),
            scalar(0),
            ltisim::standalone::column({0, 2, 4}),
            ltisim::standalone::column({0, 1, 2}),
            scalar(0)};
}
const Vec integrator_zoh{0, 0, 2}, integrator_foh{0, 1, 4};

Args with(Args args, int position, Array value)
{
    if (position > static_cast<int>(args.size()))
        args.resize(position);
    args[position - 1] = std::move(value);
    return args;
}

void expect_bits(const ltisim::standalone::Array &got, const Vec &want, std::size_t rows,
                 std::size_t cols, const char *what, int trial)
{
    ASSERT_TRUE(got) << "trial " << trial << ": no " << what;
    ASSERT_EQ(got.rows(), rows) << "trial " << trial << " " << what;
    ASSERT_EQ(got.cols(), cols) << "trial " << trial << " " << what;
    const Vec values = got.values();
    for (std::size_t e = 0; e < want.size(); ++e)
        ASSERT_EQ(oref::bits(values[e]), oref::bits(want[e]))
            << "trial " << trial << " " << what << "[" << e << "]";
}

TEST(Entry, RandomCallsMatchTheReference)
{
    // Every count from 0 to 11: the register kernels, the one through
    // memory, and the empty shapes; y the same with one output or two.
    oref::Random rng(99);
    for (int trial = 0; trial < 150; ++trial) {
        const oref::System s = oref::random_system(rng, trial < 100 ? 4 : 11, 6);
        const bool foh = trial % 2 == 1;
        Args args = arguments(s);
        if (foh || trial % 4 == 0)
            args.push_back(ltisim::standalone::scalar(foh ? 1 : 0));
        Vec want_x;
        const Vec want_y = oref::simulate(s, foh, &want_x);
        const std::size_t L = s.L, n = s.n, p = s.p;
        const ltisim::standalone::CallResult one = run(1, args), two = run(2, args);
        ASSERT_TRUE(one.ok) << one.error;
        ASSERT_TRUE(two.ok) << two.error;
        expect_bits(one.outputs[0], want_y, L, p, "y", trial);
        expect_bits(two.outputs[0], want_y, L, p, "y beside x", trial);
        expect_bits(two.outputs[1], want_x, L, n, "x", trial);
    }
}

TEST(Entry, OutputSlots)
{
    // y = x for the integrator: the states are y's values, in a 3 x 1 x.
    for (int nlhs : {0, 1, 2}) {
        const ltisim::standalone::CallResult r = run(nlhs, integrator());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.outputs[0].values(), integrator_zoh) << nlhs << " outputs";
        if (nlhs == 2) {
            ASSERT_TRUE(r.outputs[1]);
            EXPECT_EQ(r.outputs[1].rows(), 3u);
            EXPECT_EQ(r.outputs[1].cols(), 1u);
            EXPECT_EQ(r.outputs[1].values(), integrator_zoh);
        }
    }
}

TEST(Entry, MethodValueTruncatesTowardZero)
{
    const struct {
        double method;
        const Vec &expected;
    } cases[] = {
        {0, integrator_zoh},    {-0.0, integrator_zoh}, {0.5, integrator_zoh},
        {-0.9, integrator_zoh}, {1, integrator_foh},    {-1, integrator_foh},
        {2.5, integrator_foh},  {-3, integrator_foh},   {1e300, integrator_foh},
        {-inf, integrator_foh}, {nan, integrator_foh},
    };
    for (const auto &c : cases) {
        const ltisim::standalone::CallResult r =
            run(1, with(integrator(), 8, ltisim::standalone::scalar(c.method)));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.outputs[0].values(), c.expected) << "method " << c.method;
        // Any value but 0 and 1 warns, naming what it was read as.
        if (c.method == 0 || c.method == 1) {
            EXPECT_TRUE(r.warnings.empty()) << "method " << c.method;
        } else {
            ASSERT_EQ(r.warnings.size(), 1u) << "method " << c.method;
            EXPECT_EQ(r.warnings[0].identifier, "odesim:method");
        }
    }
    const ltisim::standalone::CallResult half =
        run(1, with(integrator(), 8, ltisim::standalone::scalar(0.5)));
    EXPECT_EQ(half.warnings[0].message,
              "method = 0.5 is read as 0 (zoh): its value truncated toward zero, 0 selects zoh "
              "and any other value foh; give 0 or 1");
    // Arguments after the eighth are ignored, whatever they are.
    Args nine = with(integrator(), 8, ltisim::standalone::scalar(1));
    nine.push_back(ltisim::standalone::make(mxCELL_CLASS, {2, 2}));
    nine.push_back(ltisim::standalone::make(mxCHAR_CLASS, {1, 3}));
    const ltisim::standalone::CallResult r = run(1, nine);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].values(), integrator_foh);
}

// Calls that run but probably not as meant warn, once per kind, by an
// identifier, and their results are those of the call as read; valid
// calls do not.
TEST(Entry, LikelyMistakesWarnOnce)
{
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    // x' = A x + B u, y = x1 on t = (0 : L-1) dt, u = 1.
    const auto system = [](int n, const Vec &A, int L, double dt) {
        Vec B(n, 0.0), C(n, 0.0), t(L);
        B[n - 1] = 1;
        C[0] = 1;
        for (int i = 0; i < L; ++i)
            t[i] = i * dt;
        return Args{matrix(n, n, A),      matrix(n, 1, B),  matrix(1, n, C),
                    scalar(0),            matrix(L, 1, Vec(L, 1.0)), matrix(L, 1, t),
                    matrix(1, n, Vec(n, 0.0))};
    };
    // Four pages of x' = a x, a = -1, -2, -50, -4: page 3 too fast for 0.1.
    Args paged = system(1, {-1}, 11, 0.1);
    paged[0] = make(mxDOUBLE_CLASS, {1, 1, 4});
    const Vec rates{-1, -2, -50, -4};
    std::copy(rates.begin(), rates.end(), paged[0].data());
    Args decreasing = system(1, {-1}, 4, 0.1);
    std::swap(decreasing[5].data()[1], decreasing[5].data()[2]);
    const struct {
        const char *name;
        Args args;
        const char *id;            // nullptr: no warning
        const char *message = "";  // the whole message, or its start when it ends with "..."
    } cases[] = {
        // The first-order lag of rate 100 on t = 0 : 0.1 : 1; |tr A| / n = 100
        // is the spectral radius itself, and 0.6000000000000001 - 0.5 the
        // longest interval.
        {"rate 100, dt 0.1", system(1, {-100}, 11, 0.1), "odesim:stepSize",
         "the sampling interval from t(6) = 0.5 to t(7) = 0.6000000000000001, the longest "
         "(0.10000000000000009), times the spectral radius of A, at least 100, is at least "
         "10.000000000000009: beyond 2.785, the end of RK4's stability interval on the negative "
         "real axis, where a step amplifies the modes it should damp; sample t more finely, "
         "with intervals below 1 / 100"},
        // Eigenvalues +-10i: tr A = 0, tr A^2 = -200 gives 10 less its rounding.
        {"an oscillator, dt 0.2", system(2, {0, -100, 1, 0}, 11, 0.25), "odesim:stepSize",
         "the sampling interval from t(1) = 0 to t(2) = 0.25, the longest (0.25), times the "
         "spectral radius of A, at least 9.99999999999999..."},
        {"page 3 too fast", paged, "odesim:stepSize",
         "the sampling interval from t(6) = 0.5 to t(7) = 0.6000000000000001, the longest "
         "(0.10000000000000009), times the spectral radius of A (page 3), at least 50, is at "
         "least 5.000000000000004: beyond 2.785..."},
        {"t decreasing", decreasing, "odesim:timeOrder",
         "t decreases: t(3) = 0.1 follows t(2) = 0.2, and the steps from there integrate "
         "backwards in time; give the sample times in increasing order"},
        // Valid calls: dt rho(A) below 1 however large ||A||: rate 100 on dt
        // 0.005; the oscillator on 0.05; [-1 1000; 0 -1], rho 1, on 0.5; a
        // stiff diagonal (-1, -1000) on 0.0005.
        {"rate 100, dt 0.005", system(1, {-100}, 101, 0.005), nullptr},
        {"an oscillator, dt 0.05", system(2, {0, -100, 1, 0}, 21, 0.05), nullptr},
        {"a large norm, rho 1", system(2, {-1, 0, 1000, -1}, 11, 0.5), nullptr},
        {"stiff, finely sampled", system(2, {-1, 0, 0, -1000}, 2001, 0.0005), nullptr},
        {"a repeated time", system(1, {-1}, 3, 0.0), nullptr},
    };
    for (const auto &c : cases) {
        const ltisim::standalone::CallResult r = run(1, c.args);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        if (c.id == nullptr) {
            EXPECT_TRUE(r.warnings.empty()) << c.name << ": " << r.warnings[0].message;
            continue;
        }
        ASSERT_EQ(r.warnings.size(), 1u) << c.name;
        EXPECT_EQ(r.warnings[0].identifier, c.id) << c.name;
        const std::string expected = c.message;
        if (expected.ends_with("...")) {
            EXPECT_EQ(r.warnings[0].message.rfind(expected.substr(0, expected.size() - 3), 0), 0u)
                << c.name << ": " << r.warnings[0].message;
        } else {
            EXPECT_EQ(r.warnings[0].message, expected) << c.name;
        }
    }
}

TEST(Entry, EmptyShapes)
{
    // n = 0: A 0 x 0, B 0 x 1, C 2 x 0, x0 1 x 0; each row of y is D u_i,
    // and x is 2 x 0.
    const Args stateless{ltisim::standalone::matrix(0, 0),   ltisim::standalone::matrix(0, 1),
                         ltisim::standalone::matrix(2, 0),   ltisim::standalone::column({2, -1}),
                         ltisim::standalone::column({1, 3}), ltisim::standalone::column({0, 1}),
                         ltisim::standalone::matrix(1, 0)};
    ltisim::standalone::CallResult r = run(2, stateless);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].rows(), 2u);
    EXPECT_EQ(r.outputs[0].values(), (Vec{2, 6, -1, -3}));
    ASSERT_TRUE(r.outputs[1]);
    EXPECT_EQ(r.outputs[1].rows(), 2u);
    EXPECT_EQ(r.outputs[1].cols(), 0u);

    // L = 0: u 0 x 1 and t 0 x 1 give a 0 x p y and a 0 x n x.
    Args none = integrator();
    none[4] = ltisim::standalone::matrix(0, 1);
    none[5] = ltisim::standalone::matrix(0, 1);
    r = run(2, none);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].rows(), 0u);
    EXPECT_EQ(r.outputs[0].cols(), 1u);
    ASSERT_TRUE(r.outputs[1]);
    EXPECT_EQ(r.outputs[1].rows(), 0u);
    EXPECT_EQ(r.outputs[1].cols(), 1u);

    // m = 0 and p = 0: x' = -x from x0 = 1 over t = 0, 1 with no input and
    // nothing to output; x still carries the RK4 step, 1 - 1 + 1/2 - 1/6 +
    // 1/24 = 0.375 exactly.
    const Args autonomous{ltisim::standalone::scalar(-1),   ltisim::standalone::matrix(1, 0),
                          ltisim::standalone::matrix(0, 1), ltisim::standalone::matrix(0, 0),
                          ltisim::standalone::matrix(2, 0), ltisim::standalone::column({0, 1}),
                          ltisim::standalone::scalar(1)};
    r = run(2, autonomous);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].rows(), 2u);
    EXPECT_EQ(r.outputs[0].cols(), 0u);
    EXPECT_EQ(r.outputs[1].values(), (Vec{1, 0.375}));

    // 1 x 1 x0 and 1 x 1 t, one sample: C x0 + D u_0.
    Args one = integrator();
    one[3] = ltisim::standalone::scalar(2);
    one[4] = ltisim::standalone::scalar(5);
    one[5] = ltisim::standalone::scalar(9);
    one[6] = ltisim::standalone::scalar(1);
    r = run(1, one);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].values(), (Vec{11}));
}

// A malformed call: the arguments, the outputs requested, and the message
// expected (whole for the fixed messages, a fragment for our own).
struct Bad {
    const char *name;
    Args args;
    const char *message;
    int nlhs = 1;
};

void expect_failures(const std::vector<Bad> &cases)
{
    for (const Bad &c : cases) {
        const ltisim::standalone::CallResult r = run(c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos)
            << c.name << ": got \"" << r.error << "\"";
    }
}

TEST(Entry, FixedMessagesInTheirOrder)
{
    using ltisim::standalone::matrix;
    const Args good = integrator();
    const Args first2(good.begin(), good.begin() + 2), first6(good.begin(), good.begin() + 6);
    // Two states, two inputs, three outputs, four samples, all consistent.
    const Args big{matrix(2, 2), matrix(2, 2), matrix(3, 2), matrix(3, 2),
                   matrix(4, 2), matrix(4, 1), matrix(1, 2)};
    const Array empty = matrix(0, 0), pair = ltisim::standalone::row({0, 1});
    const std::vector<Bad> cases = {
        {"three outputs", good, too_many, 3},
        {"three outputs, two arguments", first2, too_many, 3},
        {"no arguments", {}, too_few},
        {"six arguments", first6, too_few},
        {"empty method", with(good, 8, empty), bad_method},
        {"1 x 2 method", with(good, 8, pair), bad_method},
        {"2 x 1 method", with(good, 8, ltisim::standalone::column({0, 1})), bad_method},
        {"empty method, all else wrong",
         with(with(with(big, 1, matrix(3, 2)), 7, matrix(5, 1)), 8, empty), bad_method},
        {"1 x 2 method, bad t", with(with(good, 6, ltisim::standalone::row({0, 1, 2})), 8, pair),
         bad_method},
        {"A not square", with(big, 1, matrix(3, 2)), bad_system},
        {"B rows", with(big, 2, matrix(3, 2)), bad_system},
        {"B columns", with(big, 2, matrix(2, 3)), bad_system},
        {"C columns", with(big, 3, matrix(3, 3)), bad_system},
        {"D rows", with(big, 4, matrix(2, 2)), bad_system},
        {"D columns", with(big, 4, matrix(3, 1)), bad_system},
        {"u columns", with(big, 5, matrix(4, 1)), bad_system},
        {"system before x0 and t",
         with(with(with(big, 4, matrix(3, 1)), 7, matrix(2, 1)), 6, matrix(1, 4)), bad_system},
        {"x0 a column", with(big, 7, matrix(2, 1)), bad_x0},
        {"x0 too long", with(big, 7, matrix(1, 3)), bad_x0},
        {"x0 before t", with(with(big, 7, matrix(2, 1)), 6, matrix(1, 4)), bad_x0},
        {"t a row", with(big, 6, matrix(1, 4)), bad_t},
        {"t too short", with(big, 6, matrix(3, 1)), bad_t},
        {"t two columns", with(big, 6, matrix(4, 2)), bad_t},
    };
    expect_failures(cases);
    for (const Bad &c : cases) {
        const ltisim::standalone::CallResult r = run(c.nlhs, c.args);
        EXPECT_EQ(r.error, c.message) << c.name;  // word for word, nothing added
    }
}

TEST(Entry, MalformedArgumentsFailCleanly)
{
    using ltisim::standalone::make;
    const Args good = integrator();
    const Args foh = with(good, 8, ltisim::standalone::scalar(1));
    const std::vector<Bad> cases = {
        {"single A", with(good, 1, make(mxSINGLE_CLASS, {1, 1})),
         "argument 1 (A) must be a real double array; a single array was given"},
        {"int32 B", with(good, 2, make(mxINT32_CLASS, {1, 1})),
         "argument 2 (B) must be a real double array; an int32 array was given"},
        {"logical C", with(good, 3, make(mxLOGICAL_CLASS, {1, 1})),
         "argument 3 (C) must be a real double array; a logical array"},
        {"char D", with(good, 4, make(mxCHAR_CLASS, {1, 1})),
         "argument 4 (D) must be a real double array; a char array"},
        {"complex u", with(good, 5, make(mxDOUBLE_CLASS, {3, 1}, mxCOMPLEX)),
         "argument 5 (u) must be a real double array; a complex double array"},
        {"sparse t", with(good, 6, make(mxDOUBLE_CLASS, {3, 1}, mxREAL, true, 1)),
         "argument 6 (t) must be a real double array; a sparse double array"},
        {"cell x0", with(good, 7, make(mxCELL_CLASS, {1, 1})),
         "argument 7 (x0) must be a real double array; a cell array"},
        {"logical method", with(good, 8, make(mxLOGICAL_CLASS, {1, 1})),
         "argument 8 (method) must be a real double array; a logical array"},
        {"int8 method", with(good, 8, make(mxINT8_CLASS, {1, 1})),
         "argument 8 (method) must be a real double array; an int8 array"},
        {"struct method", with(good, 8, make(mxSTRUCT_CLASS, {1, 1})),
         "argument 8 (method) must be a real double array; a struct array"},
        {"complex method", with(good, 8, make(mxDOUBLE_CLASS, {1, 1}, mxCOMPLEX)),
         "(method) must be a real double array; a complex double array"},
        {"sparse method", with(good, 8, make(mxDOUBLE_CLASS, {1, 1}, mxREAL, true, 0)),
         "(method) must be a real double array; a sparse double array"},
        {"uint16 u, foh", with(foh, 5, make(mxUINT16_CLASS, {3, 1})),
         "argument 5 (u) must be a real double array; a uint16 array"},
        // The fixed messages come first: a wrong class does not hide them.
        {"int8 method, bad system",
         with(with(good, 8, make(mxINT8_CLASS, {1, 1})), 2, ltisim::standalone::row({1, 1})),
         bad_system},
        {"single A, wrong shape", with(good, 1, make(mxSINGLE_CLASS, {1, 2})), bad_system},
        {"cell method 1 x 2", with(good, 8, make(mxCELL_CLASS, {1, 2})), bad_method},
    };
    expect_failures(cases);
}

TEST(Entry, CountsBeyondTheOffsetsAreRefused)
{
    using ltisim::standalone::matrix;
    // 3e9 columns narrow to a negative int that B, D and u agree on, so the
    // fixed tests pass; the empty arrays hold no data.
    const std::size_t wide = 3000000000u;
    const Args narrowed{matrix(0, 0),    matrix(0, wide), matrix(0, 0), matrix(0, wide),
                        matrix(0, wide), matrix(0, 1),    matrix(1, 0)};
    // 65536 samples and 65536 outputs: y would have 2^32 elements, one more
    // than 32-bit offsets reach, although every argument is small.
    const std::size_t k = 65536;
    const Args tall{matrix(0, 0), matrix(0, 0), matrix(k, 0), matrix(k, 0),
                    matrix(k, 0), matrix(k, 1), matrix(1, 0)};
    // 2^22 samples of 1024 states: x would have 2^32 elements, although A (1024
    // x 1024) and t (2^22 x 1) are not large, and y (2^22 x 0) is empty. The
    // call is refused before anything is swept.
    const std::size_t samples = std::size_t{1} << 22, states = 1024;
    const Args long_states{matrix(states, states), matrix(states, 0),  matrix(0, states),
                           matrix(0, 0),           matrix(samples, 0), matrix(samples, 1),
                           matrix(1, states)};
    expect_failures({
        {"3e9 inputs", narrowed,
         "argument 2 (B) is too large: 0 x 3000000000 given, at most 2147483647 rows and "
         "2147483647 columns"},
        {"y too large", tall,
         "the output y would be too large: 65536 x 65536 (rows of u by rows of C) = 4294967296 "
         "elements, at most 4294967295"},
        {"x too large", long_states,
         "the output x would be too large: 4194304 x 1024 (rows of u by columns of A) = 4294967296 "
         "elements, at most 4294967295",
         2},
    });
}

}  // namespace

namespace {

bool stop_now(void *asked)
{
    ++*static_cast<int *>(asked);
    return true;
}

TEST(Entry, ErrorIdentifiersAndInterrupts)
{
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    const int L = 300000;
    Vec t(L), u(L);
    for (int i = 0; i < L; ++i) {
        t[i] = i / 64.0;
        u[i] = (i % 100) / 50.0;
    }
    const std::vector<ltisim::standalone::Array> good{
        scalar(-1), scalar(1), scalar(1), scalar(0), matrix(L, 1, u), matrix(L, 1, t), scalar(0)};
    // The six fixed messages keep their words and gain identifiers; pages
    // are refused where they cannot be, or when their counts differ.
    auto with = [&](int position, ltisim::standalone::Array value) {
        std::vector<ltisim::standalone::Array> args = good;
        args[position - 1] = std::move(value);
        return args;
    };
    const struct {
        const char *id;
        std::vector<ltisim::standalone::Array> args;
        int nlhs;
    } cases[] = {
        {"odesim:tooManyOutputs", good, 3},
        {"odesim:tooFewInputs",
         std::vector<ltisim::standalone::Array>(good.begin(), good.begin() + 6), 1},
        {"odesim:stateSpace", with(2, matrix(2, 1)), 1},
        {"odesim:class", with(2, ltisim::standalone::make(mxSINGLE_CLASS, {1, 1})), 1},
        // Pages of t: past the fixed checks (its first two dimensions are
        // right), then refused, as t is shared by every page.
        {"odesim:dimensions", with(6, ltisim::standalone::make(mxDOUBLE_CLASS, {L, 1, 2})), 1},
        // Pages of A and of u, but not as many.
        {"odesim:pages",
         {ltisim::standalone::make(mxDOUBLE_CLASS, {1, 1, 2}), scalar(1), scalar(1), scalar(0),
          ltisim::standalone::make(mxDOUBLE_CLASS, {L, 1, 3}), matrix(L, 1, t), scalar(0)},
         1},
    };
    for (const auto &c : cases) {
        const ltisim::standalone::CallResult r =
            ltisim::standalone::call(ltisim::ode::mexFunction, c.nlhs, c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error_id, c.id) << r.error;
    }
    // A long sweep asks whether to stop, leaves no output when told to, and
    // the next call gives what a fresh one gives.
    const ltisim::standalone::CallResult fresh =
        ltisim::standalone::call(ltisim::ode::mexFunction, 1, good);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    int asked = 0;
    const ltisim::standalone::InterruptHook before =
        ltisim::standalone::set_interrupt_check({stop_now, &asked});
    const ltisim::standalone::CallResult stopped =
        ltisim::standalone::call(ltisim::ode::mexFunction, 2, good);
    ltisim::standalone::set_interrupt_check(before);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stopped.interrupted);
    EXPECT_FALSE(stopped.error_after_store);
    const ltisim::standalone::CallResult again =
        ltisim::standalone::call(ltisim::ode::mexFunction, 1, good);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.outputs[0].values(), fresh.outputs[0].values());
}

}  // namespace
