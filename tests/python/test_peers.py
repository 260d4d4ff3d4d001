# SPDX-License-Identifier: BSD-3-Clause
"""odesim beside scipy.signal.lsim and python-control's forced_response on
systems where one RK4 step per sample is exact: a chain of integrators
(A nilpotent, A^4 = 0), whose states are polynomials of degree at most 4
in each interval under zoh and foh. Both peers discretise with expm, so
the three agree to rounding."""

import control
import numpy as np
import pytest
import scipy.signal

import ltisim

# x1' = x2, x2' = x3, x3' = u; y = x1 + 2 x2 and y = u - x3.
A = np.diag([1.0, 1.0], k=1)
B = np.array([[0.0], [0.0], [1.0]])
C = np.array([[1.0, 2.0, 0.0], [0.0, 0.0, -1.0]])
D = np.array([[0.0], [1.0]])
t = np.linspace(0.0, 2.0, 81)
u = np.sin(3 * t) + 0.5
x0 = np.array([0.5, -1.0, 0.25])


def close(a, b):
    return np.allclose(a, b, rtol=1e-12, atol=1e-12 * np.abs(b).max())


@pytest.mark.parametrize("method,interp", [("zoh", False), ("foh", True)])
def test_odesim_equals_lsim_and_forced_response(method, interp):
    t_out, y, x = ltisim.odesim(A, B, C, D, u, t, x0, method=method)
    _, y_sp, x_sp = scipy.signal.lsim((A, B, C, D), u, t, X0=x0, interp=interp)
    assert y.shape == y_sp.shape == (81, 2) and x.shape == x_sp.shape == (81, 3)
    assert close(y, y_sp) and close(x, x_sp)
    if method == "zoh":
        return  # forced_response holds the input linearly between samples
    r = control.forced_response(control.ss(A, B, C, D), t, u, X0=x0, return_x=True)
    assert close(y, r.outputs.T) and close(x, r.states.T)


def test_lsim_differs_where_rk4_is_not_exact():
    """The comparison above can fail: a mode RK4 does not follow exactly."""
    A1 = np.array([[-4.0]])
    y = ltisim.odesim(A1, [[1.0]], [[1.0]], [[0.0]], u, t).y
    y_sp = scipy.signal.lsim((A1, [[1.0]], [[1.0]], [[0.0]]), u, t, interp=False)[1]
    assert not close(y[:, 0], y_sp) and np.allclose(y[:, 0], y_sp, rtol=1e-5, atol=1e-6)
