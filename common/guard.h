// SPDX-License-Identifier: BSD-3-Clause
// One call of a module, as the gateways and the C++ API run it: in the
// floating-point mode of common/fp_mode.h, and with whatever the C++
// library throws turned into the module's own ltisim::Error, so that a
// host sees nothing but the errors it knows (GNU Octave ends the whole
// session on any other exception that leaves a plug-in):
//
//     void call(int nlhs, int nrhs, const Argument *args, CallHost &host)
//     {
//         ltisim::guarded("odesim", [&] { ... });
//     }
//
//   std::bad_alloc        "<module>:memory"   memory the library could not get
//   std::system_error     "<module>:threads"  a thread or lock the system refused
//   std::logic_error, std::bad_function_call
//                         "<module>:internal" a fault of ours, to be reported
//
// ltisim::Error and the host's own exceptions (an interrupt unwinding the
// call, a warning the user turned into an error) pass as they are.
#pragma once

#include "common/fp_mode.h"

namespace ltisim {

// Inside a catch block: rethrows the exception being handled, as the
// module's error when it is one of the C++ library's.
[[noreturn]] void rethrow_as_error(const char *module);

template <typename Body>
void guarded(const char *module, Body &&body)
{
    const PinnedFloatingPoint pinned;
    try {
        body();
    } catch (...) {
        rethrow_as_error(module);
    }
}

}  // namespace ltisim
