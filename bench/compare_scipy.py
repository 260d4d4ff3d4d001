# SPDX-License-Identifier: BSD-3-Clause
"""Times SciPy's signal.lsim, with zero- and first-order hold, on the cases
that bench/compare_octave.m wrote (OUTDIR/system_<n>.mat: the same systems,
grid and input), and writes OUTDIR/scipy.csv in the form of octave.csv.

    /usr/bin/python3 bench/compare_scipy.py OUTDIR

Each method is called once to warm up, then in three batches lasting at
least 0.1 s of CPU time each; the time per call is that of the fastest batch.
"""

import re
import sys
import time
from pathlib import Path

import numpy as np
import scipy
from scipy import io, signal


def per_call(f):
    f()
    cpu = float("inf")
    for _ in range(3):
        calls = 0
        c0 = time.process_time()
        while True:
            f()
            calls += 1
            if time.process_time() - c0 >= 0.1:
                break
        cpu = min(cpu, (time.process_time() - c0) / calls)
    return cpu


def main():
    out = Path(sys.argv[1])
    cases = sorted(out.glob("system_*.mat"), key=lambda p: int(re.findall(r"\d+", p.name)[0]))
    with open(out / "scipy.csv", "w") as f:
        f.write("method,hold,states,samples,cpu_per_call\n")
        for path in cases:
            m = io.loadmat(path)
            A, B, C, D = (np.atleast_2d(m[k]).astype(float) for k in ("A", "B", "C", "D"))
            t, u = m["t"].ravel(), m["u"].ravel()
            n = A.shape[0]
            x0 = np.zeros(n)
            for hold, interp in (("zoh", False), ("foh", True)):
                cpu = per_call(lambda: signal.lsim((A, B, C, D), u, t, x0, interp=interp))
                f.write(f"SciPy lsim,{hold},{n},{len(t)},{cpu:.9g}\n")
                print(f"  n = {n:2d}  SciPy lsim   {hold}  {1e9 * cpu / len(t):9.1f} ns per sample")
    print(f"  (SciPy {scipy.__version__}, NumPy {np.__version__})")


if __name__ == "__main__":
    main()
