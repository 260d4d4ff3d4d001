// Scratch for the module's routines: count zero-filled elements from the
// host's mxCalloc (none for a count of zero or less). Internal to lagsim.
#pragma once

#include <cstddef>

#include "host/mex_api.h"

namespace lagsim {

template <typename T = double>
T *take(std::ptrdiff_t count)
{
    return static_cast<T *>(mxCalloc(count > 0 ? static_cast<std::size_t>(count) : 0, sizeof(T)));
}

}  // namespace lagsim
