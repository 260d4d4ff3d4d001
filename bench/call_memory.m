## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## call_memory (name)
##
## Runs one call of the memory cases and prints one line: the case, the peak
## resident memory of the process during the call beyond what was resident
## just before it (the arguments already built), the output's size, and the
## peak of the whole process. Linux only: the peak is read from
## /proc/self/status (VmHWM) after resetting it through /proc/self/clear_refs.
## Run each case in a fresh octave-cli with the plug-ins on the path:
##   octave-cli --eval "addpath('build/mex', 'bench'); call_memory('long-interval')"

function call_memory (name)
  switch (name)
    case "long-interval"
      ## 32 states, one interval of 100 000 base steps.
      n = 32; h = 2^-10;
      A = -eye (n) + 0.01 * sin ((1:n)' * (1:n));
      B = ones (n, 1);
      [Ad, Bd] = pair (A, B, h);
      call = @() lagsim (A, B, Ad, Bd, h, [1 1], [0, 100000*h], 0, zeros (n, 1));
    case "large-n"
      ## 4000 states, two samples, h longer than the interval: the tables
      ## hold the identity only.
      n = 4000; A = zeros (n); b = ones (n, 1);
      call = @() lagsim (A, b, A, b, 2, [1 1], [0 1], 0, b);
    case "large-n-recurrence"
      n = 4000; A = zeros (n); b = ones (n, 1);
      call = @() lagsim (A, b, A, b, 1, b);
    case "delayed-long-grid"
      ## 64 states, 100 000 samples with a delay: a merged grid of 200 000
      ## points.
      n = 64; N = 100000; dt = 2^-6; h = dt / 16;
      A = -eye (n) + 0.01 * sin ((1:n)' * (1:n));
      B = ones (n, 1);
      [Ad, Bd] = pair (A, B, h);
      t = (0:N-1) * dt;
      call = @() lagsim (A, B, Ad, Bd, h, ones (1, N), t, 0.3, zeros (n, 1));
    otherwise
      error ("call_memory: unknown case '%s'", name);
  endswitch
  before = status_kb ("VmRSS");
  reset_peak ();
  X = call ();
  peak = status_kb ("VmHWM");
  printf ("%-20s peak beyond the arguments %9.1f MB, output %7.1f MB, process peak %7.1f MB\n",
          name, (peak - before) / 1024, numel (X) * 8 / 2^20, peak / 1024);
endfunction

function [Ad, Bd] = pair (A, B, h)
  n = rows (A);
  E = expm ([A, B; zeros(1, n + 1)] * h);
  Ad = E(1:n, 1:n);
  Bd = E(1:n, n+1);
endfunction

function kb = status_kb (field)
  text = fileread ("/proc/self/status");
  kb = str2double (regexp (text, [field ":\\s*(\\d+)"], "tokens", "once"){1});
endfunction

function reset_peak ()
  fid = fopen ("/proc/self/clear_refs", "w");
  fputs (fid, "5");
  fclose (fid);
endfunction
