## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## call_parts (outdir, plugins)
##
## The call around the loop, in octave-cli: lagsim (tau = 0 and tau = 0.3,
## [X, U] requested) and odesim (zoh and foh, y) at n = 2 on the system and
## grid of bench/system.h, at L = 1000 and L = 100 000 samples, each beside
## the empty plug-in (folder `plugins`) called with the same arguments and
## returning outputs of the same sizes: the host's own share of the call.
## Writes outdir/call_parts.csv: call, kind, samples, CPU seconds per call of
## the plug-in and of the empty plug-in (the fastest of three batches of at
## least 0.2 s each). lagsim and odesim must be on the path.

function call_parts (outdir, plugins)
  addpath (plugins);
  n = 2;
  fid = fopen (fullfile (outdir, "call_parts.csv"), "w");
  fprintf (fid, "call,kind,samples,plugin,host\n");
  for L = [1000, 100000]
    [i, j] = ndgrid (0:n-1);
    A = 0.3 * sin (i + 2*j) / n;
    A(1:n+1:end) = -1;
    B = 1 ./ ((0:n-1)' + 1);
    C = 1 ./ ((0:n-1) + 1);
    D = 0;
    k = (0:L-1)';
    t = k / 64;
    u = sin (0.01 * k) + (mod (k, 1000) < 500);
    h = (1 / 64) / 16;
    E = expm ([A, B; zeros(1, n + 1)] * h);
    Ad = E(1:n, 1:n);
    Bd = E(1:n, n+1);
    x0 = zeros (n, 1);
    XU = [n, L; L, 1];
    for tau = [0, 0.3]
      plug = per_call (@() lagsim2 (@lagsim, A, B, Ad, Bd, h, u, t, tau, x0));
      host = per_call (@() lagsim2 (@emptyplugin, A, B, Ad, Bd, h, u, t, tau, x0, XU));
      fprintf (fid, "lagsim,tau = %g,%d,%.9g,%.9g\n", tau, L, plug, host);
    endfor
    for method = [0, 1]
      plug = per_call (@() odesim1 (@odesim, A, B, C, D, u, t, x0', method));
      host = per_call (@() odesim1 (@emptyplugin, A, B, C, D, u, t, x0', method, [L, 1]));
      fprintf (fid, "odesim,%s,%d,%.9g,%.9g\n", {"zoh", "foh"}{method + 1}, L, plug, host);
    endfor
  endfor
  fclose (fid);
endfunction

function lagsim2 (f, varargin)
  [X, U] = f (varargin{:});
endfunction

function odesim1 (f, varargin)
  y = f (varargin{:});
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
    until (cputime () - c0 >= 0.2)
    cpu = min (cpu, (cputime () - c0) / calls);
  endfor
endfunction
