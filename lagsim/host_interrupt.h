// SPDX-License-Identifier: BSD-3-Clause
// The interrupt of the documented routines, which run on a host (they take
// their scratch from mxCalloc): the host's own check, which unwinds the call
// its own way when the user pressed Ctrl-C (host/interrupt.h). Internal to
// the module.
#pragma once

#include "common/call_host.h"
#include "host/interrupt.h"

namespace ltisim::lag {

inline const ltisim::Interrupt host_interrupt{[](void *) {
                                                  ltisim::host::check_interrupt();
                                                  return false;
                                              },
                                              nullptr};

}  // namespace ltisim::lag
