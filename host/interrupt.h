// SPDX-License-Identifier: BSD-3-Clause
// The one operation through which a long call asks its host whether the
// user interrupted it (Ctrl-C): every few milliseconds of work, from the
// loops that can run long (table building, propagation, the sweep, the
// recurrence). It returns when nothing is pending; otherwise the call ends
// the host's way, from inside the loop:
//   - GNU Octave: its interpreter's own check, which unwinds back to the
//     prompt; the host reclaims the call's memory and outputs;
//   - MATLAB (with the build option LTISIM_MATLAB_INTERRUPT): MATLAB's query
//     of a pending interrupt, then an error "ltisim:interrupted";
//   - the standalone host: the function the embedding program set with
//     ltisim::standalone::set_interrupt_check, then ltisim::standalone::Interrupted.
// Nothing is left half-done that a later call could see: outputs not yet
// returned belong to the host, and the modules keep no state.
#pragma once

namespace ltisim::host {

void check_interrupt();

}  // namespace ltisim::host
