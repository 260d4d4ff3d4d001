## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## short_calls (plugins, n, L, calls)
##
## The cost of short odesim calls: L samples of an n-state, one-input,
## one-output system, called `calls` times in a loop, beside an empty plug-in
## (bench: emptyplugin) called with the same arguments in the same loop.
## Prints, per call, CPU microseconds of odesim, of the empty plug-in, and
## their difference; the fastest of five loops counts. `plugins` is the
## folder of the empty plug-in; odesim must be on the path.

function short_calls (plugins, n, L, calls)
  addpath (plugins);
  [i, j] = ndgrid (0:n-1);
  A = 0.3 * sin (i + 2*j) / n;
  A(1:n+1:end) = -1;
  B = ones (n, 1); C = ones (1, n); D = 0;
  t = (0:L-1)' / 64; u = sin (t); x0 = zeros (1, n);
  run = @(f) best (@() loop (f, A, B, C, D, u, t, x0, calls)) / calls;
  sim = run (@odesim);
  empty = run (@emptyplugin);
  printf ("odesim n = %d, L = %d: %.2f us per call, empty plug-in %.2f us, difference %.2f us\n",
          n, L, 1e6 * sim, 1e6 * empty, 1e6 * (sim - empty));
endfunction

function loop (f, A, B, C, D, u, t, x0, calls)
  for k = 1:calls
    f (A, B, C, D, u, t, x0);
  endfor
endfunction

function s = best (work)
  work ();
  s = Inf;
  for r = 1:5
    c = cputime ();
    work ();
    s = min (s, cputime () - c);
  endfor
endfunction
