# SPDX-License-Identifier: BSD-3-Clause
"""Ctrl-C in a real octave-cli: a call of the plug-ins that would run for a
minute stops within half a second of the interrupt (a tenth on a quiet
machine), the prompt comes back, the output is not assigned, and the next
call gives exactly the bits a fresh session gives. Ensembles too: their
pages run on worker threads, which the calling thread stops, however cheap
each page is (100,000 pages of 400 samples; 2e8 pages without states), on
one thread and on every core.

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
        # with the arguments they need built first, the output they would
        # assign (never assigned when interrupted), the moments after the
        # call starts at which Ctrl-C is typed, and the threads of the
        # ensembles (None: every core). Calls that run for a few seconds
        # only, depending on the machine, are scaled: their moments are
        # fractions of the time of an uninterrupted call. The long grid is
        # interrupted in its checks, in the planning of its 20 million
        # samples (merged with the shifted times) and in the simulation.
        long_calls = [
            ("lagsim recurrence", "", "X", "n = 2000; E = eye (n); X = lagsim (E, ones (n, 1), E, "
                                          "ones (n, 1), ones (1, 8000), zeros (n, 1));", [1.5], None),
            ("lagsim tables", "", "X", "n = 200; X = lagsim (-eye (n), ones (n, 1), 0.5 * eye (n), "
                                       "ones (n, 1), 1e-6, [1 1], [0 16], 0, zeros (n, 1));", [1.5], None),
            ("lagsim long grid", "N = 2e7; tl = (0:N-1) / 8; tl(2) = tl(2); ul = ones (1, N);", "X",
             "[X, U] = lagsim (-1, 1, 0.97, 0.03, 1/32, ul, tl, 0.3, 0);", [0.01, 0.06, 0.2, 0.6], None),
            # 20 states, a delay: the merged grid of two million samples
            ("lagsim delayed 20 states", "N = 2e6; td = (0:N-1) / 64; ud = ones (1, N);", "X",
             "X = lagsim (-eye (20), ones (20, 1), 0.99 * eye (20), 0.01 * ones (20, 1), 1/64, ud, "
             "td, 0.3, zeros (20, 1));", [0.1, 0.3, 0.6], None),
            ("odesim sweep", "", "y", "n = 200; L = 1e6; y = odesim (-eye (n), ones (n, 1), ones (1, n), "
                                      "0, ones (L, 1), (0:L-1)' / 64, zeros (1, n));", [1.5], None),
            # 16 pages of 128 states, one by one on the workers; 8 pages of
            # 8 states side by side, whose tables (2^24 steps each) are
            # built on the workers.
            ("odesim ensemble", "", "y", "n = 128; L = 2e5; y = odesim (repmat (-eye (n), [1 1 16]), "
                                         "ones (n, 1), ones (1, n), 0, ones (L, 1), (0:L-1)' / 64, "
                                         "zeros (1, n));", [1.5], None),
            ("lagsim ensemble tables", "", "X", "E = repmat (eye (8), [1 1 8]); X = lagsim (-E, "
                                                "ones (8, 1, 8), 0.5 * E, ones (8, 1, 8), 1e-6, [1 1], "
                                                "[0 16], 0, zeros (8, 1));", [1.5], None),
            # 100,000 cheap pages (8 states, 400 samples), each far shorter
            # than the pacing's period, on one thread and on every core; no
            # outputs (p = 0), so that the host's copy of them after the
            # call takes no time
            ("odesim cheap pages, one thread",
             "Ac = repmat (-eye (8), [1 1 1e5]); uc = ones (400, 1); tc = (0:399)' / 64;", "y",
             "y = odesim (Ac, ones (8, 1), zeros (0, 8), zeros (0, 1), uc, tc, zeros (1, 8));", [0.1, 0.5], "1"),
            ("odesim cheap pages, every core", "", "y",
             "y = odesim (Ac, ones (8, 1), zeros (0, 8), zeros (0, 1), uc, tc, zeros (1, 8));", [0.1, 0.5], None),
            # 2e8 pages with no states: no work but taking each page
            ("lagsim pages without states", "", "X",
             "X = lagsim (zeros (0, 0, 2e8), zeros (0, 1), zeros (0, 0), zeros (0, 1), 1, ones (1, 2), "
             "[0 1], 0, zeros (0, 1));", [0.05, 0.5], None),
        ]
        scaled = {"lagsim long grid", "lagsim delayed 20 states", "odesim cheap pages, one thread",
                  "odesim cheap pages, every core", "lagsim pages without states"}
        waits = []
        for name, setup, output, call, moments, threads in long_calls:
            env = (f"setenv ('LTISIM_THREADS', '{threads}');" if threads
                   else "unsetenv ('LTISIM_THREADS');")
            send(env + " " + setup + " printf ('%s\\n', ['rea' 'dy']);")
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
                send(f"clear {output}; printf ('%s\\n', ['run' 'ning']); " + call)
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
                waits.append(waited)
                # A tenth of a second on a quiet machine; the margin is for
                # a loaded one. A pass that does not ask the host takes
                # seconds on these sizes.
                if waited > 0.5:
                    failures.append(f"{label}: prompt only {waited:.2f} s after Ctrl-C")
                send(f"printf ('%s %d\\n', ['assig' 'ned:'], exist ('{output}', 'var'))")
                answer = read_until(fd, b"\n", 10) + read_until(fd, PROMPT, 10)
                if b"assigned: 0" not in answer:
                    failures.append(f"{label}: {output} was assigned by the interrupted call")
                if bits_of_check() != fresh:
                    failures.append(f"{label}: the next call gave other bits")
            else:
                continue
            break
        if waits:
            waits.sort()
            print(f"prompt after Ctrl-C: median {waits[len(waits) // 2]:.3f} s, "
                  f"longest {waits[-1]:.3f} s over {len(waits)} interrupts")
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
