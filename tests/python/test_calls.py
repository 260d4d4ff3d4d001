# SPDX-License-Identifier: BSD-3-Clause
"""What a Python caller expects of a call: other threads run during it,
Ctrl-C stops it, errors and warnings come as Python's, processes of either
start method get the same bits, the help's examples run."""

import concurrent.futures
import doctest
import multiprocessing
import os
import pickle
import pydoc
import signal
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import numpy as np
import pytest

import ltisim
from conftest import same_bits

# A call long enough to watch: 40 states, about 1.5 s on one core here.
LONG = textwrap.dedent("""
    import numpy as np
    rng = np.random.default_rng(1)
    n = 40
    m = rng.standard_normal((n, n))
    A = m - (np.abs(np.linalg.eigvals(m)).max() + 1) * np.eye(n)
    B, C, D = np.ones((n, 1)), np.ones((1, n)), np.zeros((1, 1))
""")
exec(LONG)


def test_other_threads_run_during_a_call():
    L = 1_000_000
    t, u = np.arange(L) * 1e-3, np.ones(L)
    count, stop = [0], threading.Event()

    def counter():
        while not stop.is_set():
            count[0] += 1
    worker = threading.Thread(target=counter)
    worker.start()
    time.sleep(0.02)
    before = count[0]
    ltisim.odesim(A, B, C, D, u, t, states=False)  # about 0.4 s
    during = count[0] - before
    stop.set()
    worker.join()
    assert during > 10_000  # with the GIL held it stays at a handful


INTERRUPTED = LONG + textwrap.dedent("""
    import signal, sys, time, ltisim
    # Python's handler, as in an interactive session: a job that a shell
    # started in the background (make test may be one) inherits SIGINT
    # ignored, and Python then leaves it ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    small = (np.array([[-1.0]]), [[1.0]], [[1.0]], [[0.0]], np.ones(50), np.arange(50) * 0.1)
    before = ltisim.odesim(*small).y
    args = {
        "single": (A, B, C, D, np.ones(4_000_000), np.arange(4_000_000) * 1e-3),
        "pages": (np.stack([A] * 64), B, C, D, np.ones(100_000), np.arange(100_000) * 1e-3),
    }[sys.argv[1]]
    print("started", flush=True)
    start = time.monotonic()
    try:
        ltisim.odesim(*args, states=False, threads=2)
        print("finished", time.monotonic() - start)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic())
    print("same after", (ltisim.odesim(*small).y == before).all())
""")


@pytest.mark.parametrize("form", ["single", "pages"])
def test_ctrl_c_raises_keyboard_interrupt_within_a_tenth(form):
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, form], stdout=subprocess.PIPE,
                             text=True)
    assert child.stdout.readline().strip() == "started"
    time.sleep(0.3)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=60)
    words = out.split()
    assert words[0] == "interrupted", out
    assert float(words[1]) - sent < 0.1
    assert words[-1] == "True"  # the next call gives the results it gave before


def test_a_caller_handler_or_ignore_keeps_the_call_running():
    """SIGINT ignored: the call runs to its end, as Python code would."""
    script = LONG + textwrap.dedent("""
        import os, signal, threading, ltisim
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
        y = ltisim.odesim(A, B, C, D, np.ones(2_000_000), np.arange(2_000_000) * 1e-3).y
        print("finished", y.shape)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.stdout.split()[0] == "finished", done.stderr


def a_system(n=2):
    return np.array([[-1.0, 0.5], [0.0, -2.0]]), np.ones((2, 1)), np.ones((1, 2)), np.zeros((1, 1))


A2, B2, C2, D2 = a_system()
t10, u10 = np.arange(10) * 0.1, np.ones(10)
pair = ([[0.6065306597126334]], [0.3934693402873666])

# (call, identifier, message: exact, or None where the next test compares it
# with the Octave plug-in's)
BAD_CALLS = {
    "odesim B of another n": (lambda: ltisim.odesim(A2, np.ones((3, 1)), C2, D2, u10, t10),
                              "odesim:stateSpace", "Wrong state-space representation."),
    "odesim x0 of another n": (lambda: ltisim.odesim(A2, B2, C2, D2, u10, t10, [0.0]),
                               "odesim:initialConditions",
                               "Wrong initial conditions vector dimentions."),
    "odesim t shorter than u": (lambda: ltisim.odesim(A2, B2, C2, D2, u10, t10[:9]),
                                "odesim:samplingTimes", "Wrong sampling-time vector dimensions."),
    "odesim pages of two K": (lambda: ltisim.odesim(np.stack([A2] * 2), B2, C2, D2,
                                                    np.ones((3, 10, 1)), t10),
                              "odesim:pages", None),
    "odesim method": (lambda: ltisim.odesim(A2, B2, C2, D2, u10, t10, method=1),
                      "odesim:method", "method must be 'zoh' or 'foh'; got 1"),
    "odesim complex A": (lambda: ltisim.odesim(A2 * 1j, B2, C2, D2, u10, t10), "odesim:class",
                         "A must be an array of real numbers; got complex128 values"),
    "odesim four axes": (lambda: ltisim.odesim(A2[None, None], B2, C2, D2, u10, t10),
                         "odesim:dimensions", "A must have 0 or 2 or 3 axes; got 4 (shape (1, 1, 2, 2))"),
    "odesim threads 0": (lambda: ltisim.odesim(A2, B2, C2, D2, u10, t10, threads=0),
                         "odesim:value", "threads must be at least 1; got 0"),
    "lagsim delay beyond t": (lambda: ltisim.lagsim([[-1.0]], [1.0], *pair, 0.5, np.ones(5),
                                                    np.arange(5.0), 9.0),
                              "lagsim:delayTooLarge", "Time delay is too large"),
    "lagsim h negative": (lambda: ltisim.lagsim([[-1.0]], [1.0], *pair, -0.5, np.ones(5),
                                                np.arange(5.0)), "lagsim:value", None),
    "lagsim t decreasing": (lambda: ltisim.lagsim([[-1.0]], [1.0], *pair, 0.5, np.ones(3),
                                                  [0.0, 2.0, 1.0]), "lagsim:value", None),
    "lagsim u shorter than t": (lambda: ltisim.lagsim([[-1.0]], [1.0], *pair, 0.5, np.ones(3),
                                                      np.arange(5.0)), "lagsim:size", None),
    "lagsim h an array": (lambda: ltisim.lagsim([[-1.0]], [1.0], *pair, [0.5, 1], np.ones(5),
                                                np.arange(5.0)),
                          "lagsim:size", "h must be a real scalar; got shape (2,)"),
    "lagstep no common step": (lambda: ltisim.lagstep([[-1.0]], [1.0], 0.1 * np.arange(101),
                                                      0.1 * 2 ** 0.5), "lagstep:noStep", None),
    "lagstep t of one sample": (lambda: ltisim.lagstep([[-1.0]], [1.0], [0.0], 0.0),
                                "lagstep:size", None),
    "zohpair h zero": (lambda: ltisim.zohpair([[-1.0]], [1.0], 0.0), "zohpair:value", None),
    "zohpair B of another n": (lambda: ltisim.zohpair([[-1.0]], [1.0, 2.0], 0.5),
                               "zohpair:size", None),
}


@pytest.mark.parametrize("name", BAD_CALLS)
def test_bad_calls_raise_error_with_identifier(name):
    call, identifier, message = BAD_CALLS[name]
    with pytest.raises(ltisim.Error) as caught:
        call()
    e = caught.value
    assert isinstance(e, ValueError) and e.identifier == identifier
    if message is not None:
        assert e.message == message
    assert str(e) == identifier.split(":")[0] + ": " + e.message
    copy = pickle.loads(pickle.dumps(e))
    assert (copy.identifier, copy.message) == (e.identifier, e.message)


def test_messages_are_the_plugins(octave):
    """The same bad calls in Octave: the same identifiers and messages.
    (Octave's zohpair is an m-file with messages of its own; ltisim.zohpair
    gives the C++ API's.)"""
    script = "\n".join(f"try, {call}; catch e, printf('%s|%s\\n', e.identifier, e.message); end"
                       for call in (
        "odesim(cat(3, [-1 0.5; 0 -2], [-1 0.5; 0 -2]), [1; 1], [1 1], 0, ones(10, 1, 3), (0:9)' * 0.1, [0 0])",
        "lagsim(-1, 1, 0.6065306597126334, 0.3934693402873666, -0.5, ones(5, 1), (0:4)', 0, 0)",
        "lagsim(-1, 1, 0.6065306597126334, 0.3934693402873666, 0.5, ones(3, 1), [0; 2; 1], 0, 0)",
        "lagsim(-1, 1, 0.6065306597126334, 0.3934693402873666, 0.5, ones(3, 1), (0:4)', 0, 0)",
        "lagstep(-1, 1, 0.1 * (0:100), 0.1 * sqrt(2))",
        "lagstep(-1, 1, 0, 0)"))
    lines = octave(script).strip().splitlines()
    names = ["odesim pages of two K", "lagsim h negative", "lagsim t decreasing",
             "lagsim u shorter than t", "lagstep no common step", "lagstep t of one sample"]
    assert len(lines) == len(names)
    for name, line in zip(names, lines):
        identifier, message = line.split("|", 1)
        with pytest.raises(ltisim.Error) as caught:
            BAD_CALLS[name][0]()
        assert (caught.value.identifier, str(caught.value)) == (identifier, message), name


def test_warnings_have_a_category_per_identifier():
    t = np.arange(100.0)
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        ltisim.odesim([[-10.0]], [[1.0]], [[1.0]], [[0.0]], np.ones(100), t)  # dt |a| = 10
        ltisim.odesim([[-1.0]], [[1.0]], [[1.0]], [[0.0]], np.ones(3), [0.0, 0.2, 0.1])
        ltisim.lagsim([[-1.0]], [1.0], *pair, 0.3, np.ones(5), np.arange(5.0))  # 1 = 3 h + 0.1
    assert [w.category for w in seen] == [ltisim.OdesimStepSizeWarning,
                                         ltisim.OdesimTimeOrderWarning,
                                         ltisim.LagsimRemainderWarning]
    assert all(w.filename == __file__ for w in seen)  # attributed to the caller's line
    assert issubclass(ltisim.OdesimStepSizeWarning, ltisim.OdesimWarning)
    assert issubclass(ltisim.LagsimWarning, ltisim.LtisimWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", ltisim.OdesimWarning)
        with pytest.raises(ltisim.OdesimStepSizeWarning):
            ltisim.odesim([[-10.0]], [[1.0]], [[1.0]], [[0.0]], np.ones(100), t)
        warnings.simplefilter("ignore", ltisim.LagsimRemainderWarning)
        ltisim.lagsim([[-1.0]], [1.0], *pair, 0.3, np.ones(5), np.arange(5.0))


def test_a_setting_of_the_environment_not_taken_warns_once():
    script = textwrap.dedent("""
        import warnings, numpy as np, ltisim
        warnings.simplefilter("always")
        with warnings.catch_warnings(record=True) as seen:
            for _ in range(2):
                ltisim.odesim(-np.ones((3, 1, 1)), 1, 1, 0, np.ones(5), np.arange(5.0))
        print([w.category.__name__ for w in seen])
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=60, env={**os.environ, "LTISIM_THREADS": "many"})
    assert done.stdout.strip() == "['OdesimEnvironmentWarning']", done.stderr


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_processes_of_either_start_method_give_the_same_bits(method):
    K = 16
    As = np.stack([A2 * (1 + k / K) for k in range(K)])
    t, u = np.arange(500) * 0.01, np.sin(np.arange(500) * 0.1)
    here = ltisim.odesim(As, B2, C2, D2, u, t, threads=4)  # the parent's workers exist
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        there = list(pool.map(ltisim.odesim, [As] * 2, [B2] * 2, [C2] * 2, [D2] * 2, [u] * 2,
                              [t] * 2, timeout=120))
    for r in there:
        assert same_bits(r.y, here.y) and same_bits(r.x, here.x)


def test_docstring_examples_run():
    import ltisim._errors
    import ltisim._lagsim
    import ltisim._odesim
    for module in (ltisim._errors, ltisim._lagsim, ltisim._odesim):
        failed, attempted = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
        assert attempted > 0 and failed == 0, module.__name__
    text = pydoc.render_doc(ltisim.odesim, renderer=pydoc.plaintext)
    assert "Parameters" in text and "Examples" in text and "method" in text


def test_the_package_is_the_installed_one():
    """Not the source tree's python/ltisim, which has no extension."""
    assert "site-packages" in ltisim.__file__
    assert ltisim.__version__.count(".") == 2
