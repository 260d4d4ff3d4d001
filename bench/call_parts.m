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
## the plug-in and of the empty plug-in (each the fastest of five loops of at
## least 0.2 s). lagsim and odesim must be on the path.

function call_parts (outdir, plugins)
  addpath (plugins);
  n = 2;
  fid = fopen (fullfile (outdir, "call_parts.csv"), "w");
  fprintf (fid, "call,kind,samples,plugin,host\n");
  for L = [1000, 100000]
    [A, B, C, D, t, u, h, Ad, Bd] = bench_system (n, L);
    x0 = zeros (n, 1);
    XU = [n, L; L, 1];
    for tau = [0, 0.3]
      plug = fastest (@(calls) lagsim_loop (@lagsim, calls, A, B, Ad, Bd, h, u, t, tau, x0, []));
      host = fastest (@(calls) lagsim_loop (@emptyplugin, calls, A, B, Ad, Bd, h, u, t, tau, x0,
                                            XU));
      fprintf (fid, "lagsim,tau = %g,%d,%.9g,%.9g\n", tau, L, plug, host);
    endfor
    for method = [0, 1]
      plug = fastest (@(calls) odesim_loop (@odesim, calls, A, B, C, D, u, t, x0', method, []));
      host = fastest (@(calls) odesim_loop (@emptyplugin, calls, A, B, C, D, u, t, x0', method,
                                            [L, 1]));
      fprintf (fid, "odesim,%s,%d,%.9g,%.9g\n", {"zoh", "foh"}{method + 1}, L, plug, host);
    endfor
  endfor
  fclose (fid);
endfunction

## The calls in a plain loop, each argument named (a wrapper that passes
## them on through varargin costs the host milliseconds at this size). The
## empty plug-in takes the output sizes as one more argument.
function lagsim_loop (f, calls, A, B, Ad, Bd, h, u, t, tau, x0, sizes)
  if (isempty (sizes))
    for k = 1:calls
      [X, U] = f (A, B, Ad, Bd, h, u, t, tau, x0);
    endfor
  else
    for k = 1:calls
      [X, U] = f (A, B, Ad, Bd, h, u, t, tau, x0, sizes);
    endfor
  endif
endfunction

function odesim_loop (f, calls, A, B, C, D, u, t, x0, method, sizes)
  if (isempty (sizes))
    for k = 1:calls
      y = f (A, B, C, D, u, t, x0, method);
    endfor
  else
    for k = 1:calls
      y = f (A, B, C, D, u, t, x0, method, sizes);
    endfor
  endif
endfunction

## A case's plug-in loops all run before its empty plug-in's: in turn, the
## empty plug-in's freed outputs would leave the plug-in a heap that a loop
## of its own calls never meets.
function cpu = fastest (run)
  cpu = cpu_per_call (run, 0.2, 5);
endfunction
