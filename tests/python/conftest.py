# SPDX-License-Identifier: BSD-3-Clause
"""Shared by the Python tests: the installed package (never the source
tree's), the C++ API's driver and Octave's plug-ins as references."""

import os
import pathlib
import shutil
import struct
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("LTISIM_BUILD", ROOT / "build"))


def bits(a):
    """The bit patterns of an array's values, in C order, for == comparisons."""
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and np.array_equal(bits(a), bits(b))


def hexes(values):
    return " ".join(struct.pack(">d", v).hex() for v in np.asarray(values, dtype=float).ravel(order="F"))


def unhex(words):
    return np.array([struct.unpack(">d", bytes.fromhex(w))[0] for w in words])


class Operand:
    """An operand as the C++ API and the plug-ins take it: rows x cols, and
    pages (0: one matrix shared by every page); values column-major."""

    def __init__(self, rows, cols, pages, values):
        self.rows, self.cols, self.pages = rows, cols, pages
        self.values = np.asarray(values, dtype=float)


def shared(m):
    m = np.atleast_2d(np.asarray(m, dtype=float))
    return Operand(m.shape[0], m.shape[1], 0, m.ravel(order="F"))


def column(v):
    v = np.asarray(v, dtype=float).ravel()
    return Operand(v.size, 1, 0, v)


def stack(pages):
    """K matrices given as (K, rows, cols), page after page."""
    p = np.asarray(pages, dtype=float)
    return Operand(p.shape[1], p.shape[2], p.shape[0], np.concatenate([q.ravel(order="F") for q in p]))


def read_results(text):
    out = []
    for line in text.splitlines():
        words = line.split()
        if words[0] == "error":
            return words[1]
        r, c, k = map(int, words[:3])
        v = unhex(words[3:])
        out.append(v.reshape((k or 1), c, r).transpose(0, 2, 1) if k else v.reshape(c, r).T)
    return out


@pytest.fixture(scope="session")
def api():
    """call(function, operands, hold=None): the C++ API's results, each as an
    array rows x cols (or K x rows x cols), or the error's identifier."""
    driver = BUILD / "tests" / "python_api_driver"
    if not driver.exists():
        pytest.fail(f"{driver} is missing: build the default preset first (make)")

    def call(function, operands, hold=None):
        text = function + (f" {hold}" if hold else "") + "\n" + "".join(
            f"{o.rows} {o.cols} {o.pages} {hexes(o.values)}\n" for o in operands)
        done = subprocess.run([str(driver)], input=text, capture_output=True, text=True, check=True)
        return read_results(done.stdout)

    return call


@pytest.fixture(scope="session")
def octave():
    """run(script): runs lines of Octave with the plug-ins of build/mex on
    the path; w(x) in them prints x as read_results reads it."""
    exe = shutil.which("octave-cli")
    mex = BUILD / "mex"
    if exe is None or not (mex / "lagsim.mex").exists():
        pytest.fail("octave-cli and the plug-ins (build/mex) are needed: make")

    prelude = (
        f"addpath('{mex}');\n"
        "function w(x)\n"
        "  printf('%d %d %d', rows(x), columns(x), ifelse_pages(x));\n"
        "  h = cellstr(num2hex(x(:))); printf(' %s', h{:}); printf('\\n');\n"
        "end\n"
        "function k = ifelse_pages(x)\n"
        "  if ndims(x) == 3, k = size(x, 3); else, k = 0; end\n"
        "end\n"
        "function x = v(r, c, k, h)\n"
        "  x = reshape(hex2num(h), r, c, max(k, 1));\n"
        "end\n"
    )

    def run(script):
        done = subprocess.run([exe, "--no-gui", "--no-init-file", "--no-history", "--quiet",
                               "--eval", prelude + script], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


def octave_value(o):
    words = "{" + ",".join(f"'{w}'" for w in hexes(o.values).split()) + "}"
    return f"v({o.rows}, {o.cols}, {o.pages}, {words})"
