# SPDX-License-Identifier: BSD-3-Clause
"""odesim."""

from __future__ import annotations

from typing import NamedTuple, Optional

import numpy as np
from numpy.typing import ArrayLike

from . import _arrays as ar
from . import _core
from ._errors import Error, _warn


class Response(NamedTuple):
    """A simulation's result; unpacks as ``t, y, x`` like
    ``scipy.signal.lsim``."""

    t: np.ndarray
    """The sample times, as given."""
    y: np.ndarray
    """L x p (K x L x p with pages): row k the output at t[k]."""
    x: Optional[np.ndarray]
    """L x n (K x L x n): row k the state at t[k]; None with states=False."""


_METHODS = {"zoh": False, "foh": True}


def odesim(A: ArrayLike, B: ArrayLike, C: ArrayLike, D: ArrayLike, u: ArrayLike, t: ArrayLike,
           x0: ArrayLike | None = None, *, method: str = "zoh", states: bool = True,
           threads: int | None = None) -> Response:
    """Simulate x' = A x + B u, y = C x + D u by one RK4 step per sample.

    Each sampling interval [t[k], t[k+1]] is crossed by exactly one
    classical fourth-order Runge-Kutta step, the input held at u[k] (zoh)
    or going linearly from u[k] to u[k+1] (foh). The same call as GNU
    Octave's ``[y, x] = odesim (A, B, C, D, u, t, x0, method)``, to the bit,
    and the same shapes: u, y and x have time on axis 0 in both.

    Parameters
    ----------
    A : array_like, (n, n) or (K, n, n)
    B : array_like, (n, m) or (K, n, m)
    C : array_like, (p, n) or (K, p, n)
    D : array_like, (p, m) or (K, p, m)
        A scalar is a 1 x 1 matrix; n may be 0.
    u : array_like, (L,), (L, m) or (K, L, m)
        Row k the input at t[k]; a vector is one input.
    t : array_like, (L,)
        Sample times (a decreasing one steps backwards and warns).
    x0 : array_like, (n,) or (K, n), optional
        Initial state; zeros by default.
    method : {"zoh", "foh"}, optional
        How the input varies between samples: held (default) or linear.
    states : bool, optional
        Return the states too (default); False leaves ``x`` None and saves
        their memory and time.
    threads : int, optional
        Threads an ensemble runs on; by default LTISIM_THREADS from the
        environment when set, else every core. The results are the same for
        any count.

    Returns
    -------
    Response
        ``t``, ``y`` (L, p) and ``x`` (L, n); with pages (K, L, p) and
        (K, L, n).

    Raises
    ------
    Error
        The plug-in's identifier and message: ``odesim:stateSpace`` ("Wrong
        state-space representation."), ``odesim:initialConditions``,
        ``odesim:samplingTimes``, ``odesim:pages``, ...

    Warns
    -----
    OdesimStepSizeWarning
        A sampling interval too long for the fastest mode of A.
    OdesimTimeOrderWarning
        t decreases somewhere.

    Notes
    -----
    Pages (an ensemble): any of A, B, C, D, u, x0 may carry a leading axis
    of K trajectories; operands without it are shared, as are t and method.
    Page k of the result is, to the bit, the call with page k's operands.

    Examples
    --------
    A single integrator driven by a ramp: foh integrates it exactly, zoh
    lags by one sample's worth of input.

    >>> import ltisim
    >>> t = np.arange(5) * 0.5
    >>> ltisim.odesim(0, 1, 1, 0, t, t).y[:, 0].tolist()
    [0.0, 0.0, 0.25, 0.75, 1.5]
    >>> t, y, x = ltisim.odesim(0, 1, 1, 0, t, t, method="foh")
    >>> y[:, 0].tolist()
    [0.0, 0.125, 0.5, 1.125, 2.0]

    Four decay rates, one page each:

    >>> a = -np.arange(1.0, 5.0).reshape(4, 1, 1)
    >>> r = ltisim.odesim(a, 1, 1, 0, np.ones(11), np.linspace(0, 1, 11))
    >>> r.y.shape, r.y[:, -1, 0].round(4).tolist()
    ((4, 11, 1), [0.6321, 0.4323, 0.3167, 0.2454])
    """
    f = "odesim"
    foh = _METHODS.get(method) if isinstance(method, str) else None
    if foh is None:
        raise Error("odesim:method", f"method must be 'zoh' or 'foh'; got {method!r}")
    count = ar.threads(threads, f)
    try:
        # Arrays already as the core reads them (float64, matrices in
        # Fortran order, no pages): straight to it. Anything else is an
        # AttributeError, IndexError or TypeError before the call starts.
        n, L, p = A.shape[0], t.shape[0], C.shape[0]
        x0_fast = np.zeros(n) if x0 is None else x0
        y = np.empty((p, L)).T
        x = np.empty((n, L)).T if states else None
        warnings = _core.odesim(y, x, A, B, C, D, u, t, x0_fast, foh, count)
    except (AttributeError, IndexError, TypeError):
        pass
    else:
        if warnings:
            _warn(warnings)
        return Response(t, y, x)
    a_A, c_A = ar.operand(A, "A", f, (0, 2, 3), ar.matrix)
    a_B, c_B = ar.operand(B, "B", f, (0, 2, 3), ar.matrix)
    a_C, c_C = ar.operand(C, "C", f, (0, 2, 3), ar.matrix)
    a_D, c_D = ar.operand(D, "D", f, (0, 2, 3), ar.matrix)
    a_u, c_u = ar.operand(u, "u", f, (1, 2, 3), ar.matrix)
    t_in, c_t = ar.operand(t, "t", f, (1,))
    n = a_A.shape[-2] if a_A.ndim else 1
    if x0 is None:
        x0 = np.zeros(n)
    a_x0, c_x0 = ar.operand(x0, "x0", f, (1, 2), ar.vectors)
    L = t_in.shape[0]
    p = a_C.shape[-2] if a_C.ndim else 1
    K = ar.pages_of(f, (a_A, 3), (a_B, 3), (a_C, 3), (a_D, 3), (a_u, 3), (a_x0, 2))
    if K is None:
        # L x p in Fortran order: the core's own layout.
        y = np.empty((p, L)).T
        x = np.empty((n, L)).T if states else None
        warnings = _core.odesim(y, x, c_A, c_B, c_C, c_D, c_u, c_t, c_x0, foh, count)
    else:
        # K x L x p, each page L x p in Fortran order (the core's L x p x K).
        y = np.empty((K, p, L)).transpose(0, 2, 1)
        x = np.empty((K, n, L)).transpose(0, 2, 1) if states else None
        warnings = _core.odesim_pages(np.moveaxis(y, 0, -1),
                                      None if x is None else np.moveaxis(x, 0, -1),
                                      c_A, c_B, c_C, c_D, c_u, c_t, c_x0, foh, count)
    if warnings:
        _warn(warnings)
    return Response(t_in, y, x)
