# SPDX-License-Identifier: BSD-3-Clause
"""Prints the summary of `make bench` from what bench/run left in OUTDIR:

    python3 bench/report.py OUTDIR

  OUTDIR/machine.json       latencies and non-FMA peaks (bench/machine)
  OUTDIR/sim.json           the hot loops and entry points (bench/sim_bench)
  OUTDIR/octave.csv         the plug-ins and the control package's lsim
  OUTDIR/scipy.csv          SciPy's signal.lsim on the same cases
  OUTDIR/short_calls.txt    short odesim calls beside an empty plug-in
  OUTDIR/alloc.txt          the allocation check

Each loop is set beside its limit. One trajectory cannot go faster than the
larger of two bounds:
  - the latency of its critical path: each sample needs the one before, and
    each product element is a multiply and then a chain of n dependent adds
    (a sum from +0.0 in a fixed order), counted below from the code's own
    order of operations with the add, multiply and divide latencies measured
    in the same run;
  - its flops divided by the measured non-FMA peak of the instruction set in
    use (separate multiplies and adds, as wide as the set's vectors).
"""

import csv
import json
import os
import platform
import sys
from pathlib import Path

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


# Critical path (adds, multiplies, divides) and flops per sample of each loop
# at n states, one input and one output.
def odesim_zoh(n):
    # Four products (a multiply, then n adds each); stage 1 (+ B u, * dt),
    # stages 2, 3 (* 0.5, + Ax, + B u, * dt), stage 4 (+ Ax, + B u, * dt),
    # then + k4, / 6, + xi.
    return (4 * n + 9, 10, 1), 8 * n * n + 24 * n + 4


def odesim_foh(n):
    return (4 * n + 9, 10, 1), 8 * n * n + 26 * n + 6


def lagsim_steps(n):
    # y = F_k x + G_k u with the Euler step left out (remainder 0).
    return (n + 1, 1, 0), 2 * n * n + 2 * n


def lagsim_remainder(n):
    # y = F_k x + G_k u; y + ((A y + B u) rem).
    return (2 * n + 3, 3, 0), 4 * n * n + 6 * n


def recurrence(n):
    # z = A1 z + B1 u; z = A2 z + B2 u.
    return (2 * n + 2, 2, 0), 4 * n * n + 4 * n


LOOPS = [
    ("BM_odesim_zoh", "odesim zoh", odesim_zoh),
    ("BM_odesim_foh", "odesim foh", odesim_foh),
    ("BM_lagsim_steps", "lagsim whole steps", lagsim_steps),
    ("BM_lagsim_remainder", "lagsim with remainder", lagsim_remainder),
    ("BM_lagsim_recurrence", "lagsim recurrence", recurrence),
]


def best_runs(path):
    """CPU seconds per sample of the fastest repetition of each benchmark."""
    data = json.loads(path.read_text())
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"]).split("/min_time")[0]
        per_sample = b["cpu_time"] * SECONDS[b["time_unit"]] / b["samples"]
        if name not in best or per_sample < best[name][0]:
            best[name] = (per_sample, b.get("label", ""))
    return best


def read_csv(path):
    if not path.exists():
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def per_sample_of(rows):
    """(method, hold, states) -> seconds per sample."""
    return {(r["method"], r["hold"], int(r["states"])): float(r["cpu_per_call"]) / int(r["samples"])
            for r in rows}


def fmt(seconds):
    ns = seconds * 1e9
    return f"{ns:,.0f}".replace(",", " ") if ns >= 100 else f"{ns:.1f}"


def main():
    out = Path(sys.argv[1])
    machine = json.loads((out / "machine.json").read_text())
    lat = machine["latency_ns"]
    isa = machine["isa"]
    peak = machine["peak_flops"][isa]
    runs = best_runs(out / "sim.json")
    ns = sorted({int(k.split("n:")[1]) for k in runs if k.startswith("BM_odesim_zoh/")})

    print(f"Machine: {machine['cpu']}, {os.cpu_count()} logical CPUs, {platform.system()} "
          f"{platform.machine()}; kernels for {isa}.")
    print(f"Latencies: add {lat['add']:.3f} ns, multiply {lat['mul']:.3f} ns, "
          f"divide {lat['div']:.3f} ns. Non-FMA peak: " +
          ", ".join(f"{k} {v / 1e9:.1f} Gflop/s" for k, v in machine["peak_flops"].items()) + ".")
    print()
    print("Hot loops, ns per sample (100 000 samples, one input and output), their limit "
          "and the share of it reached:")
    print()
    head = "| n |" + "".join(f" {label} | limit | % |" for _, label, _ in LOOPS)
    print(head)
    print("|---:|" + "---:|---:|---:|" * len(LOOPS))
    shares = {}
    for n in ns:
        cells = [f"| {n} |"]
        for bench, label, model in LOOPS:
            got = runs.get(f"{bench}/n:{n}")
            if got is None:
                cells.append(" | | |")
                continue
            (adds, muls, divs), flops = model(n)
            latency = (adds * lat["add"] + muls * lat["mul"] + divs * lat["div"]) * 1e-9
            limit = max(latency, flops / peak)
            share = 100.0 * limit / got[0]
            shares.setdefault(label, []).append((n, share))
            cells.append(f" {fmt(got[0])} | {fmt(limit)} | {share:.0f} |")
        print("".join(cells))
    print()

    octave = per_sample_of(read_csv(out / "octave.csv"))
    scipy = per_sample_of(read_csv(out / "scipy.csv"))
    ratio = lambda a, b: (f"{a / b:.0f}" if a / b >= 10 else f"{a / b:.1f}") if a and b else ""
    cell = lambda v: fmt(v) if v else ""
    loop = lambda bench, n: runs.get(f"{bench}/n:{n}", (None,))[0]
    if octave or scipy:
        print("Beside SciPy's signal.lsim: ns per sample, and SciPy's time divided by the hot "
              "loop's above (as one trajectory takes it) and by the plug-in's called from "
              "octave-cli (which adds the host's call, the plan and the outputs):")
        print()
        print("| n | SciPy lsim zoh | / odesim zoh loop | / lagsim loop | / odesim plug-in "
              "| / lagsim plug-in | SciPy lsim foh | / odesim foh loop |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|")
        for n in sorted({k[2] for k in scipy}):
            sz = scipy.get(("SciPy lsim", "zoh", n))
            sf = scipy.get(("SciPy lsim", "foh", n))
            print(f"| {n} | {cell(sz)} | {ratio(sz, loop('BM_odesim_zoh', n))} | "
                  f"{ratio(sz, loop('BM_lagsim_steps', n))} | "
                  f"{ratio(sz, octave.get(('odesim', 'zoh', n)))} | "
                  f"{ratio(sz, octave.get(('lagsim', 'zoh', n)))} | {cell(sf)} | "
                  f"{ratio(sf, loop('BM_odesim_foh', n))} |")
        print()
        print("The plug-ins in octave-cli beside the control package's lsim (which holds the "
              "input first-order), ns per sample:")
        print()
        print("| n | odesim zoh | odesim foh | lagsim | control lsim (foh) | lsim / odesim foh |")
        print("|---:|---:|---:|---:|---:|---:|")
        for n in sorted({k[2] for k in octave}):
            of = octave.get(("odesim", "foh", n))
            ol = octave.get(("Octave lsim", "foh", n))
            print(f"| {n} | {cell(octave.get(('odesim', 'zoh', n)))} | {cell(of)} | "
                  f"{cell(octave.get(('lagsim', 'zoh', n)))} | {cell(ol)} | {ratio(ol, of)} |")
        print()

    entries = [(k, v) for k, v in runs.items() if "_entry" in k]
    if entries:
        print("Entry points through the standalone host (checks, plan, outputs, scratch), "
              "ns per output sample:")
        print()
        print("| call | n | ns per sample |")
        print("|---|---:|---:|")
        names = {"BM_odesim_entry": "odesim zoh", "BM_lagsim_entry": "lagsim tau = 0",
                 "BM_lagsim_entry_delay": "lagsim tau = 0.3 (a merged grid of twice the points)"}
        for k, (v, _) in entries:
            bench, n = k.split("/n:")
            print(f"| {names.get(bench, bench)} | {n} | {fmt(v)} |")
        print()

    short = {m: (runs.get(f"BM_{m}_api_short"), runs.get(f"BM_{m}_run_short"))
             for m in ("odesim", "lagsim")}
    if any(api and run for api, run in short.values()):
        print("Short calls of the C++ API (n = 2, L = 2), ns per call: the checked call into "
              "the caller's memory, the plan object's plan and run alone, and what the call "
              "adds (the goal: at most 300 ns):")
        print()
        print("| call | API | plan and run | added |")
        print("|---|---:|---:|---:|")
        for m, (api, run) in short.items():
            if api and run:
                print(f"| {m} | {fmt(api[0])} | {fmt(run[0])} | {fmt(api[0] - run[0])} |")
        print()

    for extra in ("short_calls.txt", "alloc.txt"):
        path = out / extra
        if path.exists():
            print(path.read_text().rstrip())
            print()

    low = [(label, n, s) for label, rows in shares.items() for n, s in rows if s < 80]
    if low:
        print("Below 80% of the limit: " +
              "; ".join(f"{label} at n = {n} ({s:.0f}%)" for label, n, s in low) + ".")


if __name__ == "__main__":
    main()
