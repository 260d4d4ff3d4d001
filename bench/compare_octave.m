## compare_octave (outdir, n, N)
##
## Times the plug-ins inside octave-cli beside the control package's lsim,
## on the system and grid of bench/system.h (n states, one input, one output,
## N samples 1/64 apart), and writes
##   outdir/octave.csv   method, hold, CPU and wall seconds per call, samples,
##                       largest difference from the exact solution;
##   outdir/system.mat   the system, grid, input and the exact outputs, so
##                       that bench/compare_scipy.py runs the very same case.
## The plug-ins must be on the path (addpath ("build/mex")).
##
## Each method is called once to warm up, then in five batches of calls
## lasting at least 0.2 s of CPU time each; the time per call is that of the
## fastest batch (CPU time, so that other work on the machine does not count).

function compare_octave (outdir, n, N)
  pkg load control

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
  dt = 1 / 64;
  h = dt / 16;                 # lagsim's base step: 16 whole steps per interval
  tau = 0.3;                   # 19.2 sampling intervals

  ## Exact discretisations: [Phi Gamma; 0 1] = expm ([A B; 0 0] * step).
  [Ad, Bd] = zoh_pair (A, B, h);
  [Phi, Gam] = zoh_pair (A, B, dt);

  ## Exact foh pair: with the input's slope w as a third block,
  ## expm ([A B 0; 0 0 1; 0 0 0] * dt) = [Phi G0 G1; 0 1 dt; 0 0 1] and
  ## x(k+1) = Phi x(k) + G0 u(k) + G1 (u(k+1) - u(k)) / dt.
  E = expm ([A, B, zeros(n, 1); zeros(1, n + 1), 1; zeros(1, n + 2)] * dt);
  G0 = E(1:n, n+1);
  G1 = E(1:n, n+2);

  ## The exact zoh and foh responses, in plain loops.
  X = zeros (n, N);
  Xf = zeros (n, N);
  for s = 1:N-1
    X(:, s+1) = Phi * X(:, s) + Gam * u(s);
    Xf(:, s+1) = Phi * Xf(:, s) + G0 * u(s) + G1 * ((u(s+1) - u(s)) / dt);
  endfor
  y_zoh = (C * X)';
  y_foh = (C * Xf)';
  ## With the delay, output sample s (0-based) reports the zoh state at
  ## t(s) - tau = t(s - 20) + 0.8 dt, and zero before tau.
  [Phd, Gad] = zoh_pair (A, B, 0.8 * dt);
  first = 20;
  y_delay = zeros (N, 1);
  y_delay(first+1:end) = (C * (Phd * X(:, 1:N-first) + Gad * u(1:N-first)'))';

  sys = ss (A, B, C, D);
  x0 = zeros (1, n);
  methods = {
    "odesim",         "zoh", @() odesim (A, B, C, D, u, t, x0),             y_zoh
    "odesim",         "foh", @() odesim (A, B, C, D, u, t, x0, 1),          y_foh
    "lagsim",         "zoh", @() lagsim (A, B, Ad, Bd, h, u, t, 0, x0'),    y_zoh
    "lagsim tau=0.3", "zoh", @() lagsim (A, B, Ad, Bd, h, u, t, tau, x0'),  y_delay
    "Octave lsim",    "foh", @() lsim (sys, u, t, x0'),                     y_foh
  };

  fid = fopen (fullfile (outdir, "octave.csv"), "w");
  fprintf (fid, "method,hold,cpu_per_call,wall_per_call,samples,states,max_abs_diff\n");
  for r = 1:rows (methods)
    [name, hold, f, ref] = methods{r, :};
    [cpu, wall, y] = per_call (f);
    if (strncmp (name, "lagsim", 6))
      y = (C * y)';            # lagsim returns the states; the output is C x
    endif
    fprintf (fid, "%s,%s,%.9g,%.9g,%d,%d,%.3g\n", name, hold, cpu, wall, N, n,
             max (abs (y - ref)));
    printf ("  %-16s %s  %10.3g s per call\n", name, hold, cpu);
  endfor
  fclose (fid);

  y_odesim_zoh = odesim (A, B, C, D, u, t, x0);
  y_odesim_foh = odesim (A, B, C, D, u, t, x0, 1);
  save ("-v6", fullfile (outdir, "system.mat"), "A", "B", "C", "D", "t", "u", "dt", ...
        "y_zoh", "y_foh", "y_odesim_zoh", "y_odesim_foh");
endfunction

function [Ad, Bd] = zoh_pair (A, B, step)
  n = rows (A);
  E = expm ([A, B; zeros(1, n + 1)] * step);
  Ad = E(1:n, 1:n);
  Bd = E(1:n, n+1);
endfunction

function [cpu, wall, result] = per_call (f)
  result = f ();
  cpu = Inf;
  wall = Inf;
  for batch = 1:5
    calls = 0;
    c0 = cputime ();
    t0 = tic ();
    do
      f ();
      calls++;
    until (cputime () - c0 >= 0.2)
    cpu = min (cpu, (cputime () - c0) / calls);
    wall = min (wall, toc (t0) / calls);
  endfor
endfunction
