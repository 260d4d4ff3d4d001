# SPDX-License-Identifier: BSD-3-Clause
"""Ensembles of both plug-ins in octave-cli sessions whose address space is
capped (`ulimit -v`, as clusters set it), on 1, 4 and 15 threads: every
session ends by itself, never by a signal, and every call either gives the
bits of an uncapped session or is refused with its module's identifier
(":memory", or Octave's own "Octave:bad-alloc" for the arguments it builds).
Workers that cannot start leave the call to those that did. One call whose
per-thread tables fit the cap once but not four times runs under that cap on
15 threads as it does on one, with the same bits.

    python3 tests/octave/limits_test.py OCTAVE_CLI MEX_DIR

Exit status 0 when every session behaves.
"""

import os
import re
import subprocess
import sys

# name -> Octave code that leaves the result in r. Small outputs: their
# bits are hashed in the session.
CASES = {
    # 300 pages of one state, page by page
    "odesim pages": "r = odesim (-reshape (linspace (0.5, 2, 300), 1, 1, 300), 1, 1, 0, "
                    "ones (3001, 1), (0:3000)' * 0.01, 0);",
    # 64 pages of four states side by side, with the states
    "odesim lanes": "A = repmat (-eye (4), [1 1 64]) .* reshape (linspace (0.5, 2, 64), 1, 1, 64); "
                    "[y, x] = odesim (A, ones (4, 1), ones (1, 4), 0, ones (2000, 1), "
                    "(0:1999)' / 64, zeros (1, 4), 1); r = [y(:); x(:)];",
    # 300 delayed pages of one state, each with its exact pair
    "lagsim delayed pages": "a = -reshape (linspace (0.5, 2, 300), 1, 1, 300); "
                            "r = lagsim (a, 1, exp (a / 128), (exp (a / 128) - 1) ./ a, 1 / 128, "
                            "ones (1, 3001), (0:3000) / 128, 0.25, 0);",
    # the two-stage recurrence, 200 pages
    "lagsim recurrence pages": "r = lagsim (0.5 * ones (1, 1, 200), 1, reshape (linspace (0.1, 0.9, "
                               "200), 1, 1, 200), 0, ones (1, 5000), 1);",
    # a cheap page of a delay each: 200 delays
    "lagsim delays per page": "r = lagsim (-1, 1, exp (-1/64), 1 - exp (-1/64), 1/64, ones (1, 401), "
                              "(0:400) / 64, reshape ((0:199) / 64, 1, 1, 200), 0);",
    # four pages of 100 states and 1500 distinct whole-step counts: about
    # 125 MB of tables for each thread
    "lagsim tables per thread": "n = 100; E = repmat (eye (n), [1 1 4]) .* reshape (1:4, 1, 1, 4) / 8; "
                                "r = lagsim (-E, ones (n, 1), 0.999 * E, ones (n, 1), 1, "
                                "ones (1, 1501), cumsum (0:1500), 0, zeros (n, 1)); "
                                "r = r(:, end, :);",
}
# The case that must run whatever the thread count, under a cap that fits
# its tables for one thread.
FITS_ONE = "lagsim tables per thread"

ACCEPTED = re.compile(r"^(lagsim|odesim):memory$|^Octave:bad-alloc$")


def session(octave, mex, cases, threads, cap_kb):
    """Runs the cases in one session: {name: ('bits', hash) or ('error', id)},
    the exit status and what it printed."""
    lines = [f"addpath ('{mex}'); warning ('off', 'all');"]
    for name, code in cases.items():
        lines.append(
            f"try, {code} printf ('case %s bits %s\\n', '{name}', "
            "hash ('md5', char (typecast (r(:), 'uint8'))')); "
            f"catch e, printf ('case %s error %s\\n', '{name}', e.identifier); end_try_catch; "
            "clear -x r; clear r;")
    lines.append("s = fileread ('/proc/self/status'); "
                 "printf ('peak %s\\n', regexp (s, 'VmPeak:\\s*(\\d+)', 'tokens', 'once'){1});")
    script = "\n".join(lines)
    cap = f"ulimit -v {cap_kb} && " if cap_kb else ""
    env = dict(os.environ, LTISIM_THREADS=str(threads))
    run = subprocess.run(["sh", "-c", cap + 'exec "$@"', "sh", octave, "--no-gui", "--no-init-file",
                          "--no-history", "--eval", script],
                         env=env, capture_output=True, text=True, timeout=600)
    got = {}
    for m in re.finditer(r"^case (.+) (bits|error) (\S+)$", run.stdout, re.M):
        got[m.group(1)] = (m.group(2), m.group(3))
    peak = re.search(r"^peak (\d+)$", run.stdout, re.M)
    return got, run.returncode, run.stdout + run.stderr, int(peak.group(1)) if peak else None


def main():
    octave, mex = sys.argv[1], sys.argv[2]
    failures = []
    reference, status, out, _ = session(octave, mex, CASES, 1, None)
    if status != 0 or any(v[0] != "bits" for v in reference.values()) or len(reference) != len(CASES):
        sys.exit(f"the uncapped session failed (status {status}):\n{out[-2000:]}")
    # The cap that fits one thread's tables: the peak of that call alone,
    # with room for the session's own arrays.
    _, _, _, peak = session(octave, mex, {FITS_ONE: CASES[FITS_ONE]}, 1, None)
    fits_one = peak + 60000
    for cap in (240000, 320000, 480000, fits_one):
        for threads in (1, 4, 15):
            label = f"ulimit -v {cap}, {threads} threads"
            got, status, out, _ = session(octave, mex, CASES, threads, cap)
            if status < 0 or status >= 128:
                failures.append(f"{label}: the session ended by a signal (status {status}): "
                                f"{out[-600:]!r}")
                continue
            if status != 0:
                failures.append(f"{label}: exit status {status}: {out[-600:]!r}")
            counts = {"same bits": 0, "refused": 0}
            for name in CASES:
                kind, value = got.get(name, ("missing", ""))
                if kind == "bits" and value == reference[name][1]:
                    counts["same bits"] += 1
                elif kind == "error" and ACCEPTED.match(value) and not (
                        cap == fits_one and name == FITS_ONE):
                    counts["refused"] += 1
                else:
                    failures.append(f"{label}: {name}: {kind} {value}")
            print(f"{label}: {counts['same bits']} calls with the uncapped bits, "
                  f"{counts['refused']} refused")
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
