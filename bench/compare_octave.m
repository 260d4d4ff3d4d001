## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## compare_octave (outdir, ns, N)
##
## Times the plug-ins inside octave-cli beside the control package's lsim,
## for each state count in ns, on the system and grid of bench/system.h (one
## input, one output, N samples 1/64 apart), and writes
##   outdir/octave.csv      method, hold, states, samples, CPU seconds per call;
##   outdir/system_<n>.mat  the system, grid and input of each n, so that
##                          bench/compare_scipy.py runs the very same cases.
## The plug-ins must be on the path (addpath ("build/mex")).
##
## Each method runs in a loop of calls sized to last at least 0.1 s of CPU
## time, three times; the time per call is that of the fastest loop (CPU
## time, so that other work on the machine does not count).
## The control package's lsim simulates with a first-order hold.

function compare_octave (outdir, ns, N)
  pkg load control
  fid = fopen (fullfile (outdir, "octave.csv"), "w");
  fprintf (fid, "method,hold,states,samples,cpu_per_call\n");
  for n = ns
    [A, B, C, D, t, u, h, Ad, Bd] = bench_system (n, N);
    x0 = zeros (1, n);
    sys = ss (A, B, C, D);
    methods = {
      "odesim",      "zoh", @(calls) odesim_calls (calls, A, B, C, D, u, t, x0, 0)
      "odesim",      "foh", @(calls) odesim_calls (calls, A, B, C, D, u, t, x0, 1)
      "lagsim",      "zoh", @(calls) lagsim_calls (calls, A, B, Ad, Bd, h, u, t, x0')
      "Octave lsim", "foh", @(calls) lsim_calls (calls, sys, u, t, x0')
    };
    for r = 1:rows (methods)
      [name, hold, run] = methods{r, :};
      cpu = cpu_per_call (run, 0.1, 3);
      fprintf (fid, "%s,%s,%d,%d,%.9g\n", name, hold, n, N, cpu);
      printf ("  n = %2d  %-12s %s  %9.1f ns per sample\n", n, name, hold, 1e9 * cpu / N);
    endfor
    save ("-v6", fullfile (outdir, sprintf ("system_%d.mat", n)), "A", "B", "C", "D", "t", "u");
  endfor
  fclose (fid);
endfunction

## Each method's calls in a plain loop, its outputs assigned as a user's
## script assigns them (a call through an anonymous function with no output
## taken costs the host far more than the call itself at these sizes).
function odesim_calls (calls, A, B, C, D, u, t, x0, method)
  for k = 1:calls
    y = odesim (A, B, C, D, u, t, x0, method);
  endfor
endfunction

function lagsim_calls (calls, A, B, Ad, Bd, h, u, t, x0)
  for k = 1:calls
    X = lagsim (A, B, Ad, Bd, h, u, t, 0, x0);
  endfor
endfunction

function lsim_calls (calls, sys, u, t, x0)
  for k = 1:calls
    y = lsim (sys, u, t, x0);
  endfor
endfunction
