## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## [A, B, C, D, t, u, h, Ad, Bd] = bench_system (n, N)
##
## The system and grid of bench/system.h (0-based i, j there): n states, one
## input and one output, N samples 1/64 apart; lagsim's base step h, 16
## whole steps per interval, and its discrete pair (Ad, Bd) from expm.

function [A, B, C, D, t, u, h, Ad, Bd] = bench_system (n, N)
  [i, j] = ndgrid (0:n-1);
  A = 0.3 * sin (i + 2*j) / n;
  A(1:n+1:end) = -1;
  B = 1 ./ ((0:n-1)' + 1);
  C = 1 ./ ((0:n-1) + 1);
  D = 0;
  k = (0:N-1)';
  t = k / 64;
  u = sin (0.01 * k) + (mod (k, 1000) < 500);
  h = (1 / 64) / 16;
  E = expm ([A, B; zeros(1, n + 1)] * h);
  Ad = E(1:n, 1:n);
  Bd = E(1:n, n+1);
endfunction
