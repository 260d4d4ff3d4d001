# SPDX-License-Identifier: BSD-3-Clause
"""lagsim, its two-stage recurrence, and zohpair."""

from __future__ import annotations

from typing import NamedTuple

import numpy as np
from numpy.typing import ArrayLike

import operator

from . import _arrays as ar
from . import _core
from ._errors import Error, _warn


class LagsimResult(NamedTuple):
    """What :func:`lagsim` returns; unpacks as ``x, u``."""

    x: np.ndarray
    """N x n (K x N x n with pages): row k the state reported at t[k]."""
    u: np.ndarray
    """N (K x N): the input applied at t[k], u at t[k] - tau."""


class LagStep(NamedTuple):
    """What :func:`lagstep` returns; unpacks as ``h, Ad, Bd``."""

    h: float
    Ad: np.ndarray
    Bd: np.ndarray


class ZohPair(NamedTuple):
    """What :func:`zohpair` returns; unpacks as ``Ad, Bd``."""

    Ad: np.ndarray
    Bd: np.ndarray


def lagsim(A: ArrayLike, B: ArrayLike, Ad: ArrayLike, Bd: ArrayLike, h: float, u: ArrayLike,
           t: ArrayLike, tau: float | ArrayLike = 0.0, x0: ArrayLike | None = None, *,
           threads: int | None = None) -> LagsimResult:
    """Simulate a single-input plant whose input acts after a delay (zoh).

    The plant x'(s) = A x(s) + B u(s), x(t[0]) = x0, runs on the input's own
    time axis s with u held from each sample time to the next, and is
    reported with the delay: ``x[k] = x(t[k] - tau)`` for every sample with
    t[k] >= tau, zero for the samples before the first such one. So x0 is
    the state at t[0] on the input's axis, shown tau later. The same call
    as GNU Octave's ``[X, U] = lagsim (A, B, Ad, Bd, h, u, t, tau, x0)``, to
    the bit, with time on axis 0: ``x`` is ``X.T``.

    Each interval of the grid (the sample times, with a delay merged with
    the shifted times t[k] - tau) is crossed by trunc(dt / h) exact base
    steps of (Ad, Bd) and one Euler step of (A, B) over the remainder; with
    an h that divides every interval the result is the exact zero-order-hold
    response (``help lagsim`` in Octave has the whole story).

    Parameters
    ----------
    A : array_like, (n, n) or (K, n, n)
        Continuous state matrix.
    B : array_like, (n,) or (K, n)
        Continuous input coefficients.
    Ad : array_like, (n, n) or (K, n, n)
        expm(A h), the transition matrix of one base step.
    Bd : array_like, (n,) or (K, n)
        The input coefficients of one base step; :func:`zohpair` gives the
        exact pair (Ad, Bd) for any h.
    h : float
        The base step, positive and finite.
    u : array_like, (N,) or (K, N)
        Input samples; u[k] is held from t[k] to t[k + 1].
    t : array_like, (N,)
        Sample times, finite and non-decreasing.
    tau : float or array_like (K,), optional
        Input delay, zero (the default) or positive; one per page.
    x0 : array_like, (n,) or (K, n), optional
        Initial state; zeros by default.
    threads : int, optional
        Threads an ensemble runs on; by default LTISIM_THREADS from the
        environment when set, else every core. The results are the same for
        any count.

    Returns
    -------
    LagsimResult
        ``x`` (N, n) and ``u`` (N,); with pages (K, N, n) and (K, N).

    Raises
    ------
    Error
        A call that cannot run, with the plug-in's identifier and message
        (``lagsim:delayTooLarge``, ``lagsim:value``, ``lagsim:size``, ...).

    Warns
    -----
    LagsimStepRoundingWarning, LagsimRemainderWarning, LagsimPairMismatchWarning
        A call that ran, but probably not as meant.

    Notes
    -----
    Pages (an ensemble): any of A, B, Ad, Bd, u, x0 may carry a leading
    axis of K trajectories, and tau one value per page; operands without it
    are shared. Page k of the result is, to the bit, the call with page k's
    operands.

    Examples
    --------
    A first-order lag, a unit step delayed by 1.5, with the pair of e^-0.5
    rounded to double (``zohpair`` gives it too, to a unit in the last place):

    >>> import ltisim
    >>> Ad, Bd = [[0.6065306597126334]], [0.3934693402873666]
    >>> x, u = ltisim.lagsim([[-1.0]], [1.0], Ad, Bd, 0.5, [1, 1, 1, 1, 1], [0, 1, 2, 3, 4], 1.5)
    >>> x[:, 0].tolist()
    [0.0, 0.0, 0.3934693402873666, 0.7768698398515701, 0.9179150013761012]
    >>> u.tolist()
    [0.0, 0.0, 1.0, 1.0, 1.0]

    Three plants at once, one page each:

    >>> a = -np.arange(1.0, 4.0).reshape(3, 1, 1)
    >>> Ad = np.exp(a * 0.25); Bd = ((Ad - 1) / a).reshape(3, 1)
    >>> x, _ = ltisim.lagsim(a, [1.0], Ad, Bd, 0.25, np.ones(5), np.arange(5) * 0.25, 0.25)
    >>> x.shape, x[:, -1, 0].round(4).tolist()
    ((3, 5, 1), [0.5276, 0.3884, 0.2982])
    """
    f = "lagsim"
    count = ar.threads(threads, f)
    if isinstance(h, (int, float)) and isinstance(tau, (int, float)):
        try:
            # Arrays already as the core reads them (float64, matrices in
            # Fortran order, no pages): straight to it. Anything else is an
            # AttributeError, IndexError or TypeError before the call starts.
            n, N = A.shape[0], t.shape[0]
            x = np.empty((N, n))
            u_out = np.empty(N)
            warnings = _core.lagsim(x.T, u_out, A, B, Ad, Bd, h, u, t, tau,
                                    np.zeros(n) if x0 is None else x0, count)
        except (AttributeError, IndexError, TypeError):
            pass
        else:
            if warnings:
                _warn(warnings)
            return LagsimResult(x, u_out)
    a_A, c_A = ar.operand(A, "A", f, (2, 3), ar.matrix)
    a_B, c_B = ar.operand(B, "B", f, (1, 2), ar.vectors)
    a_Ad, c_Ad = ar.operand(Ad, "Ad", f, (2, 3), ar.matrix)
    a_Bd, c_Bd = ar.operand(Bd, "Bd", f, (1, 2), ar.vectors)
    a_u, c_u = ar.operand(u, "u", f, (1, 2), ar.vectors)
    a_t, c_t = ar.operand(t, "t", f, (1,))
    a_tau, c_tau = ar.operand(tau, "tau", f, (0, 1), lambda a: a.reshape(1, 1, -1) if a.ndim else a)
    n = a_A.shape[-2]
    if x0 is None:
        x0 = np.zeros(n)
    a_x0, c_x0 = ar.operand(x0, "x0", f, (1, 2), ar.vectors)
    h = ar.scalar(h, "h", f)
    N = a_t.shape[0]
    K = ar.pages_of(f, (a_A, 3), (a_B, 2), (a_Ad, 3), (a_Bd, 2), (a_u, 2), (a_x0, 2), (a_tau, 1))
    if K is None:
        x = np.empty((N, n))
        u_out = np.empty(N)
        warnings = _core.lagsim(x.T, u_out, c_A, c_B, c_Ad, c_Bd, h, c_u, c_t, float(c_tau[()]),
                                c_x0, count)
    else:
        x = np.empty((K, N, n))
        u_out = np.empty((K, N))
        warnings = _core.lagsim_pages(x.T, u_out.T, c_A, c_B, c_Ad, c_Bd, h, c_u, c_t, c_tau,
                                      c_x0, count)
    if warnings:
        _warn(warnings)
    return LagsimResult(x, u_out)


def lagsim_recurrence(A1: ArrayLike, B1: ArrayLike, A2: ArrayLike, B2: ArrayLike, u: ArrayLike,
                      x0: ArrayLike | None = None, *, threads: int | None = None) -> np.ndarray:
    """The two-stage recurrence of lagsim's six-argument form.

    For k = 0 .. N-1, from z = x0: ``z = A1 z + B1 u[k]; x[k] = z;
    z = A2 z + B2 u[k]``. GNU Octave's ``X = lagsim (A1, B1, A2, B2, u,
    x0)``, to the bit, with time on axis 0 (``x`` is ``X.T``).

    Parameters
    ----------
    A1, A2 : array_like, (n, n) or (K, n, n)
    B1, B2 : array_like, (n,) or (K, n)
    u : array_like, (N,) or (K, N)
    x0 : array_like, (n,) or (K, n), optional
        Zeros by default.
    threads : int, optional
        As for :func:`lagsim`.

    Returns
    -------
    numpy.ndarray
        x, (N, n); with pages (K, N, n).

    Examples
    --------
    >>> import ltisim
    >>> ltisim.lagsim_recurrence([[0.5]], [1.0], [[2.0]], [0.0], [1, 1, 1], [1.0])[:, 0].tolist()
    [1.5, 2.5, 3.5]
    """
    f = "lagsim"
    a_A1, c_A1 = ar.operand(A1, "A1", f, (2, 3), ar.matrix)
    a_B1, c_B1 = ar.operand(B1, "B1", f, (1, 2), ar.vectors)
    a_A2, c_A2 = ar.operand(A2, "A2", f, (2, 3), ar.matrix)
    a_B2, c_B2 = ar.operand(B2, "B2", f, (1, 2), ar.vectors)
    a_u, c_u = ar.operand(u, "u", f, (1, 2), ar.vectors)
    n = a_A1.shape[-2]
    if x0 is None:
        x0 = np.zeros(n)
    a_x0, c_x0 = ar.operand(x0, "x0", f, (1, 2), ar.vectors)
    count = ar.threads(threads, f)
    K = ar.pages_of(f, (a_A1, 3), (a_B1, 2), (a_A2, 3), (a_B2, 2), (a_u, 2), (a_x0, 2))
    if K is None:
        x = np.empty((a_u.shape[0], n))
        warnings = _core.lagsim_recurrence(x.T, c_A1, c_B1, c_A2, c_B2, c_u, c_x0, count)
    else:
        x, warnings = _core.lagsim_recurrence_pages(c_A1, c_B1, c_A2, c_B2, c_u, c_x0, count)
    if warnings:
        _warn(warnings)
    return x


def zohpair(A: ArrayLike, B: ArrayLike, h: float) -> ZohPair:
    """The exact zero-order-hold pair of x' = A x + B u for one step h.

    ``Ad = expm(A h)`` and ``Bd`` the integral of expm(A s) B over s = 0..h,
    by scaling and squaring with a Pade approximant in a fixed order of
    operations: the same bits on every machine, as GNU Octave's
    ``[Ad, Bd] = zohpair (A, B, h)``.

    Parameters
    ----------
    A : array_like, (n, n)
    B : array_like, (n,) or (n, m)
        A vector is one input; Bd then is a vector too.
    h : float
        Positive and finite.

    Returns
    -------
    ZohPair
        ``Ad`` (n, n) and ``Bd`` shaped as B.

    Examples
    --------
    A double integrator, exactly:

    >>> import ltisim
    >>> Ad, Bd = ltisim.zohpair([[0, 1], [0, 0]], [0, 1], 0.5)
    >>> Ad.tolist(), Bd.tolist()
    ([[1.0, 0.5], [0.0, 1.0]], [0.125, 0.5])
    """
    f = "zohpair"
    _, c_A = ar.operand(A, "A", f, (0, 2), ar.matrix)
    a_B, c_B = ar.operand(B, "B", f, (0, 1, 2), ar.matrix if np.ndim(B) == 0 else None)
    Ad, Bd = _core.zohpair(c_A, c_B, ar.scalar(h, "h", f))
    return ZohPair(Ad, Bd.reshape(a_B.shape) if a_B.ndim < 2 else Bd)


def lagstep(A: ArrayLike, B: ArrayLike, t: ArrayLike, tau: float = 0.0, *,
            steps: int | None = None) -> LagStep:
    """A base step h for :func:`lagsim` that divides every interval of its
    grid, and the exact pair (Ad, Bd) for it.

    lagsim crosses each interval dt of its grid (the sample times, with a
    delay merged with the shifted times t[k] - tau) by trunc(dt / h) exact
    base steps and one Euler step over what they leave; with an h from
    lagstep the Euler steps vanish and lagsim's result is the exact
    zero-order-hold response. Decimal times are not exact in binary: on
    t = 0, 0.1, ..., 10 some intervals are 0.09999999999999998, and the
    natural h = 0.025 takes three whole steps and an Euler step of nearly a
    whole h there. The same h, to the bit, and the same errors as GNU
    Octave's ``[h, Ad, Bd] = lagstep (A, B, t, tau, steps)``.

    Parameters
    ----------
    A : array_like, (n, n)
    B : array_like, (n,) or (n, m)
        As :func:`zohpair` takes them.
    t : array_like, (N,)
        At least 2 finite, non-decreasing sample times.
    tau : float, optional
        The delay lagsim will take, zero (the default) or positive.
    steps : int, optional
        Base steps per shortest sampling interval of t, a multiple of the
        fewest (the default).

    Returns
    -------
    LagStep
        ``h``, and ``Ad`` (n, n) and ``Bd`` (shaped as B): zohpair(A, B, h).

    Raises
    ------
    Error
        ``lagstep:size``, ``lagstep:value``, or ``lagstep:noStep`` where no
        base step divides the grid (naming two intervals with no common one).

    Examples
    --------
    A first-order lag, samples 0.1 apart, delay 0.3: the step is the
    shortest interval of the grid, and x is 1 - exp(-(t - 0.3)) to rounding.

    >>> import ltisim
    >>> t = 0.1 * np.arange(101)
    >>> h, Ad, Bd = ltisim.lagstep([[-1.0]], [1.0], t, 0.3)
    >>> h
    0.09999999999999964
    >>> x, _ = ltisim.lagsim([[-1.0]], [1.0], Ad, Bd, h, np.ones(101), t, 0.3)
    >>> bool(np.abs(x[3:, 0] - (1 - np.exp(-(t[3:] - 0.3)))).max() < 1.2e-15)
    True
    """
    f = "lagstep"
    _, c_A = ar.operand(A, "A", f, (0, 2), ar.matrix)
    a_B, c_B = ar.operand(B, "B", f, (0, 1, 2), ar.matrix if np.ndim(B) == 0 else None)
    _, c_t = ar.operand(t, "t", f, (1,))
    if steps is not None:
        try:
            if isinstance(steps, bool):
                raise TypeError
            steps = operator.index(steps)
        except TypeError:
            raise Error(f"{f}:value", f"steps must be an integer or None; got {steps!r}") from None
    h, Ad, Bd = _core.lagstep(c_A, c_B, c_t, ar.scalar(tau, "tau", f), steps)
    return LagStep(h, Ad, Bd.reshape(a_B.shape) if a_B.ndim < 2 else Bd)
