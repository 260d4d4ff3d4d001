// SPDX-License-Identifier: BSD-3-Clause
// The interrupt check of the plug-ins' hosts (the standalone host defines
// its own in host/standalone.cpp).
#include "host/interrupt.h"

#include "host/mex_api.h"

#if defined(LTISIM_HOST_OCTAVE)
#include <octave/quit.h>

using namespace ltisim::host_api;
#endif

#if defined(LTISIM_HOST_MATLAB) && defined(LTISIM_MATLAB_INTERRUPT)
// MATLAB's query of a pending Ctrl-C, from its libut.
extern "C" bool utIsInterruptPending(void);
#endif

namespace ltisim::host {

void check_interrupt()
{
#if defined(LTISIM_HOST_OCTAVE)
    octave_quit();
#elif defined(LTISIM_HOST_MATLAB) && defined(LTISIM_MATLAB_INTERRUPT)
    if (utIsInterruptPending())
        mexErrMsgIdAndTxt("ltisim:interrupted", "%s", "Interrupted by the user.");
#endif
}

}  // namespace ltisim::host
