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
## Each method is called once to warm up, then in three batches of calls
## lasting at least 0.1 s of CPU time each; the time per call is that of the
## fastest batch (CPU time, so that other work on the machine does not count).
## The control package's lsim simulates with a first-order hold.

function compare_octave (outdir, ns, N)
  pkg load control
  fid = fopen (fullfile (outdir, "octave.csv"), "w");
  fprintf (fid, "method,hold,states,samples,cpu_per_call\n");
  for n = ns
    ## The system of bench/system.h (0-based i, j there).
    [i, j] = ndgrid (0:n-1);
    A = 0.3 * sin (i + 2*j) / n;
    A(1:n+1:end) = -1;
    B = 1 ./ ((0:n-1)' + 1);
    C = 1 ./ ((0:n-1) + 1);
    D = 0;
    k = (0:N-1)';
    t = k / 64;
    u = sin (0.01 * k) + (mod (k, 1000) < 500);
    h = (1 / 64) / 16;           # lagsim's base step: 16 whole steps per interval
    E = expm ([A, B; zeros(1, n + 1)] * h);
    Ad = E(1:n, 1:n);
    Bd = E(1:n, n+1);
    x0 = zeros (1, n);
    sys = ss (A, B, C, D);
    methods = {
      "odesim",      "zoh", @() odesim (A, B, C, D, u, t, x0)
      "odesim",      "foh", @() odesim (A, B, C, D, u, t, x0, 1)
      "lagsim",      "zoh", @() lagsim (A, B, Ad, Bd, h, u, t, 0, x0')
      "Octave lsim", "foh", @() lsim (sys, u, t, x0')
    };
    for r = 1:rows (methods)
      [name, hold, f] = methods{r, :};
      cpu = per_call (f);
      fprintf (fid, "%s,%s,%d,%d,%.9g\n", name, hold, n, N, cpu);
      printf ("  n = %2d  %-12s %s  %9.1f ns per sample\n", n, name, hold, 1e9 * cpu / N);
    endfor
    save ("-v6", fullfile (outdir, sprintf ("system_%d.mat", n)), "A", "B", "C", "D", "t", "u");
  endfor
  fclose (fid);
endfunction

function cpu = per_call (f)
  f ();
  cpu = Inf;
  for batch = 1:3
    calls = 0;
    c0 = cputime ();
    do
      f ();
      calls++;
    until (cputime () - c0 >= 0.1)
    cpu = min (cpu, (cputime () - c0) / calls);
  endfor
endfunction
