// SPDX-License-Identifier: BSD-3-Clause
#include "common/std_host.h"

#include <new>

#include "common/checks.h"

namespace ltisim {

StdHost::StdHost(const Options &options, const char *function)
    : options_(options), function_(function)
{
    if (options_.interrupted)
        interrupt = Interrupt{
            [](void *context) { return static_cast<const Options *>(context)->interrupted(); },
            const_cast<Options *>(&options_)};
}

void StdHost::into(int slot, std::span<double> memory)
{
    into_[slot] = memory;
    given_[slot] = true;
}

void StdHost::owned(int slot, Matrix *matrix) { owned_[slot] = matrix; }

void *StdHost::take(std::size_t bytes)
{
    const std::size_t start = (local_used_ + 63) / 64 * 64;
    if (bytes <= sizeof local_ - start) {
        local_used_ = start + bytes;
        return local_ + start;
    }
    if (heap_blocks_ == max_blocks)
        return nullptr;
    auto block = std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
    if (block == nullptr)
        return nullptr;
    blocks_[heap_blocks_] = std::move(block);
    return blocks_[heap_blocks_++].get();
}

void StdHost::give_back(void *block)
{
    for (auto &b : blocks_)
        if (b.get() == block)
            b.reset();
}

double *StdHost::output(int slot, std::size_t rows, std::size_t cols)
{
    if (given_[slot]) {
        if (into_[slot].size() != rows * cols)
            checks::fail(
                checks::Context{function_}, "outputs",
                checks::Message("output %d must hold %llu x %llu = %llu doubles: %llu given",
                                slot + 1, static_cast<unsigned long long>(rows),
                                static_cast<unsigned long long>(cols),
                                static_cast<unsigned long long>(rows * cols),
                                static_cast<unsigned long long>(into_[slot].size())));
        return into_[slot].data();
    }
    if (owned_[slot] == nullptr)
        return nullptr;
    Matrix &m = *owned_[slot];
    try {
        m.values.resize(rows * cols);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    m.rows = rows;
    m.cols = cols;
    return m.values.data();
}

void StdHost::warn(const char *identifier, const char *message)
{
    warnings.push_back(Warning{identifier, message});
}

}  // namespace ltisim
