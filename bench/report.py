# SPDX-License-Identifier: BSD-3-Clause
"""Prints the summary of `make bench` from what bench/run left in OUTDIR:

    python3 bench/report.py OUTDIR

  OUTDIR/machine.json       latencies, non-FMA peaks and store bandwidth
                            (bench/machine)
  OUTDIR/machine_all.json   the same of every core at once (machine --all)
  OUTDIR/sim.json           the hot loops and entry points (bench/sim_bench)
  OUTDIR/sim_all.json       the ensembles on every core
  OUTDIR/montecarlo.csv     the Monte Carlo example (bench/montecarlo_bench.m)
  OUTDIR/octave.csv         the plug-ins and the control package's lsim
  OUTDIR/scipy.csv          SciPy's signal.lsim on the same cases
  OUTDIR/short_calls.txt    short odesim calls beside an empty plug-in
  OUTDIR/call_parts.csv     the plug-ins at n = 2 beside the host's share
  OUTDIR/alloc.txt          the allocation check

Each loop is set beside its limit. One trajectory cannot go faster than the
larger of two bounds:
  - the latency of its critical path: each sample needs the one before, and
    each product element is a multiply and then a chain of n - 1 dependent
    adds, counted below from the code's own order of operations with the add,
    multiply and divide latencies measured in the same run. A sum the
    description starts from +0.0 is counted from its first product: that
    add can leave the chain without changing a bit wherever the only
    difference it makes (a -0 where +0.0 + p gives +0) is provably never
    seen, as the register kernels do (common/simd/small.h,
    matvec_from_first); each loop's model says which operations stay;
  - its flops divided by the measured non-FMA peak of the instruction set in
    use (independent multiply and add chains, the best over chain counts).
An ensemble's limit is the larger of its flops over the peak of the cores it
runs on and the bytes of its outputs over the store bandwidth measured on
them: trajectories side by side have no chain to wait for, but every output
sample has to reach memory.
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
    # Four products (a multiply, then n - 1 adds each: the +0.0 start is off
    # the chain, as A xi's next add is with B u, a sum from +0.0 and so never
    # -0, and each later product's is with A xi and then such a sum); stage 1
    # (+ B u, * dt), stages 2 and 3 (* 0.5, + A xi, + B u, * dt), stage 4
    # (+ A xi, + B u, * dt), then + the sum of k1 .. k3, / 6, + xi.
    return (4 * (n - 1) + 9, 10, 1), 8 * n * n + 24 * n + 4


def odesim_foh(n):
    # The chain of zoh; B umid and B u1 are off it.
    return (4 * (n - 1) + 9, 10, 1), 8 * n * n + 26 * n + 6


def lagsim_steps(n):
    # y = F_k x + G_k u with the Euler step left out (remainder 0): a multiply
    # and n - 1 adds, then + G_k u (the +0.0 start off the chain: a state
    # differs at most in a zero's sign, which + 0.0 on the stored copy
    # removes, off the chain).
    return (n, 1, 0), 2 * n * n + 2 * n


def lagsim_remainder(n):
    # y = F_k x + G_k u, then y + ((A y + B u) rem): two products of a
    # multiply and n - 1 adds, + G_k u, + B u, * rem, + y.
    return (2 * (n - 1) + 3, 3, 0), 4 * n * n + 6 * n


def recurrence(n):
    # z = A1 z + B1 u; z = A2 z + B2 u: two products, each + B u.
    return (2 * (n - 1) + 2, 2, 0), 4 * n * n + 4 * n


LOOPS = [
    ("BM_odesim_zoh", "odesim zoh", odesim_zoh),
    ("BM_odesim_foh", "odesim foh", odesim_foh),
    ("BM_lagsim_steps", "lagsim whole steps", lagsim_steps),
    ("BM_lagsim_remainder", "lagsim with remainder", lagsim_remainder),
    ("BM_lagsim_recurrence", "lagsim recurrence", recurrence),
]


# Ensembles: (label, ensemble benchmark, loop of single calls, flops and
# output bytes per trajectory-sample at n states, one input and output).
ENSEMBLES = [
    ("odesim zoh", "BM_odesim_ensemble", "BM_odesim_singles",
     lambda n: (odesim_zoh(n)[1], 8)),
    ("lagsim whole steps", "BM_lagsim_ensemble", "BM_lagsim_singles",
     lambda n: (lagsim_steps(n)[1], 8 * n)),
]


def best_runs(path):
    """Seconds per sample of the fastest repetition of each benchmark: CPU
    time, or wall time where a benchmark measures it (the ensembles, whose
    CPU time is that of the calling thread alone)."""
    if not path.exists():
        return {}
    data = json.loads(path.read_text())
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"]).split("/min_time")[0]
        seconds = b["real_time"] if "real_time" in b.get("name", "") else b["cpu_time"]
        per_sample = seconds * SECONDS[b["time_unit"]] / b["samples"]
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


CALLS = [("lagsim", 0, "tau = 0"), ("lagsim", 1, "tau = 0.3"),
         ("odesim", 0, "zoh"), ("odesim", 1, "foh")]


def print_call_parts(runs, octave_rows):
    """The call around the loop at n = 2: the loop, the call's own work
    outside it (the C++ API's call less its loop, from sim_bench), the host's
    share (the empty plug-in with outputs of the same sizes) and the plug-in
    in octave-cli, from bench/call_parts.m."""
    octave = {(r["call"], r["kind"], int(r["samples"])): (float(r["plugin"]), float(r["host"]))
              for r in octave_rows}
    rows = []
    for L, unit, scale in ((100000, "ns per sample", 1e9 / 100000), (1000, "us per call", 1e6)):
        for module, kind, label in CALLS:
            key = f"/L:{L}/kind:{kind}"
            call = runs.get(f"BM_{module}_call{key}")
            loop = runs.get(f"BM_{module}_call_loop{key}")
            if not (call and loop):
                continue
            # runs hold seconds per sample: back to seconds per call.
            loop_s, own_s = loop[0] * L, (call[0] - loop[0]) * L
            plugin, host = octave.get((module, label, L), (None, None))
            cells = [f"{module} {label}", f"{L:,}".replace(",", " "), unit,
                     f"{loop_s * scale:.2f}", f"{own_s * scale:.2f}"]
            if plugin:
                cells += [f"{host * scale:.2f}", f"{plugin * scale:.2f}",
                          f"{plugin / (loop_s + host):.2f}"]
            else:
                cells += ["", "", ""]
            rows.append(cells)
    if not rows:
        return
    print("The call around the loop, n = 2: the loop alone; the call's own work outside it "
          "(checks, plan, tables, preparation, outputs: the C++ API's call into the caller's "
          "memory less its loop); the host's share (an empty plug-in taking the same arguments "
          "and returning outputs of the same sizes, in octave-cli); the plug-in in octave-cli, "
          "and its time over the loop plus the host's share (the goals: own work at most "
          "1.5 ns per sample and 3 us per call at L = 1000; lagsim at most 1.5x):")
    print()
    print("| call | L | unit | loop | own work | host's share | octave-cli | "
          "/ (loop + host) |")
    print("|---|---:|---|---:|---:|---:|---:|---:|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    print()


def print_ensembles(runs, machine, everyone, montecarlo):
    isa = machine["isa"]
    one = (machine["peak_flops"][isa], machine.get("store_bytes"))
    all_ = (everyone.get("peak_flops"), everyone.get("store_bytes"))
    threads = everyone.get("threads", "all")

    def limit(flops, bytes_, peaks):
        bounds = [flops / peaks[0]] if peaks[0] else []
        if peaks[1]:
            bounds.append(bytes_ / peaks[1])
        return max(bounds) if bounds else None

    for label, bench, singles, model in ENSEMBLES:
        rows = []
        for n in (1, 2, 4, 8, 16, 32):
            e1 = runs.get(f"{bench}/n:{n}/threads:1")
            ea = runs.get(f"{bench}/n:{n}/threads:0")
            loop = runs.get(f"{singles}/n:{n}")
            if not e1:
                continue
            flops, bytes_ = model(n)
            l1, la = limit(flops, bytes_, one), limit(flops, bytes_, all_)
            cells = [str(n), fmt(loop[0]) if loop else "", fmt(e1[0]),
                     f"{loop[0] / e1[0]:.1f}" if loop else "",
                     fmt(l1) if l1 else "", f"{100 * l1 / e1[0]:.0f}" if l1 else ""]
            if ea:
                cells += [fmt(ea[0]), f"{e1[0] / ea[0]:.2f}", fmt(la) if la else "",
                          f"{100 * la / ea[0]:.0f}" if la else ""]
            else:
                cells += ["", "", "", ""]
            rows.append(cells)
        if not rows:
            continue
        print(f"Ensembles, {label}: K = 256 trajectories of 2 000 samples, each with a plant of its "
              f"own and the input shared, ns per trajectory-sample: a loop of the K "
              f"two-dimensional calls of the C++ API, the ensemble's one call on one thread and "
              f"on every core ({threads} threads), the speed-ups, and each one's limit (the larger "
              f"of its flops over the non-FMA peak and its output's bytes over the store "
              f"bandwidth, of one core or of all) with the share of it reached:")
        print()
        print("| n | K calls | ensemble, 1 thread | x calls | limit | % | all cores | x 1 thread "
              "| limit | % |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for cells in rows:
            print("| " + " | ".join(cells) + " |")
        print()
    if montecarlo:
        print("The Monte Carlo example in octave-cli (examples/montecarlo.m): 10 000 step "
              "responses of a delayed first-order plant with uncertain gain and time constant, "
              "301 samples each, each way the fastest of three runs into an array allocated "
              "beforehand; the loop's time over each way's, and whether its results are those "
              "of the loop to the bit:")
        print()
        print("| way | workers | seconds | us per trajectory | loop / way | identical |")
        print("|---|---:|---:|---:|---:|---|")
        for r in montecarlo:
            print(f"| {r['way']} | {r['workers']} | {float(r['seconds']):.4f} | "
                  f"{float(r['us_per_trajectory']):.2f} | {float(r['loop_over_this']):.1f} | "
                  f"{r['identical']} |")
        print()


def main():
    out = Path(sys.argv[1])
    machine = json.loads((out / "machine.json").read_text())
    lat = machine["latency_ns"]
    isa = machine["isa"]
    peak = machine["peak_flops"][isa]
    runs = best_runs(out / "sim.json")
    runs.update(best_runs(out / "sim_all.json"))
    ns = sorted({int(k.split("n:")[1]) for k in runs if k.startswith("BM_odesim_zoh/")})

    print(f"Machine: {machine['cpu']}, {os.cpu_count()} logical CPUs, {platform.system()} "
          f"{platform.machine()}; kernels for {isa}.")
    print(f"Latencies: add {lat['add']:.3f} ns, multiply {lat['mul']:.3f} ns, "
          f"divide {lat['div']:.3f} ns. Non-FMA peak: " +
          ", ".join(f"{k} {v / 1e9:.1f} Gflop/s" for k, v in machine["peak_flops"].items()) + ".")
    everyone = out / "machine_all.json"
    if "store_bytes" in machine and everyone.exists():
        a = json.loads(everyone.read_text())
        print(f"Store bandwidth: {machine['store_bytes'] / 1e9:.1f} GB/s on one core, "
              f"{a['store_bytes'] / 1e9:.1f} GB/s on all {a['threads']}; {isa} peak of all: "
              f"{a['peak_flops'] / 1e9:.1f} Gflop/s.")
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

    print_call_parts(runs, read_csv(out / "call_parts.csv"))

    everyone = out / "machine_all.json"
    print_ensembles(runs, machine, json.loads(everyone.read_text()) if everyone.exists() else {},
                    read_csv(out / "montecarlo.csv"))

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
