// SPDX-License-Identifier: BSD-3-Clause
#include "common/std_host.h"

#include <cstdio>
#include <new>

#include "common/checks.h"

namespace ltisim {

// Carries one call's memory and results: callers first register a destination per slot with into()
// or owned(), then the call draws scratch blocks through take() and asks output() where to write.
// A null from either means no memory could be provided. The interrupt callback keeps a pointer to
// the options, so they must outlive this object.
StdHost::StdHost(const Options &options, const char *function)
    : options_(options), function_(function)
{
    threads = options_.threads;
    if (options_.interrupted)
        interrupt = Interrupt{
            [](void *context) { return static_cast<const Options *>(context)->interrupted(); },
            const_cast<Options *>(&options_)};
}

void StdHost::into(int slot, std::span<double> memory)
{
    into_[slot] = memory;
    // A separate flag, since an empty span is still a destination given by the caller and its size
    // must be checked.
    given_[slot] = true;
}

void StdHost::owned(int slot, Matrix *matrix) { owned_[slot] = matrix; }

void StdHost::owned(int slot, Pages *pages) { batch_[slot] = pages; }

void *StdHost::take(std::size_t bytes)
{
    // Rounds up to the next multiple of 64: with 100 bytes used, the block starts at 128. The
    // start never exceeds the buffer's 8192 bytes, so the subtraction below cannot wrap.
    const std::size_t start = (local_used_ + 63) / 64 * 64;
    if (bytes <= sizeof local_ - start) {
        local_used_ = start + bytes;
        return local_ + start;
    }
    // At most four heap blocks live at once; with every place taken the result is null.
    for (auto &slot : blocks_) {
        if (slot != nullptr)
            continue;
        slot.reset(new (std::nothrow) unsigned char[bytes]);
        return slot.get();
    }
    return nullptr;
}

void StdHost::give_back(void *block)
{
    // A local block matches no entry here, so its space stays used until the host is destroyed.
    for (auto &b : blocks_)
        if (b.get() == block)
            b.reset();
}

double *StdHost::output(int slot, std::size_t rows, std::size_t cols, std::size_t pages)
{
    const std::size_t size = rows * cols * pages;
    // A caller's span wins over an owned matrix, and that over a batch.
    if (given_[slot]) {
        if (into_[slot].size() != size) {
            char shape[96];
            std::snprintf(shape, sizeof shape, pages == 1 ? "%llu x %llu" : "%llu x %llu x %llu",
                          static_cast<unsigned long long>(rows),
                          static_cast<unsigned long long>(cols),
                          static_cast<unsigned long long>(pages));
            checks::fail(checks::Context{function_}, "outputs",
                         checks::Message("output %d must hold %s = %llu doubles: %llu given",
                                         slot + 1, shape, static_cast<unsigned long long>(size),
                                         static_cast<unsigned long long>(into_[slot].size())));
        }
        return into_[slot].data();
    }
    if (owned_[slot] != nullptr) {
        Matrix &m = *owned_[slot];
        if (!resize(m.values, size))
            return nullptr;
        // Set only after the resize succeeds, so a failed allocation leaves the old shape with the
        // old values.
        m.rows = rows;
        m.cols = cols;
        return m.values.data();
    }
    if (batch_[slot] != nullptr) {
        Pages &b = *batch_[slot];
        if (!resize(b.values, size))
            return nullptr;
        b.rows = rows;
        b.cols = cols;
        b.pages = pages;
        return b.values.data();
    }
    return nullptr;
}

bool StdHost::resize(std::vector<double> &values, std::size_t size)
{
    try {
        values.resize(size);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void StdHost::warn(const char *identifier, const char *message)
{
    warnings.push_back(Warning{identifier, message});
}

}  // namespace ltisim
