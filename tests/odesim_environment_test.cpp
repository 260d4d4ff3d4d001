// SPDX-License-Identifier: BSD-3-Clause
// odesim in a caller's floating-point mode that is not IEEE's default: the
// bits of a clean thread whatever mode the caller left (flush-to-zero,
// another rounding direction), single calls and ensembles on the workers,
// and the caller's mode as it was once the call returns or fails.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/guard.h"
#include "ltisim/odesim.h"
#include "tests/fp_modes.h"
#include "tests/test_support.h"

namespace {

using Vec = std::vector<double>;
using testsupport::bits;

// A decay through the subnormals: x' = -x + u from 1e-300, an input of
// 1e-300 at t = 0 only, 200 steps of 0.5; and 64 pages of two states whose
// rates differ, on the workers.
struct Calls {
    Vec t = Vec(201), u = Vec(201, 0.0);
    Vec A2, B2{1.0, 0.5}, C2{1.0, -1.0}, x02{1e-300, -3e-301};
    static constexpr int K = 64;

    Calls()
    {
        for (int i = 0; i < 201; ++i)
            t[i] = 0.5 * i;
        u[0] = 1e-300;
        for (int k = 0; k < K; ++k) {
            const double a = 0.5 + k / 64.0;
            A2.insert(A2.end(), {-a, 0.25, 0.0, -2.0 * a});
        }
    }
    std::vector<std::uint64_t> run(int threads) const
    {
        std::vector<std::uint64_t> all;
        for (const ltisim::Hold hold : {ltisim::Hold::zoh, ltisim::Hold::foh}) {
            const double A = -1.0, B = 1.0, C = 1.0, D = 0.0, x0 = 1e-300;
            const ltisim::OdesimResult one =
                ltisim::odesim({&A, 1, 1}, {&B, 1, 1}, {&C, 1, 1}, {&D, 1, 1}, {u.data(), 201, 1},
                               t, {&x0, 1}, hold, true);
            ltisim::Options options;
            options.threads = threads;
            const ltisim::OdesimPages pages = ltisim::odesim_pages(
                ltisim::PagesView(A2.data(), 2, 2, K), ltisim::MatrixView(B2.data(), 2, 1),
                ltisim::MatrixView(C2.data(), 1, 2), ltisim::PagesView::shared(D),
                ltisim::MatrixView(u.data(), 201, 1), t, ltisim::MatrixView(x02.data(), 1, 2),
                hold, true, options);
            for (const Vec *v : {&one.y.values, &one.x.values, &pages.y.values, &pages.x.values})
                for (const double value : *v)
                    all.push_back(bits(value));
        }
        return all;
    }
};

TEST(Environment, TheCallersModeChangesNoBitAndComesBack)
{
    const Calls calls;
    testsupport::expect_same_bits_in_every_mode(
        [&](int threads) { return calls.run(threads); },
        [&] {
            const double one = 1.0;  // x0 of no states for one state
            ltisim::odesim({&one, 1, 1}, {&one, 1, 1}, {&one, 1, 1}, {&one, 1, 1},
                           {calls.u.data(), 201, 1}, calls.t, {}, ltisim::Hold::zoh);
        });
}

// What the C++ library throws inside a call becomes the module's error;
// the module's own errors and anything else (a host's own exceptions: an
// interrupt unwinding the call) pass as they are, and the caller's mode
// comes back either way.
TEST(Environment, OnlyTheModulesErrorsLeaveACall)
{
    struct HostUnwinds {};
    const auto identifier_of = [](auto thrown) {
        try {
            ltisim::guarded("odesim", [&] { thrown(); });
        } catch (const ltisim::Error &e) {
            return e.identifier();
        } catch (const HostUnwinds &) {
            return std::string("the host's own");
        } catch (const std::runtime_error &) {
            return std::string("runtime_error");
        }
        return std::string("nothing");
    };
    const testsupport::CallerMode set(testsupport::hostile_modes[0]);
    EXPECT_EQ(identifier_of([] { throw std::bad_alloc(); }), "odesim:memory");
    EXPECT_EQ(identifier_of([] {
                  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
              }),
              "odesim:threads");
    EXPECT_EQ(identifier_of([] { throw std::length_error("vector::_M_default_append"); }),
              "odesim:internal");
    EXPECT_EQ(identifier_of([] { throw ltisim::Error("odesim:size", "too large"); }), "odesim:size");
    EXPECT_EQ(identifier_of([] { throw HostUnwinds{}; }), "the host's own");
    EXPECT_EQ(identifier_of([] { throw std::runtime_error("a host's error"); }), "runtime_error");
    EXPECT_EQ(testsupport::mode_register(), set.set());
}

}  // namespace
