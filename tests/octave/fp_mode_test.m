## Copyright (C) 2027, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The plug-ins in a session whose floating-point mode another plug-in
## changed (fp_mode, tests/octave/fp_mode_plugin.cpp): flush-to-zero with
## denormals-are-zero (what a library built with fast-math sets), the other
## rounding directions and an unmasked invalid-operation trap give the bits
## of the session's own mode, and the mode that was set is there again once
## each call returns or fails. ctest octave_fp_mode runs it; x86-64 only.

## Calls whose values pass through the subnormals (a decay from 1e-300), a
## NaN input, ensembles on the workers: their arguments, built in the
## session's own mode.
%!function c = calls ()
%!  c = {};
%!  u = [1e-300; zeros(200, 1)];  t = (0:200)' * 0.5;
%!  c{end+1} = {@odesim, -1, 1, 1, 0, u, t, 1e-300};
%!  c{end+1} = {@odesim, -1, 1, 1, 0, u, t, 1e-300, 1};
%!  a = -reshape (linspace (0.5, 2, 64), 1, 1, 64);  h = 1/8;
%!  c{end+1} = {@odesim, a, 1, 1, 0, u, t, 1e-300};
%!  c{end+1} = {@odesim, -1, 1, 1, 0, [NaN; u(2:end)], t, 0};
%!  [Ad, Bd] = zohpair (-1, 1, h);  ad = exp (a * h);  bd = (ad - 1) ./ a;
%!  tl = 0.3 * (0:200);
%!  c{end+1} = {@lagsim, -1, 1, Ad, Bd, h, u', tl, 0.45, 1e-300};
%!  c{end+1} = {@lagsim, a, 1, ad, bd, h, u', tl, 0.45, 1e-300};
%!  c{end+1} = {@lagsim, 0.5, 1, 0.25, 1e-300, u', 1e-300};
%!  c{end+1} = {@__zohpair__, [-1 0.5; 0 -2], [1; 1e-300], 0.3};
%!endfunction

%!test
%! if (! strncmp (computer (), "x86_64", 6))
%!   return;
%! endif
%! c = calls ();
%! clean = fp_mode ();
%! for i = 1:numel (c)
%!   ref{i} = num2hex (c{i}{1} (c{i}{2:end})(:));
%! endfor
%! ## MXCSR: flush-to-zero with denormals-are-zero, upward, downward,
%! ## toward zero, and the invalid-operation trap unmasked
%! for mode = [0x9fc0, 0x5f80, 0x3f80, 0x7f80, 0x1f00]
%!   for threads = {"1", "4"}
%!     setenv ("LTISIM_THREADS", threads{1});
%!     for i = 1:numel (c)
%!       f = c{i}{1};  args = c{i}(2:end);
%!       fp_mode (mode);  r = f (args{:});  after = fp_mode (clean);
%!       assert (bitand (after, 0xffc0), mode, sprintf ("mode %x, call %d: the mode", mode, i));
%!       assert (num2hex (r(:)), ref{i}, sprintf ("mode %x, call %d: the bits", mode, i));
%!     endfor
%!     ## a refusal leaves the mode set as well
%!     fp_mode (mode);  try, odesim (1, 1, 1, 1, ones (3, 1), (0:2)', []); catch, end_try_catch
%!     after = fp_mode (clean);
%!     assert (bitand (after, 0xffc0), mode);
%!   endfor
%! endfor
%! unsetenv ("LTISIM_THREADS");
