## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% ZOHPAIR  Exact zero-order-hold pair (Ad, Bd) of (A, B) for one step h.
%
%   [Ad, Bd] = zohpair (A, B, h)
%
% The matrices of the exact solution of x' = A x + B u over one step of
% length h while the input u is held constant:
%   x(t + h) = Ad x(t) + Bd u(t)
%   Ad = expm (A h)
%   Bd = the integral of expm (A s) B for s from 0 to h
% Both are the top rows of one exponential of the augmented matrix, so A
% need not be invertible (integrators are fine):
%   E  = expm ([A, B; zeros(m, n+m)] * h);
%   Ad = E(1:n, 1:n);  Bd = E(1:n, n+1:end);
%
%   A    real n x n matrix (n may be 0)
%   B    real matrix with n rows, one column per input; a single input may
%        also be a row of n values when n > 1, as lagsim takes it (with
%        n = 1 a row of m values is m inputs)
%   h    positive finite scalar
%
%   Ad   n x n
%   Bd   the shape of B
%
% zohpair computes that exponential itself, in compiled code, by scaling
% and squaring with a Pade approximant in a fixed order of operations: the
% degree and the number of squarings follow from the 1-norm of A h by fixed
% rules, and every sum is taken in one fixed order without fused
% multiply-adds. So the pair is the same to the last bit on every machine,
% operating system and Octave version, and with it every result of lagsim.
% Its relative error is a few units in the last place (at most about a
% dozen) while the 1-norm of A h stays below 5, and grows with the
% squarings beyond. With A = 0 the pair is exactly (I, B h); Ad does not
% depend on B.
%
% The pair is what lagsim takes for its base step: with h dividing the
% sampling intervals (and the delay), lagsim's result is the exact
% zero-order-hold response. lagstep finds such an h for a grid and gives
% its pair.
%
% Errors, each with an identifier: zohpair:arguments, zohpair:class (not
% real numbers), zohpair:size (a shape), zohpair:value (not finite, or h
% not positive).
%
% Example (a first-order lag with time constant 2 and a base step of 1/32,
% for lagsim):
%   A = -0.5;  B = 0.5;  h = 0.03125;
%   [Ad, Bd] = zohpair (A, B, h)
%   % => Ad = 0.984496437005408,  Bd = 0.015503562994592
%   t = 0:0.125:10;  u = ones (size (t));
%   x = lagsim (A, B, Ad, Bd, h, u, t, 1.5, 0);
%
% See also: lagstep, lagsim, odesim, ltisim, expm, c2d

function [Ad, Bd] = zohpair (A, B, h)

  if (nargin != 3)
    error ("zohpair:arguments",
           "Invalid call to zohpair: expected 3 arguments (A, B, h), but %d were given",
           nargin);
  endif

  row = check_system ("zohpair", A, B);
  if (! (isnumeric (h) && isreal (h)))
    error ("zohpair:class", "zohpair: H must be a positive finite real scalar, but it is %s",
           describe (h));
  elseif (! isscalar (h))
    error ("zohpair:size", "zohpair: H must be a positive finite real scalar, but it is %s",
           describe (h));
  endif
  if (! (isfinite (h) && h > 0))
    error ("zohpair:value", "zohpair: H must be a positive finite scalar, but it is %s",
           shortest (full (h)));
  endif

  if (row)
    B = B.';
  endif
  [Ad, Bd] = __zohpair__ (full (double (A)), full (double (B)), double (h));
  if (row)
    Bd = Bd.';
  endif

endfunction


## n = 1: the closed form e^(a h) and (e^(a h) - 1) / a * b to a relative
## 1e-14, and the integrator a = 0, whose pair is 1 and b h.
%!test
%! cases = [ -0.7,   2.0,  0.3
%!           -50,   -1.5,  0.01
%!            0.4,   3.0,  2.5
%!           -2,     1.0,  1e-9 ];
%! for k = 1:rows (cases)
%!   [a, b, h] = num2cell (cases(k, :)){:};
%!   [Ad, Bd] = zohpair (a, b, h);
%!   assert (Ad, exp (a*h), -1e-14);
%!   assert (Bd, expm1 (a*h) / a * b, -1e-14);
%! endfor
%! [Ad, Bd] = zohpair (0, 3, 0.25);
%! assert ([Ad, Bd], [1, 0.75], eps);

## Several states and inputs against the Taylor series
## Ad = sum (A h)^k / k!,  Bd = sum A^k h^(k+1) / (k+1)! B,
## summed until the terms vanish (||A h|| is about 1 here).
%!test
%! A = [-1.2  0.8  0.0
%!       0.3 -2.0  1.1
%!      -0.5  0.0 -0.4];
%! B = [1 0; 0.5 -1; 0 2];
%! h = 0.4;
%! Ad = eye (3);  Bd = h * B;
%! term = eye (3);  bterm = h * B;
%! for k = 1:40
%!   term = term * (A*h) / k;
%!   bterm = A * bterm * h / (k + 1);
%!   Ad += term;  Bd += bterm;
%! endfor
%! [Ad2, Bd2] = zohpair (A, B, h);
%! assert (size (Bd2), [3 2]);
%! assert (Ad2, Ad, 1e-14);
%! assert (Bd2, Bd, 1e-14);

## Agreement with expm of the augmented matrix on well-scaled systems
## (||A h||_1 up to 2, one to five states, one or two inputs): within a
## relative 1e-14 in the 1-norm. Beyond that scale the two drift apart by
## expm's error rather than this one's.
%!test
%! randn ("state", 42);  rand ("state", 42);
%! for k = 1:100
%!   n = 1 + mod (k, 5);  m = 1 + mod (k, 2);
%!   A = randn (n);  B = randn (n, m);
%!   h = 2 * rand () / norm (A, 1);
%!   [Ad, Bd] = zohpair (A, B, h);
%!   E = expm ([A, B; zeros(m, n+m)] * h);
%!   assert (norm (Ad - E(1:n,1:n), 1) <= 1e-14 * norm (E(1:n,1:n), 1));
%!   assert (norm (Bd - E(1:n,n+1:end), 1) <= 1e-14 * norm (E(1:n,n+1:end), 1));
%! endfor

## Two steps of h are one step of 2h: Ad(2h) = Ad^2, Bd(2h) = Ad Bd + Bd.
## A lightly damped oscillator, one input.
%!test
%! A = [0 1; -25 -0.5];  B = [0; 25];  h = 0.07;
%! [Ad, Bd] = zohpair (A, B, h);
%! [Ad2, Bd2] = zohpair (A, B, 2*h);
%! assert (Ad2, Ad * Ad, 1e-13);
%! assert (Bd2, Ad * Bd + Bd, 1e-13);

## The same pair as the control package's zoh discretisation, when loaded.
%!test
%! if (! exist ("c2d", "file") || ! exist ("ss", "file"))
%!   return;   # control package not loaded
%! endif
%! A = [0 1; -4 -0.8];  B = [0 1; 1 0.5];  h = 0.25;
%! sysd = c2d (ss (A, B, eye (2), zeros (2)), h, "zoh");
%! [Ad, Bd] = zohpair (A, B, h);
%! assert (Ad, sysd.a, 1e-13);
%! assert (Bd, sysd.b, 1e-13);

## The same bits everywhere: the help's first-order lag and a two-state,
## two-input system (||A h||_1 = 2.5, the degree-13 approximant) give the
## pairs of the golden results (tests/golden/golden.txt, written as their
## IEEE bit patterns). Integrators have exact pairs: A = 0 gives (I, B h),
## the double integrator ([1 h; 0 1], [h^2/2; h]).
%!test
%! bits = @(x) reshape (cellstr (num2hex (x(:))), 1, []);
%! [Ad, Bd] = zohpair (-0.5, 0.5, 0.03125);
%! assert (bits ([Ad, Bd]), {"3fef80feabfeefa5", "3f8fc055004416db"});
%! [Ad, Bd] = zohpair ([-1 0.5; 1.5 -0.25], [1 0; -2 0.75], 1);
%! assert (bits ([Ad, Bd]), {"3fe1eb48b3d92d70", "3fedae04f257bfdc", "3fd3c958a18fd53d", ...
%!                          "3ff06125968286af", "3fd674cd42e4a273", "bff6a3a94c445694", ...
%!                          "3fc11de4003b0807", "3fe765f4794963f1"});
%! B = [0.1 -3.7; 1e-3 2/3];
%! for h = [2^-10, 0.375, 8, 1e3]
%!   [Ad, Bd] = zohpair (zeros (2), B, h);
%!   assert ({Ad, Bd}, {eye(2), B * h});
%!   [Ad, Bd] = zohpair ([0 1; 0 0], [0; 1], h);
%!   assert ({Ad, Bd}, {[1 h; 0 1], [h^2/2; h]});
%! endfor

## No states: empty pair of the right shape.
%!test
%! [Ad, Bd] = zohpair (zeros (0, 0), zeros (0, 2), 0.1);
%! assert (size (Ad), [0 0]);
%! assert (size (Bd), [0 2]);

## A single input as a row, for n > 1: the same pair, Bd a row. For n = 1 a
## row is one input per column.
%!test
%! A = [0 1; -4 -1];
%! [Ad, Bd] = zohpair (A, [0; 2], 0.3);
%! [Ad2, Bd2] = zohpair (A, [0 2], 0.3);
%! assert ({Ad2, Bd2}, {Ad, Bd.'});
%! [Ad, Bd] = zohpair (-1, [1 2], 0.5);
%! assert (size (Bd), [1 2]);
%! assert (Bd, -expm1 (-0.5) * [1 2], -1e-14);

## The refusals: each call's error identifier and message.
%!test
%! calls = {
%!   @() zohpair (1, 1), "zohpair:arguments", ...
%!   "Invalid call to zohpair: expected 3 arguments (A, B, h), but 2 were given"
%!   @() zohpair (ones (2, 3), ones (2, 1), 0.1), "zohpair:size", ...
%!   "zohpair: A must be a real square matrix, but it is a 2x3 double"
%!   @() zohpair (1i, 1, 0.1), "zohpair:class", ...
%!   "zohpair: A must be a real square matrix, but it is a 1x1 complex double"
%!   @() zohpair ({1}, 1, 0.1), "zohpair:class", ...
%!   "zohpair: A must be a real square matrix, but it is a 1x1 cell array"
%!   @() zohpair (eye (2), [1 1 1], 0.1), "zohpair:size", ...
%!   "zohpair: B must be a real matrix with as many rows as A (2), or a row of 2 values, but it is a 1x3 double"
%!   @() zohpair (eye (2), ones (3, 2), 0.1), "zohpair:size", ...
%!   "zohpair: B must be a real matrix with as many rows as A (2), or a row of 2 values, but it is a 3x2 double"
%!   @() zohpair (1, "a", 0.1), "zohpair:class", ...
%!   "zohpair: B must be a real matrix with as many rows as A (1), but it is a 1x1 char"
%!   @() zohpair (1, ones (2, 1), 0.1), "zohpair:size", ...
%!   "zohpair: B must be a real matrix with as many rows as A (1), but it is a 2x1 double"
%!   @() zohpair ([1 0; NaN 1], [1; 1], 0.1), "zohpair:value", ...
%!   "zohpair: A must be finite, but it holds NaN at (2,1)"
%!   @() zohpair (1, -Inf, 0.1), "zohpair:value", ...
%!   "zohpair: B must be finite, but it holds -Inf at (1,1)"
%!   @() zohpair (1, 1, [0.1 0.2]), "zohpair:size", ...
%!   "zohpair: H must be a positive finite real scalar, but it is a 1x2 double"
%!   @() zohpair (1, 1, []), "zohpair:size", ...
%!   "zohpair: H must be a positive finite real scalar, but it is a 0x0 double"
%!   @() zohpair (1, 1, {0.1}), "zohpair:class", ...
%!   "zohpair: H must be a positive finite real scalar, but it is a 1x1 cell array"
%!   @() zohpair (1, 1, 0), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is 0"
%!   @() zohpair (1, 1, -0.5), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is -0.5"
%!   @() zohpair (1, 1, 1e-6 - 1), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is -0.999999"
%!   @() zohpair (1, 1, -1e-6), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is -1e-06"
%!   @() zohpair (1, 1, Inf), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is Inf"
%!   @() zohpair (1, 1, NaN), "zohpair:value", ...
%!   "zohpair: H must be a positive finite scalar, but it is NaN"};
%! for k = 1:rows (calls)
%!   err = [];
%!   try
%!     calls{k, 1} ();
%!   catch err
%!   end_try_catch
%!   assert (! isempty (err), "refusal %d: no error", k);
%!   assert ({k, err.identifier, err.message}, {k, calls{k, 2:3}});
%! endfor
