// SPDX-License-Identifier: BSD-3-Clause
// The host of the C++ API's calls: working memory of its own (freed when the
// call ends, however it ends), outputs into the caller's memory or into
// owned matrices, warnings collected, the caller's interrupt. Internal.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/argument.h"
#include "common/call_host.h"
#include "common/pool.h"
#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "ltisim/options.h"

namespace ltisim {

class StdHost : public CallHost {
public:
    // Each output slot goes into the caller's span (of exactly its size) when
    // one is given, into the owned matrix otherwise; `function` names the
    // errors of a span of another size ("<function>:outputs").
    StdHost(const Options &options, const char *function);
    void into(int slot, std::span<double> memory);
    void owned(int slot, Matrix *matrix);
    void owned(int slot, Pages *pages);

    void *take(std::size_t bytes) override;
    void give_back(void *block) override;
    double *output(int slot, std::size_t rows, std::size_t cols, std::size_t pages) override;
    void warn(const char *identifier, const char *message) override;

    std::vector<Warning> warnings;

private:
    static constexpr int slots = 2;
    const Options &options_;
    const char *function_;
    std::span<double> into_[slots];
    bool given_[slots] = {false, false};
    Matrix *owned_[slots] = {nullptr, nullptr};
    Pages *batch_[slots] = {nullptr, nullptr};
    static bool resize(std::vector<double> &values, std::size_t size);
    // Blocks of the call: short calls of small systems take theirs from the
    // local memory, in turn; longer ones from the heap. At a time: one for
    // each thread of an ensemble and a few more; a block given back frees
    // its place.
    static constexpr int max_blocks = max_threads + 4;
    std::unique_ptr<unsigned char[]> blocks_[max_blocks];
    std::size_t local_used_ = 0;
    alignas(64) unsigned char local_[8192];
};

// An argument from a view, and from a scalar (a 1 x 1 matrix).
inline Argument argument(const MatrixView &v) { return Argument{v.data, v.rows, v.cols}; }
// From a batch view: a stack of pages, or a matrix shared by every page.
inline Argument argument(const PagesView &v)
{
    Argument a{v.data, v.rows, v.cols};
    if (v.paged) {
        a.pages = v.pages;
        a.paged = true;
    }
    return a;
}
inline Argument argument(const double &value) { return Argument{&value, 1, 1}; }

}  // namespace ltisim
