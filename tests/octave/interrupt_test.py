# SPDX-License-Identifier: BSD-3-Clause
"""Ctrl-C in a real octave-cli: a call of the plug-ins that would run for a
minute stops within half a second of the interrupt (a tenth on a quiet
machine), the prompt comes back, and
the next call gives exactly the bits a fresh session gives. Ensembles too:
their pages run on worker threads, which the calling thread stops.

    python3 tests/octave/interrupt_test.py OCTAVE_CLI MEX_DIR

octave-cli runs interactively under a pseudo-terminal; the interrupt is the
terminal's own Ctrl-C (the interrupt character written to it), as a user
would type it. Exit status 0 when every call behaves.
"""

import os
import pty
import select
import signal
import sys
import time

PROMPT = b">> "


def read_until(fd, marker, timeout):
    """Bytes read until `marker` appears or `timeout` seconds pass."""
    end = time.monotonic() + timeout
    data = b""
    while marker not in data:
        left = end - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


def main():
    octave, mex = sys.argv[1], sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(octave, [octave, "--no-gui", "--no-init-file", "--no-history", "--norc",
                           "--quiet", "--interactive", "--no-line-editing"])
    failures = []
    try:
        if b"> " not in read_until(fd, b"> ", 60):
            sys.exit("octave-cli gave no prompt")

        def send(line):
            os.write(fd, line.encode() + b"\n")

        send(f"addpath ('{mex}'); PS1 ('>> '); more off")
        read_until(fd, PROMPT, 30)
        # The reference bits, from this fresh session.
        check = ("x = lagsim (0.5, 1, 0.25, 2, 0.125:0.125:1, 1); "
                 "y = odesim (-1, 1, 1, 0, (1:5)', (0:4)' / 8, 0, 1); "
                 "z = odesim (-reshape (1:40, 1, 1, 40), 1, 1, 0, (1:5)', (0:4)' / 8, 0, 1); "
                 "printf ('%s %s %s\\n', ['bi' 'ts:'], num2hex ([x(:); y(:); z(:)])'(:)', "
                 "['e' 'nd:'])")

        # The bits the check printed: between markers that the echo of the
        # command line does not contain, read until the closing one arrives.
        def bits_of_check():
            send(check)
            out = read_until(fd, b"end:", 30)
            return out.split(b"bits:", 1)[-1].split(b"end:", 1)[0] if b"bits:" in out else None

        fresh = bits_of_check()
        if fresh is None:
            sys.exit("the check printed no bits")

        # Calls that would run for half a minute or more each (and whose
        # outputs are small enough for the host to create them at once),
        # with the arguments they need built first, and the moments after
        # the call starts at which Ctrl-C is typed. The long grid is
        # interrupted in its checks, in the planning of its 20 million
        # samples (merged with the shifted times) and in the simulation: it
        # runs for a few seconds only, depending on the machine, so its
        # moments are fractions of the time of an uninterrupted call.
        long_grid = ("N = 2e7; tl = (0:N-1) / 8; tl(2) = tl(2); ul = ones (1, N);",
                     "[X, U] = lagsim (-1, 1, 0.97, 0.03, 1/32, ul, tl, 0.3, 0);",
                     [0.01, 0.06, 0.2, 0.6])
        long_calls = {
            "lagsim recurrence": ("", "n = 2000; E = eye (n); X = lagsim (E, ones (n, 1), E, "
                                      "ones (n, 1), ones (1, 8000), zeros (n, 1));", [1.5]),
            "lagsim tables": ("", "n = 200; X = lagsim (-eye (n), ones (n, 1), 0.5 * eye (n), "
                                  "ones (n, 1), 1e-6, [1 1], [0 16], 0, zeros (n, 1));", [1.5]),
            "lagsim long grid": long_grid,
            "odesim sweep": ("", "n = 200; L = 1e6; y = odesim (-eye (n), ones (n, 1), ones (1, n), "
                                 "0, ones (L, 1), (0:L-1)' / 64, zeros (1, n));", [1.5]),
            # 16 pages of 128 states, one by one on the workers; 8 pages of
            # 8 states side by side, whose tables (2^24 steps each) are
            # built on the workers.
            "odesim ensemble": ("", "n = 128; L = 2e5; y = odesim (repmat (-eye (n), [1 1 16]), "
                                    "ones (n, 1), ones (1, n), 0, ones (L, 1), (0:L-1)' / 64, "
                                    "zeros (1, n));", [1.5]),
            "lagsim ensemble tables": ("", "E = repmat (eye (8), [1 1 8]); X = lagsim (-E, "
                                           "ones (8, 1, 8), 0.5 * E, ones (8, 1, 8), 1e-6, [1 1], "
                                           "[0 16], 0, zeros (8, 1));", [1.5]),
        }
        scaled = {"lagsim long grid"}
        for name, (setup, call, moments) in long_calls.items():
            if setup:
                send(setup + " printf ('%s\\n', ['rea' 'dy']);")
                if b"ready" not in read_until(fd, b"ready", 120):
                    failures.append(f"{name}: the arguments were not built")
                    break
                read_until(fd, PROMPT, 5)
            if name in scaled:
                send(f"tic; {call} printf ('%s %.6f\\n', ['ta' 'ken:'], toc);")
                out = read_until(fd, PROMPT, 120).split(b"taken:", 1)
                if len(out) < 2:
                    failures.append(f"{name}: the uninterrupted call did not finish")
                    break
                taken = float(out[1].split()[0])
                print(f"{name}: {taken:.3f} s uninterrupted")
                moments = [max(0.02, f * taken) for f in moments]
            for moment in moments:
                label = f"{name} at {moment:.3g} s"
                # The marker is printed once the line runs; the call follows.
                send("printf ('%s\\n', ['run' 'ning']); " + call)
                if b"running" not in read_until(fd, b"running", 30):
                    failures.append(f"{label}: the call did not start")
                    break
                if PROMPT in read_until(fd, PROMPT, moment):
                    failures.append(f"{label}: the call ended before Ctrl-C")
                    continue
                started = time.monotonic()
                os.write(fd, b"\x03")               # Ctrl-C
                back = read_until(fd, PROMPT, 10)
                waited = time.monotonic() - started
                if PROMPT not in back:
                    failures.append(f"{label}: no prompt within 10 s of Ctrl-C; the terminal "
                                    f"showed {back[-300:]!r}")
                    os.kill(pid, signal.SIGKILL)
                    break
                print(f"{label}: prompt {waited:.3f} s after Ctrl-C")
                # A tenth of a second on a quiet machine; the margin is for
                # a loaded one. A pass that does not ask the host takes
                # seconds on these sizes.
                if waited > 0.5:
                    failures.append(f"{label}: prompt only {waited:.2f} s after Ctrl-C")
                if bits_of_check() != fresh:
                    failures.append(f"{label}: the next call gave other bits")
        send("exit")
        read_until(fd, b"\x00", 5)
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
