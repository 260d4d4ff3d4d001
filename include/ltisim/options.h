// SPDX-License-Identifier: BSD-3-Clause
// What a caller may tell a simulation besides its arguments.
#pragma once

#include <functional>

namespace ltisim {

struct Options {
    // Asked every few milliseconds of work, from the calling thread; true
    // stops the call, which then throws ltisim::Error "ltisim:interrupted"
    // and leaves no result behind. Empty: the call runs to its end.
    std::function<bool()> interrupted;
};

}  // namespace ltisim
