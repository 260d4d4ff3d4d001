// SPDX-License-Identifier: BSD-3-Clause
// What a call came to, through a plug-in's entry point (the standalone host)
// or through the C++ API, in one form that compares whole: the outputs'
// shapes and bits, the warnings in order, and the error's identifier and
// message. The API must come to the very same as its plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standalone.h"
#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "tests/test_support.h"

namespace testsupport {

// The bit patterns of doubles: equal results, NaNs included, compare equal.
inline std::vector<std::uint64_t> bits(const std::vector<double> &values)
{
    std::vector<std::uint64_t> b;
    for (double v : values)
        b.push_back(testsupport::bits(v));
    return b;
}

struct Output {
    std::size_t rows = 0, cols = 0;
    std::vector<std::uint64_t> bits;
    bool operator==(const Output &) const = default;
};

struct Outcome {
    std::vector<Output> outputs;
    std::vector<ltisim::Warning> warnings;
    std::string id, message;  // empty when the call returned
    bool operator==(const Outcome &) const = default;
};

inline void PrintTo(const Outcome &o, std::ostream *os)
{
    for (const Output &out : o.outputs)
        *os << "[" << out.rows << " x " << out.cols << "] ";
    for (const ltisim::Warning &w : o.warnings)
        *os << "warning " << w.identifier() << ": " << w.message() << "; ";
    if (!o.id.empty())
        *os << "error " << o.id << ": " << o.message;
}

// A view of an argument's data, as the API takes it.
inline ltisim::MatrixView view(const ltisim::standalone::Array &a)
{
    return {a.data(), a.rows(), a.cols()};
}

// A plug-in call with its first `outputs` outputs.
inline Outcome plugin_outcome(ltisim::standalone::MexFunction entry, int outputs,
                              const std::vector<ltisim::standalone::Array> &args)
{
    const ltisim::standalone::CallResult r = ltisim::standalone::call(entry, outputs, args);
    Outcome o;
    if (!r.ok) {
        // Warnings given before an error the host has shown; the API, which
        // returns its warnings with a result, has none to give.
        o.id = r.error_id;
        o.message = r.error;
        return o;
    }
    for (int i = 0; i < outputs; ++i)
        o.outputs.push_back(
            {r.outputs[i].rows(), r.outputs[i].cols(), bits(r.outputs[i].values())});
    for (const ltisim::standalone::Warning &w : r.warnings)
        o.warnings.push_back({w.identifier, w.message});
    return o;
}

// An API call that returns its outputs and warnings, or throws.
inline Outcome
api_outcome(const std::function<std::vector<ltisim::Matrix>(std::vector<ltisim::Warning> &)> &call)
{
    Outcome o;
    try {
        for (const ltisim::Matrix &m : call(o.warnings))
            o.outputs.push_back({m.rows, m.cols, bits(m.values)});
    } catch (const ltisim::Error &e) {
        o.id = e.identifier();
        o.message = e.message();
    }
    return o;
}

// call() throws ltisim::Error with this identifier and message. Returns the
// error's what(), empty when nothing was thrown.
template <typename Call>
std::string expect_error(Call call, const std::string &id, const std::string &message)
{
    try {
        call();
        ADD_FAILURE() << "no error: " << message;
    } catch (const ltisim::Error &e) {
        EXPECT_EQ(e.identifier(), id);
        EXPECT_EQ(e.message(), message);
        return e.what();
    }
    return "";
}

// run(options), a call long enough to be asked more than once, honours the
// caller's interrupt: asked repeatedly when it never stops, with the same
// values (values(result)) as without an interrupt; stopped at once with
// "ltisim:interrupted" when it does.
template <typename Run, typename Values>
void expect_caller_interrupt(Run run, Values values)
{
    int asked = 0;
    const auto whole = run({[&] { return ++asked, false; }});
    EXPECT_GT(asked, 1);
    EXPECT_EQ(values(whole), values(run({})));
    expect_error([&] { run({[] { return true; }}); }, "ltisim:interrupted",
                 "Interrupted by the user.");
}

}  // namespace testsupport
