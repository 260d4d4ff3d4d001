# SPDX-License-Identifier: BSD-3-Clause
"""Every function's results, to the bit, against the C++ API (its driver)
and the GNU Octave plug-ins on the same operands; pages against single
calls; thread counts and memory layouts change no bit."""

import numpy as np
import pytest

import ltisim
from conftest import column, octave_value, read_results, same_bits, shared, stack

rng = np.random.default_rng(20270105)


def stable(n, K=None):
    """A well-damped random state matrix (or K of them)."""
    def one():
        m = rng.standard_normal((n, n))
        return m - (np.abs(np.linalg.eigvals(m)).max(initial=0.0) + 1.0) * np.eye(n)
    return one() if K is None else np.stack([one() for _ in range(K)])


def lagsim_case(n, N, K=None, tau=0.375):
    A = stable(n, K)
    B = rng.standard_normal(n if K is None else (K, n))
    h = 0.0625  # divides the intervals of t and the delays: no Euler steps
    if K is None:
        Ad, Bd = ltisim.zohpair(A, B, h)
    else:
        pairs = [ltisim.zohpair(a, b, h) for a, b in zip(A, B)]
        Ad, Bd = np.stack([p.Ad for p in pairs]), np.stack([p.Bd for p in pairs])
    u = rng.standard_normal(N if K is None else (K, N))
    t = np.arange(N) * 0.125
    x0 = rng.standard_normal(n)
    return A, B, Ad, Bd, h, u, t, tau, x0


def lagsim_operands(A, B, Ad, Bd, h, u, t, tau, x0):
    """The plug-in's operands of a Python call: A n x n (x K), vectors as
    columns (n x 1 x K), tau 1 x 1 x K."""
    def mat(a):
        return stack(a) if a.ndim == 3 else shared(a)

    def vec(a):
        return stack(a[:, :, None]) if a.ndim == 2 else column(a)
    tau = np.asarray(tau, dtype=float)
    return [mat(A), vec(B), mat(Ad), vec(Bd), shared(h), vec(u), column(t),
            stack(tau.reshape(-1, 1, 1)) if tau.ndim else shared(tau), vec(np.asarray(x0))]


def odesim_case(n, m, p, L, paged=()):
    K = 3
    A = stable(n, K if "A" in paged else None)
    B = rng.standard_normal((K, n, m) if "B" in paged else (n, m))
    C = rng.standard_normal((p, n))
    D = rng.standard_normal((p, m))
    u = rng.standard_normal((K, L, m) if "u" in paged else (L, m))
    t = np.cumsum(rng.uniform(0.01, 0.05, L)) - 0.01
    x0 = rng.standard_normal((K, n) if "x0" in paged else n)
    return A, B, C, D, u, t, x0


def odesim_operands(A, B, C, D, u, t, x0):
    def mat(a):
        return stack(a) if a.ndim == 3 else shared(a)
    x0 = np.asarray(x0)
    return [mat(A), mat(B), mat(C), mat(D), mat(u), column(t),
            stack(x0[:, None, :]) if x0.ndim == 2 else shared(x0[None, :])]


def as_python_lagsim(X, U):
    """The plug-in's X (n x N, or K pages) and U as the package gives them."""
    if X.ndim == 3:
        return X.transpose(0, 2, 1), U[:, :, 0]
    return X.T, U[:, 0]


LAGSIM_CASES = {
    "no delay": lambda: lagsim_case(2, 40, tau=0.0),
    "delay 0.375": lambda: lagsim_case(3, 50),
    "pages, one delay each": lambda: lagsim_case(2, 30, K=4, tau=[0.0, 0.125, 0.375, 0.5]),
}
ODESIM_CASES = {
    "siso zoh": (lambda: odesim_case(2, 1, 1, 60), "zoh"),
    "mimo foh": (lambda: odesim_case(3, 2, 2, 80), "foh"),
    "no states": (lambda: odesim_case(0, 2, 1, 5), "zoh"),
    "pages of A and u": (lambda: odesim_case(2, 2, 1, 50, paged=("A", "u")), "foh"),
    "pages of B and x0": (lambda: odesim_case(3, 1, 2, 40, paged=("B", "x0")), "zoh"),
}


@pytest.mark.parametrize("name", LAGSIM_CASES)
def test_lagsim_equals_cpp_api(api, name):
    args = LAGSIM_CASES[name]()
    x, u = ltisim.lagsim(*args)
    X, U = as_python_lagsim(*api("lagsim", lagsim_operands(*args)))
    assert same_bits(x, X) and same_bits(u, U)


@pytest.mark.parametrize("name", ODESIM_CASES)
def test_odesim_equals_cpp_api(api, name):
    make, method = ODESIM_CASES[name]
    args = make()
    t, y, x = ltisim.odesim(*args, method=method)
    Y, X = api("odesim", odesim_operands(*args), hold=method)
    assert same_bits(y, Y) and same_bits(x, X)
    assert t is not None and same_bits(t, args[5])


def test_recurrence_and_zohpair_equal_cpp_api(api):
    A1, A2 = stable(3), stable(3)
    B1, B2, u, x0 = (rng.standard_normal(k) for k in (3, 3, 25, 3))
    X, = api("recurrence", [shared(A1), column(B1), shared(A2), column(B2), column(u), column(x0)])
    assert same_bits(ltisim.lagsim_recurrence(A1, B1, A2, B2, u, x0), X.T)
    A1p = stable(3, 4)
    X, = api("recurrence", [stack(A1p), column(B1), shared(A2), column(B2), column(u), column(x0)])
    assert same_bits(ltisim.lagsim_recurrence(A1p, B1, A2, B2, u, x0), X.transpose(0, 2, 1))
    A, B = stable(4), rng.standard_normal((4, 2))
    Ad, Bd = api("zohpair", [shared(A), shared(B), shared(0.37)])
    p = ltisim.zohpair(A, B, 0.37)
    assert same_bits(p.Ad, Ad) and same_bits(p.Bd, Bd)


LAGSTEP_CASES = {
    "decimal times, a delay": (lambda: ([[-1.0]], [1.0], 0.1 * np.arange(101), 0.3), None),
    "two states, steps": (lambda: (stable(2), [0.5, 1.0], np.array([0, 0.3, 0.6, 1.5, 1.8]), 0.0), 6),
}


@pytest.mark.parametrize("name", LAGSTEP_CASES)
def test_lagstep_equals_cpp_api_and_octave(api, octave, name):
    make, steps = LAGSTEP_CASES[name]
    A, B, t, tau = make()
    ops = [shared(A), column(B), column(t), shared(tau)] + ([shared(steps)] if steps else [])
    h, Ad, Bd = api("lagstep", ops)
    r = ltisim.lagstep(A, B, t, tau, steps=steps)
    assert same_bits(r.h, h[0, 0]) and same_bits(r.Ad, Ad) and same_bits(r.Bd, Bd[:, 0])
    o = read_results(octave(f"[h, Ad, Bd] = lagstep({', '.join(octave_value(v) for v in ops)});"
                            " w(h); w(Ad); w(Bd);"))
    assert same_bits(r.h, o[0][0, 0]) and same_bits(r.Ad, o[1]) and same_bits(r.Bd, o[2][:, 0])


def test_equal_octave_plugins(octave):
    """One Octave session for a few cases of each function."""
    lag = lagsim_case(2, 30)
    lag_pages = lagsim_case(2, 20, K=3, tau=[0.0, 0.25, 0.375])
    ode = odesim_case(3, 2, 2, 40)
    ode_pages = odesim_case(2, 1, 1, 30, paged=("A", "x0"))
    A, B = stable(3), rng.standard_normal((3, 1))

    def args(ops):
        return ", ".join(octave_value(o) for o in ops)
    script = "\n".join([
        f"[X, U] = lagsim({args(lagsim_operands(*lag))}); w(X); w(U);",
        f"[X, U] = lagsim({args(lagsim_operands(*lag_pages))}); w(X); w(U);",
        f"[y, x] = odesim({args(odesim_operands(*ode))}, 1); w(y); w(x);",
        f"[y, x] = odesim({args(odesim_operands(*ode_pages))}); w(y); w(x);",
        f"[Ad, Bd] = zohpair({args([shared(A), shared(B), shared(0.2)])}); w(Ad); w(Bd);",
    ])
    r = read_results(octave(script))
    assert all(same_bits(a, b) for a, b in zip(ltisim.lagsim(*lag), as_python_lagsim(r[0], r[1])))
    assert all(same_bits(a, b)
               for a, b in zip(ltisim.lagsim(*lag_pages), as_python_lagsim(r[2], r[3])))
    _, y, x = ltisim.odesim(*ode, method="foh")
    assert same_bits(y, r[4]) and same_bits(x, r[5])
    _, y, x = ltisim.odesim(*ode_pages)
    assert same_bits(y, r[6]) and same_bits(x, r[7])
    p = ltisim.zohpair(A, B, 0.2)
    assert same_bits(p.Ad, r[8]) and same_bits(p.Bd, r[9])


def test_pages_equal_single_calls():
    A, B, Ad, Bd, h, u, t, tau, x0 = lagsim_case(2, 30, K=5, tau=[0.0, 0.125, 0.25, 0.375, 0.125])
    x, U = ltisim.lagsim(A, B, Ad, Bd, h, u, t, tau, x0)
    for k in range(5):
        xk, uk = ltisim.lagsim(A[k], B[k], Ad[k], Bd[k], h, u[k], t, tau[k], x0)
        assert same_bits(x[k], xk) and same_bits(U[k], uk)
    A, B, C, D, u, t, x0 = odesim_case(3, 2, 2, 40, paged=("A", "B", "u", "x0"))
    r = ltisim.odesim(A, B, C, D, u, t, x0, method="foh")
    for k in range(3):
        rk = ltisim.odesim(A[k], B[k], C, D, u[k], t, x0[k], method="foh")
        assert same_bits(r.y[k], rk.y) and same_bits(r.x[k], rk.x)
    A1, A2, u = stable(2, 3), stable(2), rng.standard_normal((3, 20))
    X = ltisim.lagsim_recurrence(A1, [1.0, 0.5], A2, [0.0, 1.0], u)
    for k in range(3):
        assert same_bits(X[k], ltisim.lagsim_recurrence(A1[k], [1.0, 0.5], A2, [0.0, 1.0], u[k]))


def test_threads_change_no_bit(monkeypatch):
    A, B, C, D, u, t, x0 = odesim_case(2, 1, 1, 200, paged=("A", "u"))
    A = np.concatenate([A] * 40)  # 120 pages: several lane groups per thread
    u = np.concatenate([u] * 40)
    reference = ltisim.odesim(A, B, C, D, u, t, threads=1).y
    for threads in (2, 3, 8):
        assert same_bits(ltisim.odesim(A, B, C, D, u, t, threads=threads).y, reference)
    monkeypatch.setenv("LTISIM_THREADS", "5")
    assert same_bits(ltisim.odesim(A, B, C, D, u, t).y, reference)
    lag = lagsim_case(2, 40, K=33, tau=np.arange(33) % 4 * 0.125)
    reference = ltisim.lagsim(*lag, threads=1).x
    assert same_bits(ltisim.lagsim(*lag, threads=4).x, reference)


def test_any_layout_and_type_give_the_same_bits():
    """Fortran order is read in place; C order, slices with steps and other
    types are converted once; the bits do not depend on which."""
    from ltisim import _arrays
    A, B, C, D, u, t, x0 = odesim_case(3, 2, 2, 30)
    reference = ltisim.odesim(A, B, C, D, u, t, x0)
    for layout in (np.asfortranarray, np.ascontiguousarray):
        r = ltisim.odesim(*(layout(a) for a in (A, B, C, D, u)), t, x0)
        assert same_bits(r.y, reference.y) and same_bits(r.x, reference.x)
    # Slices with steps, negative ones, and pages laid out as C order stacks.
    def strided(a):
        big = np.zeros((2 * a.shape[0],) + a.shape[1:])
        big[::2] = a
        return big[::2]

    def reversed_view(a):
        return np.ascontiguousarray(a[::-1])[::-1]
    r = ltisim.odesim(strided(A), B, reversed_view(C), D, strided(u), reversed_view(t),
                      reversed_view(x0))
    assert same_bits(r.y, reference.y) and same_bits(r.x, reference.x)
    lag = lagsim_case(3, 20)
    x = ltisim.lagsim(*(reversed_view(np.asarray(a)) if np.ndim(a) else a for a in lag)).x
    assert same_bits(x, ltisim.lagsim(*lag).x)
    uf = np.asfortranarray(u)
    assert _arrays.operand(uf, "u", "odesim", (2,), _arrays.matrix)[1] is uf  # no copy
    # K x n x n whose memory is page after page, each column-major: in place.
    pages = np.moveaxis(np.asfortranarray(np.stack([stable(3), stable(3)], axis=-1)), -1, 0)
    assert np.shares_memory(_arrays.operand(pages, "A", "odesim", (3,), _arrays.matrix)[1], pages)
    # Integers, lists and float32 values that are exact in both are read as float64.
    r1 = ltisim.odesim([[0, 1], [0, 0]], [[0], [1]], [[1, 0]], [[0]], [1, 2, 3], [0, 1, 2])
    r2 = ltisim.odesim(np.array([[0, 1], [0, 0]], dtype=np.float32), np.array([[0], [1]]),
                       np.array([[1, 0]], dtype=np.int8), 0.0, np.array([1, 2, 3], dtype=np.uint16),
                       np.arange(3.0))
    assert same_bits(r1.y, r2.y) and r1.y[:, 0].tolist() == [0.0, 0.5, 2.5]
