"""Prints the summary of `make bench` from what bench/run left in OUTDIR:

    python3 bench/report.py OUTDIR

  OUTDIR/octave.csv, OUTDIR/scipy.csv      the side-by-side comparison
  OUTDIR/{sim,peak}-<flavour>.json         Google Benchmark results, one pair
                                           per build flavour (release, native)

For every benchmark the fastest of its repetitions counts (CPU time).
"""

import csv
import json
import os
import platform
import re
import sys
from pathlib import Path

FLAVOURS = [("release", "Release"), ("native", "Release -march=native")]

LOOPS = [
    ("BM_odesim_sweep_zoh", "odesim rksweep zoh"),
    ("BM_odesim_sweep_foh", "odesim rksweep foh"),
    ("BM_odesim_entry_zoh", "odesim entry zoh"),
    ("BM_odesim_entry_foh", "odesim entry foh"),
    ("BM_lagsim_rk4", "lagsim rk4"),
    ("BM_lagsim_rk4_delay", "lagsim rk4, merged grid"),
    ("BM_lagsim_entry", "lagsim entry tau=0"),
    ("BM_lagsim_entry_delay", "lagsim entry tau=0.3"),
]

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def best_runs(path):
    """Fastest repetition of each benchmark, by name, in file order."""
    if not path.exists():
        return {}, {}
    data = json.loads(path.read_text())
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        b["seconds"] = b["cpu_time"] * SECONDS[b["time_unit"]]
        if name not in best or b["seconds"] < best[name]["seconds"]:
            best[name] = b
    return best, data.get("context", {})


def peak_of(runs):
    top = max(runs.values(), key=lambda b: b["flop/s"], default=None)
    return (top["flop/s"], int(top["width"]), int(top["chains"])) if top else None


def args_of(name):
    return dict(re.findall(r"/(\w+):(\d+)", name.split("/min_time")[0]))


def read_csv(path):
    if not path.exists():
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def main():
    out = Path(sys.argv[1])
    sim = {f: best_runs(out / f"sim-{f}.json") for f, _ in FLAVOURS}
    peak = {f: best_runs(out / f"peak-{f}.json")[0] for f, _ in FLAVOURS}
    flavours = [(f, label) for f, label in FLAVOURS if sim[f][0] and peak[f]]
    context = sim["release"][1]

    print()
    print("=" * 78)
    print(f"Machine: {cpu_model()}, {os.cpu_count()} logical CPUs (nproc), "
          f"{platform.system()} {platform.machine()}")
    if context:
        print(f"Google Benchmark: {context.get('num_cpus')} CPUs at "
              f"{context.get('mhz_per_cpu')} MHz nominal, load average "
              f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))} at the start")
    print("Times are CPU times per output sample, each the fastest of five repetitions "
          "or batches.")

    # ---- Side by side ------------------------------------------------------
    rows = read_csv(out / "octave.csv") + read_csv(out / "scipy.csv")
    if rows:
        n, N = rows[0]["states"], rows[0]["samples"]
        release = sim["release"][0]
        for bm, label in (("BM_odesim_sweep_zoh", "odesim rksweep (C++)"),
                          ("BM_odesim_sweep_foh", "odesim rksweep (C++)"),
                          ("BM_lagsim_rk4", "lagsim rk4 (C++)"),
                          ("BM_lagsim_rk4_delay", "lagsim tau=0.3 rk4 (C++)")):
            name = f"{bm}/n:{n}" + ("/m:1/p:1" if "odesim" in bm else "")
            for key, b in release.items():
                if key.startswith(name + "/") or key == name:
                    rows.append({"method": label, "hold": bm[-3:] if "odesim" in bm else "zoh",
                                 "cpu_per_call": b["seconds"], "wall_per_call": "",
                                 "samples": b["samples"], "max_abs_diff": ""})
        base = {r["hold"]: float(r["cpu_per_call"]) / float(r["samples"])
                for r in rows if r["method"] == "odesim"}
        print()
        print(f"Side by side: n = {n} states, 1 input, 1 output, N = {N} samples 1/64 apart "
              "(bench/system.h)")
        print(f"{'method':<26}{'hold':<6}{'ns/sample':>11}{'wall ns':>10}"
              f"{'x odesim':>10}{'max |y - exact|':>17}")
        for r in rows:
            per = float(r["cpu_per_call"]) / float(r["samples"])
            wall = (f"{float(r['wall_per_call']) / float(r['samples']) * 1e9:10.0f}"
                    if r["wall_per_call"] else f"{'':10}")
            ratio = per / base[r["hold"]] if r["hold"] in base else float("nan")
            diff = f"{float(r['max_abs_diff']):17.1e}" if r["max_abs_diff"] else ""
            print(f"{r['method']:<26}{r['hold']:<6}{per * 1e9:11.1f}{wall}{ratio:10.2f}{diff}")
        print("  odesim, lagsim: the Octave plug-ins (build/mex) timed in octave-cli, whole "
              "calls;")
        print("  (C++): the same loop called directly from C++, no host; x odesim: against "
              "the")
        print("  plug-in odesim with the same hold (lagsim against zoh). exact: the "
              "exponential-")
        print("  based zoh or foh solution; lagsim's delayed samples end in Euler remainder "
              "steps.")

    # ---- Peak and hot loops ------------------------------------------------
    print()
    print("Non-FMA double throughput (separate multiplies and adds, bench/peak_bench.cpp):")
    for f, label in flavours:
        flops, width, chains = peak_of(peak[f])
        print(f"  {label:<24}{flops / 1e9:8.1f} Gflop/s   ({width} doubles x {chains} chains)")

    print()
    print("Hot loops (bench/sim_bench.cpp), N = 100000 samples; flop = double operations "
          "by count;")
    print("% peak = flop/s over the non-FMA peak of the same build.")
    head = f"{'':<26}{'n':>3}{'m':>3}{'p':>3}"
    sub = f"{'':<35}"
    for _, label in flavours:
        head += f"  {label:^28}"
        sub += f"  {'ns/sample':>10}{'Gflop/s':>9}{'% peak':>9}"
    print(head)
    print(sub)
    names = list(sim["release"][0].keys())
    for prefix, label in LOOPS:
        for name in names:
            if name.split("/")[0] != prefix:
                continue
            a = args_of(name)
            line = (f"{label:<26}{a.get('n', ''):>3}{a.get('m', '1'):>3}{a.get('p', '1'):>3}")
            for f, _ in flavours:
                b = sim[f][0].get(name)
                if b is None:
                    line += f"  {'':28}"
                    continue
                per = b["seconds"] / b["samples"]
                flops = b["flop/sample"] / per
                line += (f"  {per * 1e9:10.1f}{flops / 1e9:9.2f}"
                         f"{100 * flops / peak_of(peak[f])[0]:8.1f}%")
            print(line)
    host = sim["release"][0].get(next((k for k in names if k.startswith("BM_host_call")), ""))
    if host:
        print(f"  entry rows include the standalone host's own work per call (copying and "
              f"comparing the arguments): {host['seconds'] / host['samples'] * 1e9:.2f} "
              "ns/sample here.")

    alloc = out / "alloc.txt"
    if alloc.exists():
        print()
        print(alloc.read_text().rstrip())
    print("=" * 78)


if __name__ == "__main__":
    main()
