## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% ODESIM  Simulate a state-space system by one RK4 step per sample, zoh or foh.
%
%   y = odesim (A, B, C, D, u, t, x0)
%   y = odesim (A, B, C, D, u, t, x0, method)
%   [y, x] = odesim (...)
%
% Simulates x' = A x + B u, y = C x + D u from x(t(1)) = x0 over the
% sample times t and returns the output at every sample time, and with a
% second output the state at every sample time. Each sampling interval
% [t(k), t(k+1)] is crossed by exactly one classical fourth-order
% Runge-Kutta step.
%
%   A       n x n state matrix (n may be 0)
%   B       n x m input matrix
%   C       p x n output matrix
%   D       p x m feedthrough matrix
%   u       L x m input samples, row k the input at t(k)
%   t       L x 1 sample times, a column (need not increase: a repeated
%           time is a zero step, a decreasing one steps backwards, and
%           warns: odesim:timeOrder)
%   x0      1 x n initial state, a row
%   method  optional scalar choosing how the input varies between samples;
%           its value is truncated toward zero:
%             0 (any value with |method| < 1, and the default): zero-order
%               hold (zoh), the input held at u(k,:) across [t(k), t(k+1)];
%             any other value, NaN included: first-order hold (foh), the
%               input going linearly from u(k,:) to u(k+1,:), the midpoint
%               stages seeing (u(k,:) + u(k+1,:)) / 2.
%           A value other than 0 or 1 warns (odesim:method).
%   Arguments after the eighth are ignored.
%
%   y       L x p, row k the output C x(t(k)) + D u(k,:) at t(k).
%   x       L x n, row k the state x(t(k)) (row 1 is x0): the very values
%           row k of y is formed from. Made only when two outputs are
%           requested; y is the same, to the bit, with one output or two.
%
% Ensembles (pages). Any of A, B, C, D, u and x0 may carry a third
% dimension K, one page per trajectory (a Monte Carlo study, a parameter
% sweep): y is then L x p x K and x L x n x K, and page k of each is, to the
% bit, the call with page k of every paged argument; two-dimensional
% arguments are shared by every page, and t and method always are. Every
% paged argument must have the same K (odesim:pages otherwise, naming both
% counts). One call runs the pages side by side in the processor's vector
% lanes and on every core; the environment variable LTISIM_THREADS sets
% how many threads (the results are the same for any count).
%   a = -reshape (1:4, 1, 1, 4);          % four decay rates, one per page
%   y = odesim (a, 1, 1, 0, ones (11, 1), (0:0.1:1)', 0);
%   squeeze (y(end, 1, :))'    % => 0.6321 0.4323 0.3167 0.2454
%
% Accuracy. One RK4 step per sample is fourth order: halving the sampling
% interval divides the error by about 16, against the exact zoh or foh
% solution (as the control package's lsim computes it). Sample finely
% enough for the fastest dynamics of A: dt times the spectral radius of A
% (its largest |eigenvalue|) well below 1. At 1 one step of a real mode is
% off by 2%; beyond 2.785 a step amplifies a mode it should damp, and the
% result grows without bound (odesim:stepSize below warns of both).
%
% All arguments are real double matrices. Results are bit-for-bit the same
% on every platform and instruction set: every sum adds its terms in a
% fixed order, without fused multiply-adds.
% Each call runs in IEEE's default floating-point mode, whatever mode
% another module left (flush-to-zero, another rounding direction), and
% gives that mode back.
%
% Errors. The first six are odesim's own messages, kept word for word and
% tested in this order, since callers compare them; each checks shapes
% only, and has an identifier to catch it by:
%   message, identifier              checks                 pass
%   "Too many output arguments."     outputs requested      y = odesim (...)
%     odesim:tooManyOutputs          (at most two)          or [y, x] = ...
%   "Too few input arguments."       the argument count     7: A, B, C, D, u,
%     odesim:tooFewInputs            (at least seven)       t, x0; 8: method
%   "Argument method must be scalar, equal to 0 for zoh interpolation,
%    different from 0 for foh interpolation ."
%     odesim:method                  method 1 x 1           0 (zoh), 1 (foh)
%   "Wrong state-space representation."
%     odesim:stateSpace              B, C, D against A      A n x n, B n x m,
%                                    and u: n = columns     C p x n, D p x m,
%                                    of A, m = columns of   u L x m, one row
%                                    u, p = rows of C       per sample (a row
%                                                           u makes m = L)
%   "Wrong initial conditions vector dimentions."
%     odesim:initialConditions       x0 1 x n               x0 a row of n
%   "Wrong sampling-time vector dimensions."
%     odesim:samplingTimes           t L x 1, L = rows      t a column, one
%                                    of u                   time per row of u
% Then messages of our own, naming the argument, what was expected and
% what was given:
% an argument that is not a real, dense double array (odesim:class: single,
% integer, logical, char, complex, sparse, cell, struct), pages where there
% can be none or an array of four or more dimensions (odesim:dimensions:
% refused, not read as a matrix), paged arguments of different K
% (odesim:pages), a dimension of 2^31
% or more, or a matrix of 2^32 elements or more (odesim:size: A, B, C, D,
% u, the output y, or the output x when it is requested). Outputs or
% working memory the host cannot provide end the call with odesim:memory,
% naming what and how many bytes. A bad call never touches memory outside
% its arguments.
%
% Warnings, for calls that run but probably not as meant (the results are
% those of the call as read); each at most once per call, and each can be
% turned off by its identifier, e.g. warning ("off", "odesim:stepSize"):
%   odesim:stepSize   the longest sampling interval times the spectral
%                     radius of A is above 1, where the accuracy above does
%                     not hold, or beyond 2.785, RK4's stability limit on
%                     the negative real axis. It names the interval, the
%                     page of A and the bound. The spectral radius is
%                     bounded from below by traces of powers of A,
%                     (|trace (A^k)| / n)^(1/k) less their rounding, for
%                     k = 1, 2, 4, .. 64, so the warning never fires for a
%                     step within the limit, however large the norm of A;
%                     it can miss one where the traces cancel (eigenvalues
%                     of equal magnitude spread around a circle). k = 1
%                     costs n operations, k = 2 n^2, each further k a
%                     squaring (n^3); each page takes the powers that cost
%                     at most 3% of its share of the call, the host's own
%                     time included: in Octave k = 2 always up to 8 states
%                     (from 60 samples at 16, 190 at 64), k = 64 from about
%                     1500 samples up to 4 states, 6000 at 16, 40000 at 64.
%                     (Calls from C++, with no host's time, check from
%                     about 45 samples.) k = 2 is left out beyond 4096
%                     states, the squarings beyond 300.
%   odesim:timeOrder  t decreases somewhere: the steps from there go
%                     backwards in time (the first such sample is named)
%   odesim:method     method is neither 0 nor 1: what it was read as
%   odesim:threads    worker threads could not start (a limit on the
%                     process, ulimit -u or -v): the ensemble ran on those
%                     that did, with the same results; once per session
%   odesim:environment  LTISIM_THREADS or LTISIM_SIMD set to a value that
%                     is not taken: named, with what is used instead; once
%                     per session
%
% Ctrl-C stops a long call within a tenth of a second (its work asks the
% host every few milliseconds) and returns to the prompt;
% the interrupted call leaves no output, and the next call gives exactly
% the results it would have given anyway. That holds in GNU Octave, and in
% MATLAB for a plug-in built with the CMake option
% LTISIM_MATLAB_INTERRUPT=ON. The MATLAB plug-ins built without it (the
% default) do not see Ctrl-C: a long call runs to its end, and MATLAB acts
% on the key once it has returned.
%
% Example (a single integrator driven by a ramp; foh integrates the ramp
% exactly, zoh lags by one sample's worth of input):
%   t = (0:0.5:2)';  u = t;
%   y_zoh = odesim (0, 1, 1, 0, u, t, 0)        % [0 0 0.25 0.75 1.5]'
%   y_foh = odesim (0, 1, 1, 0, u, t, 0, 1)     % [0 0.125 0.5 1.125 2]'
%   [y, x] = odesim (-1, 1, 2, 0, u, t, 1);     % y == 2 * x
%
% See also: lagsim, zohpair, ltisim, lsim, c2d

%!function kinds = nondouble_kinds ()
%!  ## Every kind of argument but a real, dense double array: column 1 turns a
%!  ## double value into one of that kind and the same size, column 2 is how
%!  ## the plug-in describes it in its messages.
%!  kinds = {@single, "a single array"; @int8, "an int8 array"; @uint8, "a uint8 array"
%!           @int16, "an int16 array"; @uint16, "a uint16 array"; @int32, "an int32 array"
%!           @uint32, "a uint32 array"; @int64, "an int64 array"; @uint64, "a uint64 array"
%!           @(v) v != 0, "a logical array"; @(v) char (v + 66), "a char array"
%!           @(v) v + 1i, "a complex double array"; @sparse, "a sparse double array"
%!           @(v) sparse (v + 1i), "a sparse complex double array"; @num2cell, "a cell array"
%!           @(v) repmat (struct ("v", 0), size (v)), "a struct array"};
%!endfunction

%!shared t, u, yzoh, yfoh
%! t = [0; 1; 2];  u = [0; 2; 4];
%! yzoh = [0; 0; 2];  yfoh = [0; 1; 4];

%!assert (odesim (0, 1, 1, 0, u, t, 0), yzoh)
%!assert (odesim (0, 1, 1, 0, u, t, 0, 0), yzoh)
%!assert (odesim (0, 1, 1, 0, u, t, 0, 1), yfoh)

## The value of method, truncated toward zero: 0 zoh, anything else foh;
## any value but 0 and 1 warns (odesim:method), saying what it was read as.
%!test
%! for m = [0, -0, 0.5, -0.9, 1, -1, 2.5, -3, Inf, NaN]
%!   lastwarn ("");
%!   printed = evalc ("y = odesim (0, 1, 1, 0, u, t, 0, m);");   # shown, here kept
%!   if (fix (m) == 0)
%!     assert (y, yzoh);
%!   else
%!     assert (y, yfoh);
%!   endif
%!   [msg, id] = lastwarn ();
%!   if (m == 0 || m == 1)
%!     assert (id, "");
%!   else
%!     assert ({m, id}, {m, "odesim:method"});
%!     assert (index (printed, msg) > 0);
%!   endif
%! endfor
%! assert (msg, "odesim: method = NaN is read as 1 (foh): its value truncated toward zero, 0 selects zoh and any other value foh; give 0 or 1");

## Steps too long for A warn (odesim:stepSize), as does a decreasing t
## (odesim:timeOrder), with the results of the call as read; valid calls
## do not: dt times the spectral radius of A below 1, however large the
## norm of A.
%!test
%! cases = {
%!   "odesim:stepSize",  {-100, 100, 1, 0, ones(11, 1), (0:0.1:1)', 0}
%!   "odesim:stepSize",  {[0 1; -100 0], [0; 1], [1 0], 0, ones(11, 1), (0:0.25:2.5)', [0 0]}
%!   "odesim:timeOrder", {-1, 1, 1, 0, ones(3, 1), [0; 0.2; 0.1], 0}
%!   "",                 {-100, 100, 1, 0, ones(101, 1), (0:0.005:0.5)', 0}
%!   "",                 {[0 1; -100 0], [0; 1], [1 0], 0, ones(51, 1), (0:0.05:2.5)', [0 0]}
%!   "",                 {[-1 1000; 0 -1], [0; 1], [1 0], 0, ones(11, 1), (0:0.5:5)', [0 0]}
%!   "",                 {diag([-1 -1000]), [1; 1], [1 1], 0, ones(2001, 1), (0:0.0005:1)', [0 0]}
%! };
%! for k = 1:rows (cases)
%!   [id, args] = cases(k, :){:};
%!   lastwarn ("");
%!   printed = evalc ("y = odesim (args{:});");   # shown, here kept
%!   [msg, got] = lastwarn ();
%!   assert ({k, got}, {k, id});
%!   if (! isempty (id))
%!     assert (index (printed, msg) > 0);
%!     warning ("off", id, "local");
%!     lastwarn ("");
%!     assert (odesim (args{:}), y);
%!     assert (lastwarn (), "");
%!     warning ("on", id);
%!   endif
%! endfor
%! assert (msg, "");

## Arguments after the eighth are ignored, whatever they are.
%!assert (odesim (0, 1, 1, 0, u, t, 0, 1, {"x"}), yfoh)
%!assert (odesim (0, 1, 1, 0, u, t, 0, 0, "foh", int8 (3)), yzoh)

## With no output requested, y still lands in ans.
%!test
%! odesim (0, 1, 1, 0, u, t, 0, 1);
%! assert (ans, yfoh);

## A step of the reference below, element by element, must give the very
## same bits for a random system with three states, two inputs, two outputs.
%!function y = reference (A, B, C, D, u, t, x0, foh)
%!  n = columns (A);  m = columns (u);  p = rows (C);  L = rows (u);
%!  y = zeros (L, p);  x = x0(:);
%!  for i = 1:L-1
%!    dt = t(i+1) - t(i);
%!    a = u(i,:)';
%!    if (foh) b = u(i+1,:)'; mid = (a + b) / 2; else b = a; mid = a; endif
%!    Ax = matvec (A, x);
%!    k1 = (matvec (B, a) + Ax) * dt;
%!    k2 = ((matvec (A, k1) / 2 + Ax) + matvec (B, mid)) * dt;
%!    k3 = ((matvec (A, k2) / 2 + Ax) + matvec (B, mid)) * dt;
%!    k4 = ((matvec (A, k3) + Ax) + matvec (B, b)) * dt;
%!    y(i,:) = (matvec (D, a) + matvec (C, x))';
%!    x = x + (((k1 + 2 * k2) + 2 * k3) + k4) / 6;
%!  endfor
%!  if (L >= 1)
%!    y(L,:) = (matvec (D, u(L,:)') + matvec (C, x))';
%!  endif
%!endfunction
%!function s = matvec (M, v)
%!  ## One separately rounded product and sum at a time, from +0.
%!  s = zeros (rows (M), 1);
%!  for r = 1:rows (M)
%!    acc = 0;
%!    for l = 1:columns (M)
%!      acc = acc + M(r,l) * v(l);
%!    endfor
%!    s(r) = acc;
%!  endfor
%!endfunction

%!test
%! rand ("seed", 3);
%! A = rand (3) - 0.5;  B = rand (3, 2) - 0.5;  C = rand (2, 3) - 0.5;
%! D = rand (2) - 0.5;  tt = cumsum ([0.1; rand(7, 1)]);  uu = rand (8, 2) - 0.5;
%! x0 = rand (1, 3) - 0.5;
%! for foh = [0, 1]
%!   assert (odesim (A, B, C, D, uu, tt, x0, foh),
%!           reference (A, B, C, D, uu, tt, x0, foh));
%! endfor

## Empty shapes: no states (each row is D u(k,:)), no samples.
%!assert (odesim ([], zeros(0, 1), zeros(2, 0), [2; -1], [1; 3], [0; 1], zeros(1, 0)),
%!        [2, -1; 6, -3])
%!test
%! y = odesim (0, 1, [1; 2], [0; 0], zeros (0, 1), zeros (0, 1), 0);
%! assert (size (y), [0, 2]);
%!assert (odesim (0, 1, 1, 2, 5, 9, 1), 11)

## The states: with C = eye (n) and D = 0, each element of y is
## ((+0 + 0 u1) + ...) + ((+0 + 0 x1) + ... + 1 xj + ... + 0 xn), which is xj
## itself when xj is not zero; so x must equal y to the bit, and its first
## row is x0. Three states (registers) and ten (memory), zoh and foh; y is
## the same with one output or two.
%!test
%! rand ("seed", 5);
%! for n = [3, 10]
%!   A = (rand (n) - 0.5) / n;  B = rand (n, 2) - 0.5;  x0 = rand (1, n) + 0.5;
%!   tt = cumsum ([0.1; rand(6, 1)]);  uu = rand (7, 2) - 0.5;
%!   for foh = [0, 1]
%!     [y, x] = odesim (A, B, eye (n), zeros (n, 2), uu, tt, x0, foh);
%!     assert (size (x), [7, n]);
%!     assert (all (x(:) != 0));
%!     assert (typecast (x(:), "uint64"), typecast (y(:), "uint64"));
%!     assert (typecast (x(1,:), "uint64"), typecast (x0, "uint64"));
%!     C = rand (2, n) - 0.5;  D = rand (2) - 0.5;
%!     [y2, x2] = odesim (A, B, C, D, uu, tt, x0, foh);
%!     assert (typecast (x2(:), "uint64"), typecast (x(:), "uint64"));
%!     assert (typecast (y2(:), "uint64"),
%!             typecast (odesim (A, B, C, D, uu, tt, x0, foh)(:), "uint64"));
%!   endfor
%! endfor

## The states' shapes: L x n, with no samples or no states too.
%!test
%! [y, x] = odesim (0, 1, [1; 2], [0; 0], zeros (0, 1), zeros (0, 1), 0);
%! assert (size (y), [0, 2]);
%! assert (size (x), [0, 1]);
%! [y, x] = odesim ([], zeros (0, 1), zeros (2, 0), [2; -1], [1; 3], [0; 1], zeros (1, 0));
%! assert (y, [2, -1; 6, -3]);
%! assert (size (x), [2, 0]);

## The six messages, word for word, first failure only.
%!error <^odesim: Too many output arguments\.$> [a, b, c] = odesim (0, 1, 1, 0, u, t, 0)
%!error <^odesim: Too many output arguments\.$> [a, b, c] = odesim (0, 1)
%!error <^odesim: Too few input arguments\.$> odesim ()
%!error <^odesim: Too few input arguments\.$> odesim (0, 1, 1, 0, u, t)
%!error <^odesim: Argument method must be scalar, equal to 0 for zoh interpolation, different from 0 for foh interpolation \.$> odesim (0, 1, 1, 0, u, t, 0, [])
%!error <^odesim: Argument method must be scalar, equal to 0 for zoh interpolation, different from 0 for foh interpolation \.$> odesim (0, 1, 1, 0, u, t, 0, [0, 1])
## ... even when every other argument is malformed too.
%!error <^odesim: Argument method must be scalar, equal to 0 for zoh interpolation, different from 0 for foh interpolation \.$> odesim (ones (3, 2), 1, 1, 0, u, t', [1; 2], [])
%!error <^odesim: Argument method must be scalar, equal to 0 for zoh interpolation, different from 0 for foh interpolation \.$> odesim (0, 1, 1, 0, u, t', 0, [0, 1])
%!error <^odesim: Wrong state-space representation\.$> odesim (ones (2, 3), 1, 1, 0, u, t, 0)
%!error <^odesim: Wrong state-space representation\.$> odesim (0, [1, 1], 1, 0, u, t, 0)
%!error <^odesim: Wrong state-space representation\.$> odesim (0, 1, [1, 1], 0, u, t, 0)
## D with the right rows but the wrong columns.
%!error <^odesim: Wrong state-space representation\.$> odesim (0, 1, 1, [0, 0], u, t, 0)
%!error <^odesim: Wrong state-space representation\.$> odesim (0, 1, 1, 0, [u, u], t, 0, 0)
%!error <^odesim: Wrong state-space representation\.$> odesim (0, 1, 1, [0, 0], u, t', [0; 0])
%!error <^odesim: Wrong initial conditions vector dimentions\.$> odesim (eye (2), [1; 1], [1, 1], 0, u, t, [0; 0])
%!error <^odesim: Wrong initial conditions vector dimentions\.$> odesim (0, 1, 1, 0, u, t, [0, 0])
%!error <^odesim: Wrong initial conditions vector dimentions\.$> odesim (0, 1, 1, 0, u, t', [0, 0])
%!error <^odesim: Wrong sampling-time vector dimensions\.$> odesim (0, 1, 1, 0, u, t', 0)
%!error <^odesim: Wrong sampling-time vector dimensions\.$> odesim (0, 1, 1, 0, u, [0; 1], 0)

## Malformed calls fail with a message of their own, and the session goes on.
%!test
%! good = {0, 1, 1, 0, u, t, 0, 1};
%! bad = {
%!   1, single(0),      'argument 1 \(A\) must be a real double array; a single array was given'
%!   2, int32(1),       'argument 2 \(B\) must be a real double array; an int32 array was given'
%!   3, true,           'argument 3 \(C\) must be a real double array; a logical array was given'
%!   4, 'a',            'argument 4 \(D\) must be a real double array; a char array was given'
%!   5, u + 1i,         'argument 5 \(u\) must be a real double array; a complex double array'
%!   5, sparse(u),      'argument 5 \(u\) must be a real double array; a sparse double array'
%!   6, {0; 1; 2},      'argument 6 \(t\) must be a real double array; a cell array was given'
%!   6, uint8(t),       'argument 6 \(t\) must be a real double array; a uint8 array was given'
%!   7, struct('a', 0), 'argument 7 \(x0\) must be a real double array; a struct array'
%!   8, true,           'argument 8 \(method\) must be a real double array; a logical array'
%!   8, int8(1),        'argument 8 \(method\) must be a real double array; an int8 array'
%!   8, 'f',            'argument 8 \(method\) must be a real double array; a char array'
%!   8, {1},            'argument 8 \(method\) must be a real double array; a cell array'
%!   8, 1i,             'argument 8 \(method\) must be a real double array; a complex double'
%!   8, sparse(1),      'argument 8 \(method\) must be a real double array; a sparse double'
%!   8, @sin,           'argument 8 \(method\) must be a real double array'
%! };
%! for k = 1:rows (bad)
%!   args = good;
%!   args{bad{k,1}} = bad{k,2};
%!   try
%!     odesim (args{:});
%!     error ("case %d: no error", k);
%!   catch err
%!     assert (! isempty (regexp (err.message, ['^odesim: ', bad{k,3}], "once")),
%!             sprintf ("case %d: %s", k, err.message));
%!   end_try_catch
%! endfor
%! assert (odesim (good{:}), yfoh);

## The fixed messages come first: a wrong class does not hide them.
%!error <^odesim: Wrong state-space representation\.$> odesim (0, [1, 1], 1, 0, u, t, 0, int8 (1))
%!error <^odesim: Argument method must be scalar> odesim (0, 1, 1, 0, u, t, 0, {1, 2})

## Counts the kernel's 32-bit offsets cannot reach, with no data to hold.
%!error <argument 2 \(B\) is too large: 0 x 3000000000 given> odesim ([], zeros (0, 3e9), [], zeros (0, 3e9), zeros (0, 3e9), zeros (0, 1), zeros (1, 0))
%!error <the output y would be too large: 65536 x 65536> odesim ([], [], zeros (65536, 0), zeros (65536, 0), zeros (65536, 0), zeros (65536, 1), zeros (1, 0))
%!error <the output x would be too large: 4194304 x 1024 \(rows of u by columns of A\) = 4294967296 elements> [y, x] = odesim (zeros (1024), zeros (1024, 0), zeros (0, 1024), [], zeros (4194304, 0), zeros (4194304, 1), zeros (1, 1024))

## Every argument position with every class but real double, each of the
## argument's own size so that the fixed shape tests pass: a clear error
## naming the argument and the class given; the session goes on.
%!test
%! kinds = nondouble_kinds ();
%! good = {0, 1, 1, 0, u, t, 0, 1};
%! names = {"A", "B", "C", "D", "u", "t", "x0", "method"};
%! for k = 1:numel (good)
%!   for c = 1:rows (kinds)
%!     args = good;
%!     args{k} = kinds{c, 1}(good{k});
%!     expected = sprintf ("odesim: argument %d (%s) must be a real double array; %s was given",
%!                         k, names{k}, kinds{c, 2});
%!     try
%!       odesim (args{:});
%!       error ("no error for %s", expected);
%!     catch err
%!       assert (err.message, expected);
%!     end_try_catch
%!   endfor
%! endfor
%! assert (odesim (good{:}), yfoh);

## Every error carries an identifier that a caller can catch it by (the six
## fixed messages keep their words); pages are refused where there can be
## none, and when their counts differ.
%!test
%! u = [1; 2]; t = [0; 1];
%! cases = {
%!   "odesim:tooFewInputs",       @() odesim (0, 1, 1, 0, u, t)
%!   "odesim:method",             @() odesim (0, 1, 1, 0, u, t, 0, [0, 1])
%!   "odesim:stateSpace",         @() odesim (ones (2, 3), 1, 1, 0, u, t, 0)
%!   "odesim:initialConditions",  @() odesim (0, 1, 1, 0, u, t, [0, 0])
%!   "odesim:samplingTimes",      @() odesim (0, 1, 1, 0, u, t', 0)
%!   "odesim:class",              @() odesim (0, 1, 1, 0, single (u), t, 0)
%!   "odesim:dimensions",         @() odesim (0, 1, 1, 0, u, cat (3, t, t), 0)
%!   "odesim:dimensions",         @() odesim (0, 1, 1, 0, u, t, 0, cat (3, 0, 1))
%!   "odesim:pages",              @() odesim (0, 1, 1, 0, cat (3, u, u), t, zeros (1, 1, 3))
%! };
%! for k = 1:rows (cases)
%!   try
%!     cases{k, 2} ();
%!     error ("no error for %s", cases{k, 1});
%!   catch err
%!     assert (err.identifier, cases{k, 1});
%!   end_try_catch
%! endfor
%! try
%!   [a, b, c] = odesim (0, 1, 1, 0, u, t, 0);
%! catch err
%!   assert (err.identifier, "odesim:tooManyOutputs");
%! end_try_catch
%! ## The fixed checks see a page's two dimensions.
%! try
%!   odesim (0, 1, 1, 0, reshape ([1 2 3 4], 1, 2, 2), t, 0);
%! catch err
%!   assert (err.message, "odesim: Wrong state-space representation.");
%! end_try_catch
%! try
%!   odesim (zeros (1, 1, 2), 1, 1, 0, cat (3, u, u, u), t, 0);
%! catch err
%!   assert (err.message, "odesim: argument 1 (A) has 2 pages and argument 5 (u) has 3: every paged argument must have the same number of pages K");
%! end_try_catch

## Ensembles: page k of y and x is the call of page k to the bit, shared
## operands alike for every page, whatever the number of threads; no pages
## give empty outputs.
%!test
%! randn ("state", 7);
%! n = 3; m = 2; p = 2; L = 40; K = 11;
%! A = randn (n, n, K) / 2 - 2 * repmat (eye (n), [1 1 K]); B = randn (n, m, K);
%! C = randn (p, n); D = randn (p, m, K); u = randn (L, m, K);
%! t = cumsum ([0; 0.02 + rand(L - 1, 1) / 10]); x0 = randn (1, n, K);
%! for method = [0 1]
%!   [y, x] = odesim (A, B, C, D, u, t, x0, method);
%!   assert (size (y), [L p K]); assert (size (x), [L n K]);
%!   for k = 1:K
%!     [yk, xk] = odesim (A(:,:,k), B(:,:,k), C, D(:,:,k), u(:,:,k), t, x0(:,:,k), method);
%!     assert (isequal (y(:,:,k), yk) && isequal (x(:,:,k), xk));
%!   endfor
%!   ## only u paged: the other operands shared
%!   y = odesim (A(:,:,1), B(:,:,1), C, D(:,:,1), u, t, x0(:,:,1), method);
%!   assert (isequal (y(:,:,K), odesim (A(:,:,1), B(:,:,1), C, D(:,:,1), u(:,:,K), t, x0(:,:,1), method)));
%! endfor
%! assert (size (odesim (A(:,:,1:0), B(:,:,1), C, D(:,:,1), u(:,:,1), t, x0(:,:,1))), [L p 0]);


## zoh and foh on a coarse grid beside a fine zoh run, for a damped
## oscillator driven by a sine.
%!demo
%! A = [0 1; -1 -0.4]; B = [0; 1]; C = [1 0]; D = 0;
%! t = (0:0.5:10)'; u = sin (t);
%! y_zoh = odesim (A, B, C, D, u, t, [0 0]);
%! y_foh = odesim (A, B, C, D, u, t, [0 0], 1);
%! tf = (0:0.01:10)'; y_fine = odesim (A, B, C, D, sin (tf), tf, [0 0], 1);
%! disp ([t(1:4:end), y_zoh(1:4:end), y_foh(1:4:end)])
%! if (have_window_system ())
%!   plot (tf, y_fine, t, y_zoh, "o", t, y_foh, "s");
%!   legend ("fine grid", "zoh, dt = 0.5", "foh, dt = 0.5"); xlabel ("t");
%!   title ("odesim: zero- and first-order hold");
%! endif

## Fourth order: halving the sampling interval divides the error by ~16.
%!demo
%! A = -1; B = 1; C = 1; D = 0; e = [];
%! for dt = [0.4 0.2 0.1 0.05]
%!   t = (0:dt:4)'; y = odesim (A, B, C, D, ones (size (t)), t, 0);
%!   e(end+1) = max (abs (y - (1 - exp (-t))));
%! endfor
%! disp ([0.4 0.2 0.1 0.05; e; [NaN, log2(e(1:end-1) ./ e(2:end))]]')
