// SPDX-License-Identifier: BSD-3-Clause
// The host operations the modules call, and nothing more.
//
// Built for GNU Octave (LTISIM_HOST_OCTAVE) or MATLAB (LTISIM_HOST_MATLAB)
// this is the host's own <mex.h>, found in the host's installation. Built for
// the standalone host (the default) it declares the same operations itself,
// in namespace ltisim::standalone (host/standalone.cpp defines them); nothing
// goes into the global namespace. Either way ltisim::host_api names them: a
// source file that calls the host says
//     using namespace ltisim::host_api;
// once, after its includes, and calls them unqualified. Never installed.
#pragma once

#if defined(LTISIM_HOST_OCTAVE) || defined(LTISIM_HOST_MATLAB)

#include <mex.h>

namespace ltisim::host_api {
using ::mxArray;
}

#else

#include <cstddef>

namespace ltisim::standalone {
typedef std::size_t mwSize;
}

#include "host/mx_declarations.h"

namespace ltisim::host_api {
using namespace ltisim::standalone;
}

#endif
