# SPDX-License-Identifier: BSD-3-Clause
"""Exact, bit-reproducible simulators of linear time-invariant systems.

The functions of the GNU Octave plug-ins on the same C++ core, with the
same results to the bit on every platform, instruction set and thread
count:

lagsim             a single-input plant whose input acts after a delay
lagsim_recurrence  lagsim's two-stage recurrence
lagstep            a base step h that divides lagsim's grid, with its pair
odesim             x' = A x + B u, y = C x + D u, one RK4 step per sample
zohpair            the exact zero-order-hold pair (Ad, Bd) for a step h

NumPy in and out: time on axis 0 (u is L x m, y L x p, x L x n, as in
scipy.signal.lsim), an ensemble of K trajectories as a leading axis;
float64 operands already in the core's layout are read in place. Each call
releases the GIL for its whole length; Ctrl-C raises KeyboardInterrupt.
Errors are :class:`Error` (a ValueError) with the plug-ins' identifiers and
messages; warnings go through the warnings module, one category per
identifier (:class:`LtisimWarning` and below).
"""

from ._core import __version__
from ._errors import (
    Error,
    LagsimEnvironmentWarning,
    LagsimThreadsWarning,
    OdesimEnvironmentWarning,
    OdesimThreadsWarning,
    LagsimPairMismatchWarning,
    LagsimRemainderWarning,
    LagsimStepRoundingWarning,
    LagsimWarning,
    LtisimWarning,
    OdesimStepSizeWarning,
    OdesimTimeOrderWarning,
    OdesimWarning,
    category,
)
from ._lagsim import LagsimResult, LagStep, ZohPair, lagsim, lagsim_recurrence, lagstep, zohpair
from ._odesim import Response, odesim

__all__ = [
    "__version__",
    "Error",
    "LtisimWarning",
    "LagsimWarning",
    "OdesimWarning",
    "LagsimStepRoundingWarning",
    "LagsimRemainderWarning",
    "LagsimPairMismatchWarning",
    "OdesimStepSizeWarning",
    "OdesimTimeOrderWarning",
    "LagsimEnvironmentWarning",
    "LagsimThreadsWarning",
    "OdesimEnvironmentWarning",
    "OdesimThreadsWarning",
    "category",
    "lagsim",
    "lagsim_recurrence",
    "lagstep",
    "odesim",
    "zohpair",
    "LagsimResult",
    "LagStep",
    "Response",
    "ZohPair",
]
