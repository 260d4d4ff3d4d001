// SPDX-License-Identifier: BSD-3-Clause
// One block of working memory per call, carved into the arrays a routine
// needs. The same placement code runs twice: once on a Layout without a
// base, which only adds up the sizes, and once on the block obtained for
// that size, which hands out the arrays:
//
//     void place(ltisim::Layout &l, Work &w, int n)
//     { w.x = l.take<double>(n); w.pick = l.take<int>(n); }
//
//     const auto lay = [&](ltisim::Layout &l) { place(l, w, n); };
//     void *block = mxCalloc(ltisim::measure(lay), 1);
//     ltisim::carve(block, lay);
//
// Each array starts on a 64-byte boundary of the block. Sizes are added with
// overflow checks: a layout too large for size_t reports bytes() ==
// SIZE_MAX, which no limit admits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace ltisim {

class Layout {
public:
    static constexpr std::size_t alignment = 64;

    Layout() = default;
    explicit Layout(void *base) : base_(static_cast<unsigned char *>(base)) {}

    // The next array of `count` elements (none for a count of 0 or less);
    // nullptr while only measuring.
    template <typename T>
    T *take(long long count)
    {
        const std::size_t start = round_up(used_);
        std::size_t bytes = 0;
        if (count > 0 && !multiply(static_cast<std::size_t>(count), sizeof(T), &bytes))
            overflow_ = true;
        if (overflow_ || start + bytes < start) {
            overflow_ = true;
            return nullptr;
        }
        used_ = start + bytes;
        return base_ != nullptr ? reinterpret_cast<T *>(base_ + start) : nullptr;
    }

    // Bytes of the whole block, or SIZE_MAX when the sizes overflowed.
    std::size_t bytes() const
    {
        return overflow_ ? std::numeric_limits<std::size_t>::max() : used_;
    }

private:
    static bool multiply(std::size_t a, std::size_t b, std::size_t *product)
    {
        if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
            return false;
        *product = a * b;
        return true;
    }
    std::size_t round_up(std::size_t offset)
    {
        const std::size_t rounded = (offset + alignment - 1) / alignment * alignment;
        if (rounded < offset)
            overflow_ = true;
        return rounded;
    }

    unsigned char *base_ = nullptr;
    std::size_t used_ = 0;
    bool overflow_ = false;
};

// The bytes of what `lay` (a callable taking a Layout &) lays out.
template <typename Lay>
std::size_t measure(Lay &&lay)
{
    Layout size;
    lay(size);
    return size.bytes();
}

// Lays the same arrays out in `block`, which holds measure(lay) bytes.
template <typename Lay>
void carve(void *block, Lay &&lay)
{
    Layout l(block);
    lay(l);
}

}  // namespace ltisim
