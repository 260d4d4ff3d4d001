# SPDX-License-Identifier: BSD-3-Clause
"""Settings of the environment that a call does not take: LTISIM_THREADS that
is no count from 1 to 256, LTISIM_SIMD naming no set this build has or this
processor runs. Each plug-in says so once in a session, at its first call, with the
identifier "<module>:environment", naming the value and what is used
instead; the results are those of the setting unset. Settings
that are taken say nothing.

    python3 tests/octave/settings_test.py OCTAVE_CLI MEX_DIR

Exit status 0 when every session behaves.
"""

import os
import subprocess
import sys

# Three calls, an ensemble among them, and their bits.
CALLS = ("x = odesim (-reshape (1:8, 1, 1, 8), 1, 1, 0, (1:5)', (0:4)' / 8, 0, 1); "
         "z = lagsim (0.5, 1, 0.25, 2, 0.125:0.125:1, 1); "
         "w = lagsim (-1, 1, exp (-1/8), 1 - exp (-1/8), 1/8, ones (1, 9), (0:8) / 8, 0.25, 0); "
         "printf ('bits %s\\n', num2hex ([x(:); z(:); w(:)])'(:)');")

CASES = [
    # variable, value, the words the warning must hold (None: no warning)
    ("LTISIM_THREADS", "abc", "LTISIM_THREADS=abc is not a thread count from 1 to 256"),
    ("LTISIM_THREADS", "0", "LTISIM_THREADS=0 is not a thread count"),
    ("LTISIM_THREADS", "-3", "LTISIM_THREADS=-3 is not a thread count"),
    ("LTISIM_THREADS", "100000", "LTISIM_THREADS=100000 is not a thread count"),
    ("LTISIM_THREADS", "4", None),
    ("LTISIM_SIMD", "avx512", "LTISIM_SIMD=avx512 names no instruction set"),
    ("LTISIM_SIMD", "AVX2", "LTISIM_SIMD=AVX2 names no instruction set"),
    ("LTISIM_SIMD", "generic", None),
]


def session(octave, mex, env):
    script = (f"addpath ('{mex}'); lastwarn (''); {CALLS} [~, id] = lastwarn (); "
              f"printf ('last %s\\n', id); {CALLS}")
    run = subprocess.run([octave, "--no-gui", "--no-init-file", "--no-history", "--eval", script],
                         env=env, capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout, run.stderr


def main():
    octave, mex = sys.argv[1], sys.argv[2]
    clean = {k: v for k, v in os.environ.items() if k not in ("LTISIM_THREADS", "LTISIM_SIMD")}
    status, out, err = session(octave, mex, clean)
    reference = [l for l in out.splitlines() if l.startswith("bits ")]
    if status != 0 or len(reference) != 2 or "warning" in err:
        sys.exit(f"the session without settings failed:\n{out}\n{err}")
    failures = []
    for variable, value, words in CASES:
        label = f"{variable}={value}"
        status, out, err = session(octave, mex, dict(clean, **{variable: value}))
        bits = [l for l in out.splitlines() if l.startswith("bits ")]
        warnings = [l for l in err.splitlines() if l.startswith("warning:")]
        if status != 0 or bits != reference:
            failures.append(f"{label}: status {status}, "
                            f"{'the same bits' if bits == reference else 'other bits'}")
        if words is None:
            if warnings:
                failures.append(f"{label}: warned {warnings}")
            continue
        # one from each plug-in, in the order of their first calls
        said = [w.split(":")[1].strip() for w in warnings if words in w]
        if said != ["odesim", "lagsim"] or len(warnings) != 2:
            failures.append(f"{label}: expected one warning from odesim and one from lagsim "
                            f"with {words!r}: {warnings}")
        if "last lagsim:environment" not in out:
            failures.append(f"{label}: the last warning's identifier is not lagsim:environment")
        print(f"{label}: {warnings[0] if warnings else '(none)'}")
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
