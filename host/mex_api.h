// SPDX-License-Identifier: BSD-3-Clause
// The host operations the modules call, and nothing more.
//
// Built for GNU Octave (LTISIM_HOST_OCTAVE) or MATLAB (LTISIM_HOST_MATLAB)
// this is the host's own <mex.h>, found in the host's installation. Built for
// the standalone host (the default) it declares the same operations itself;
// host/standalone.cpp defines them.
#pragma once

#if defined(LTISIM_HOST_OCTAVE) || defined(LTISIM_HOST_MATLAB)

#include <mex.h>

#else

#include <cstddef>

typedef std::size_t mwSize;

#include "host/mx_declarations.h"

#endif
