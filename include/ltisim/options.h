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
    // Threads an ensemble (the *_pages functions) runs on, the calling one
    // included: 0 takes LTISIM_THREADS from the environment when it is set
    // (1 to 256), else every core. The results are the same whatever the
    // count. A single trajectory always runs on the calling thread.
    int threads = 0;
};

}  // namespace ltisim
