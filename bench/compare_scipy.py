"""Times SciPy's signal.lsim and signal.dlsim on the case that
bench/compare_octave.m wrote (outdir/system.mat: the same system, grid and
input), and appends rows in the same form to outdir/scipy.csv.

    /usr/bin/python3 bench/compare_scipy.py OUTDIR

Each method is called once to warm up, then in five batches lasting at least
0.2 s of CPU time each; the time per call is that of the fastest batch.
"""

import sys
import time
from pathlib import Path

import numpy as np
import scipy
from scipy import io, signal


def per_call(f):
    result = f()
    cpu = wall = float("inf")
    for _ in range(5):
        calls = 0
        c0, w0 = time.process_time(), time.perf_counter()
        while True:
            f()
            calls += 1
            if time.process_time() - c0 >= 0.2:
                break
        cpu = min(cpu, (time.process_time() - c0) / calls)
        wall = min(wall, (time.perf_counter() - w0) / calls)
    return cpu, wall, result


def main():
    out = Path(sys.argv[1])
    m = io.loadmat(out / "system.mat")
    A, B, C, D = (np.atleast_2d(m[k]).astype(float) for k in ("A", "B", "C", "D"))
    t = m["t"].ravel()
    u = m["u"].ravel()
    dt = m["dt"].item()
    n = A.shape[0]
    x0 = np.zeros(n)
    y_zoh, y_foh = m["y_zoh"].ravel(), m["y_foh"].ravel()

    # signal.lsim takes its fast path only on a uniform grid (else it warns
    # and integrates with an ODE solver instead); this one is exactly uniform.
    if not np.allclose(np.diff(t) / dt, 1.0):
        sys.exit("compare_scipy: the grid in system.mat is not uniform")
    sysd = signal.cont2discrete((A, B, C, D), dt, method="zoh")
    rows = [
        ("SciPy lsim", "zoh", lambda: signal.lsim((A, B, C, D), u, t, x0, interp=False)[1], y_zoh),
        ("SciPy lsim", "foh", lambda: signal.lsim((A, B, C, D), u, t, x0, interp=True)[1], y_foh),
        ("SciPy dlsim", "zoh", lambda: signal.dlsim(sysd, u, x0=x0)[1].ravel(), y_zoh),
    ]
    with open(out / "scipy.csv", "w") as f:
        f.write("method,hold,cpu_per_call,wall_per_call,samples,states,max_abs_diff\n")
        for name, hold, call, ref in rows:
            cpu, wall, y = per_call(call)
            diff = float(np.max(np.abs(np.ravel(y) - ref)))
            f.write(f"{name},{hold},{cpu:.9g},{wall:.9g},{len(t)},{n},{diff:.3g}\n")
            print(f"  {name:<16s} {hold}  {cpu:10.3g} s per call")
    print(f"  (SciPy {scipy.__version__}, NumPy {np.__version__})")


if __name__ == "__main__":
    main()
