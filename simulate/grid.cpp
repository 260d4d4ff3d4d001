// SPDX-License-Identifier: BSD-3-Clause
// The merged grid's sizes and the table of its distinct lengths
// (simulate/grid.h).
#include "simulate/grid.h"

#include <cstring>

namespace ltisim::sim {

std::size_t max_points(const Problem &p)
{
    std::size_t channels = 1;
    for (int j = 0; j < p.m; ++j)
        channels += p.input_delay(j) > 0.0 ? 1 : 0;
    for (int i = 0; i < p.p; ++i)
        channels += p.output_delay(i) > 0.0 ? 1 : 0;
    const auto L = static_cast<std::size_t>(p.L);
    return L != 0 && channels > SIZE_MAX / L ? SIZE_MAX : L * channels;
}

namespace {

// The table starts with this many slots (or its most, if fewer).
constexpr std::size_t first_slots = 1024;

}  // namespace

std::size_t Lengths::slots_for(std::size_t capacity)
{
    // At most half full: twice the capacity, a power of 2.
    std::size_t slots = first_slots;
    while (slots < capacity && slots < (SIZE_MAX >> 2))
        slots *= 2;
    return slots * 2;
}

void Lengths::lay(ltisim::Layout &l, std::size_t capacity)
{
    capacity_ = capacity;
    max_slots_ = slots_for(capacity);
    lengths_ = l.take<double>(static_cast<long long>(capacity));
    slots_ = l.take<std::uint32_t>(static_cast<long long>(max_slots_));
}

void Lengths::rehash(std::size_t slots)
{
    used_ = slots;
    shift_ = 64;
    for (std::size_t c = slots; c > 1; c >>= 1)
        --shift_;
    std::memset(slots_, 0, slots * sizeof *slots_);
    for (std::size_t d = 0; d < count_; ++d)
        slots_[slot_of(bits_of(lengths_[d]))] = static_cast<std::uint32_t>(d + 1);
}

void Lengths::clear()
{
    count_ = 0;
    next_recent_ = 0;
    for (int r = 0; r < 4; ++r) {
        recent_[r] = ~0ull;  // a NaN's bits: no length
        recent_index_[r] = none;
    }
    rehash(max_slots_ < first_slots ? max_slots_ : first_slots);
}

std::uint32_t Lengths::add(double length)
{
    if (2 * (count_ + 1) > used_ && used_ < max_slots_)
        rehash(used_ * 2);
    const auto d = static_cast<std::uint32_t>(count_++);
    lengths_[d] = length;
    const std::uint64_t bits = bits_of(length);
    slots_[slot_of(bits)] = d + 1;
    recent_[next_recent_] = bits;
    recent_index_[next_recent_] = d;
    next_recent_ = (next_recent_ + 1) & 3u;
    return d;
}

}  // namespace ltisim::sim
