# SPDX-License-Identifier: BSD-3-Clause
"""Operands in the C++ API's layout, and outputs it writes into.

The core reads column-major matrices and stacks of them (rows x cols x K,
page after page). Each function states how its Python shapes map onto
those (``to_core``, views); a float64 operand is passed as it is, and the
extension reads it in place when its memory already is that layout, or
copies it once into it (python/src/arrays.h); an operand of another type is
converted here, once, to float64 in that layout.
"""

from __future__ import annotations

import operator

import numpy as np

from ._errors import Error

_REAL_KINDS = "biuf"  # bool, signed and unsigned integers, floating point
_FLOAT64 = np.dtype(np.float64)


def operand(x, name: str, function: str, ndims: tuple[int, ...], to_core=None):
    """``(a, core)``: ``x`` as an array of real numbers with one of ``ndims``
    axes (``a``, unconverted), and ``to_core(a)`` in float64."""
    a = np.asarray(x)
    if a.dtype.kind not in _REAL_KINDS:
        raise Error(f"{function}:class",
                    f"{name} must be an array of real numbers; got {a.dtype} values")
    if a.ndim not in ndims:
        raise Error(f"{function}:dimensions",
                    f"{name} must have {' or '.join(map(str, ndims))} axes; got {a.ndim} "
                    f"(shape {a.shape})")
    core = to_core(a) if to_core is not None else a
    if core.dtype != _FLOAT64:
        core = np.asfortranarray(core, dtype=np.float64)
    return a, core


def matrix(a):
    """A matrix, or a stack of K matrices on axis 0 (K x rows x cols), as the
    core's rows x cols (x K); a scalar as 1 x 1."""
    if a.ndim == 0:
        return a.reshape(1, 1)
    return np.moveaxis(a, 0, -1) if a.ndim == 3 else a


def vectors(a):
    """A vector of n values, or one per page (K x n), as the core's n x 1 (x K)."""
    if a.ndim == 2:
        return a.T.reshape(a.shape[1], 1, a.shape[0], order="F")
    return a


def scalar(x, name: str, function: str) -> float:
    """A real scalar as a float."""
    a = np.asarray(x)
    if a.dtype.kind not in _REAL_KINDS or a.ndim != 0:
        raise Error(f"{function}:size" if a.dtype.kind in _REAL_KINDS else f"{function}:class",
                    f"{name} must be a real scalar; got " +
                    (f"shape {a.shape}" if a.ndim else f"{a.dtype} value"))
    return float(a)


def threads(value, function: str) -> int:
    """The thread count for the core: None is 0 (LTISIM_THREADS, else every
    core); otherwise a positive integer."""
    if value is None:
        return 0
    try:
        if isinstance(value, bool):
            raise TypeError
        count = operator.index(value)
    except TypeError:
        raise Error(f"{function}:value",
                    f"threads must be a positive integer or None; got {value!r}") from None
    if count < 1:
        raise Error(f"{function}:value", f"threads must be at least 1; got {count}")
    return min(count, 1 << 30)


def pages_of(function: str, *arrays_and_ndims) -> int | None:
    """K when any operand carries pages (``a.ndim == paged_ndim``), else None."""
    for a, paged_ndim in arrays_and_ndims:
        if a.ndim == paged_ndim:
            return a.shape[0]
    return None
