## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## Memory limits, in a session whose address space is capped at about 1 GB
## (ctest octave_memory runs it under `ulimit -v 1000000`): a call beyond
## lagsim's own limit is refused before it takes its memory, and one within
## the limit that the host cannot serve ends with lagsim's identifier.

## A field of /proc/self/status in kB.
%!function kb = vm (field)
%!  s = fileread ("/proc/self/status");
%!  kb = str2double (regexp (s, [field ":\\s*(\\d+)"], "tokens", "once"){1});
%!endfunction

## 41,297,762 samples with a delay: the plan alone would take 2^31 bytes.
## The refusal names the samples, and comes before the memory is taken (a
## block of 2 GB could not even be had in this session).
%!test
%! N = 41297762;
%! t = (0:N-1) * 0.125;  t(2) = t(2);   # a full matrix, not a range
%! u = ones (1, N);
%! before = vm ("VmSize");
%! try
%!   lagsim (-1, 1, 0.97, 0.03, 0.125 / 4, u, t, 0.3, 0);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "lagsim:memory");
%!   assert (err.message, ["lagsim: argument 7 (t) holds too many samples for one call: ", ...
%!                         "N = 41297762 samples with a delay need 2150629604 bytes of ", ...
%!                         "working memory, at most 2147483648; simulate the grid in shorter pieces"]);
%! end_try_catch
%! assert (vm ("VmPeak") - before < 100e3);

## 200 distinct whole-step counts of 1000 states: 1.6 GB of tables, within
## lagsim's limit but not this session's.
%!test
%! n = 1000;
%! try
%!   lagsim (zeros (n), ones (n, 1), zeros (n), ones (n, 1), 1, ones (1, 201), cumsum (0:200), 0, zeros (n, 1));
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "lagsim:memory");
%!   assert (err.message, "lagsim: the host could not provide 1601608000 bytes for the tables and working vectors");
%! end_try_catch
%! ## and the session goes on
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1), [1.5, 2.5, 3.5]);

## odesim's outputs when the host cannot provide them: y of 1000 x 200000
## doubles, 1.6 GB.
%!test
%! p = 200000;  L = 1000;
%! try
%!   odesim (-1, 1, ones (p, 1), zeros (p, 1), ones (L, 1), (0:L-1)', 0);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "odesim:memory");
%!   assert (err.message, "odesim: the host could not provide 1600000000 bytes for the output y");
%! end_try_catch
%! assert (odesim (-1, 1, 1, 0, [1; 1], [0; 1], 0), [0; 0.625]);
