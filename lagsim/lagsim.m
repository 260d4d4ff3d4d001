## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% LAGSIM  Simulate a linear plant whose input acts after a time delay (zoh).
%
%   [X, U] = lagsim (A, B, Ad, Bd, h, u, t, tau, x0)
%   X = lagsim (A1, B1, A2, B2, u, x0)
%
% Delayed-input form (nine arguments). Simulates the single-input plant
%   x'(s) = A x(s) + B u(s),   x(t(1)) = x0,
% on the input's own time axis s, with u held constant from each sample
% time to the next (a zero-order hold), and reports it with the delay:
%   X(:, k) = x(t(k) - tau)   for every sample with t(k) >= tau,
%   X(:, k) = 0               for the samples before the first such one.
% So x0 is the state at t(1) on the input's axis, and sample k shows the
% state the plant had reached tau earlier. With tau = 0 this is the plain
% response, X(:, 1) = x0. It is not the response from x0 at t(1) to an
% input that arrives tau later: there the plant would move from x0 at once.
% The zeros before the delay, and x0 reported tau after t(1):
%   t = 0:0.25:1.5;  [Ad, Bd] = zohpair (-1, 1, 0.25);
%   lagsim (-1, 1, Ad, Bd, 0.25, ones (size (t)), t, 0.5, 2)
%   % => 0  0  2  1.7788  1.6065  1.4724  1.3679
%
%   A    n x n continuous state matrix
%   B    n continuous input coefficients (row or column)
%   Ad   n x n transition matrix for one base step h: expm(A*h)
%   Bd   n input coefficients for one base step h: the integral of
%        expm(A*s)*B for s from 0 to h
%   h    base step, positive and finite; [h, Ad, Bd] = lagstep (A, B, t, tau)
%        chooses one for the grid, and [Ad, Bd] = zohpair (A, B, h) gives
%        the exact pair for any h
%   u    input samples, at least N values; u(k) is held from t(k) to t(k+1)
%   t    N sample times, finite and non-decreasing, a row or a column
%   tau  input delay, zero or positive
%   x0   n initial-state values
%
%   X    n x N, column k the state reported at t(k)
%   U    N x 1, U(k) the input value applied at t(k): u at t(k) - tau
%        (only computed when requested)
%
% How it steps. Each interval dt of the grid (the sample times; with a
% delay, the sample times merged with the shifted times t(k) - tau) is
% crossed by fix(dt/h) whole base steps, taken exactly with (Ad, Bd)
% through tables of Ad^k kept for the step counts that occur, then one
% explicit Euler step of (A, B) over the remainder dt - fix(dt/h)*h. A
% shifted time within 1e-6 of a sample time counts as that sample time.
% The grid must start at or before the first shifted time.
%
% Choosing h. When h divides every interval there is no remainder and X is
% the exact zero-order-hold solution, to rounding. In floating point the
% natural h often does not: with t = 0:0.1:10 some intervals come out as
% 0.09999999999999998, so h = 0.025 takes three whole steps and an Euler
% step of nearly a whole h there (an error of the order of h^2 |x''|).
% lagsim warns when that happens (lagsim:stepRounding), and when an
% interval ends in an Euler step over more than 1e-6 h for any other
% reason (lagsim:remainder: h does not divide a sampling interval, or the
% delay's shifted times split them into pieces it does not divide), and
%   [h, Ad, Bd] = lagstep (A, B, t, tau)
% returns a base step that divides every interval of the grid, delay
% included, with its exact pair. A larger h costs nothing in accuracy (the
% whole steps are exact for any h), only table entries. (Ad, Bd) must be
% the exact pair of (A, B) for h: lagsim compares it with zohpair's
% (lagsim:pairMismatch).
%
% Two-stage recurrence (six arguments, or any count but nine from six up;
% the first six are read). For k = 1..N, with z = x0 at the start:
%   z = A1*z + B1*u(k);  X(:,k) = z;  z = A2*z + B2*u(k);
%   A1, A2 n x n; B1, B2, x0 n values; u N samples. X is n x N, the only
% output.
%
% Ensembles (pages). Any per-trajectory argument may carry a third
% dimension K, one page per trajectory (a Monte Carlo study, a parameter
% sweep): A, B, Ad, Bd, u and x0 of the delayed form, with tau shared or
% one delay per page (1 x 1 x K), and all six of the recurrence; h and t
% are shared. X is then n x N x K and U N x 1 x K, and page k of each is,
% to the bit, the call with page k of every paged argument; two-dimensional
% arguments are shared by every page. Every paged argument must have the
% same K (lagsim:pages otherwise, naming both counts). Pages with the same
% delay share one plan of the grid; one call runs the pages on every core
% (the environment variable LTISIM_THREADS sets how many threads; the
% results are the same for any count).
%   a = -reshape (1:3, 1, 1, 3);  h = 0.25;  t = 0:0.25:1;   % three plants
%   Ad = exp (a * h);  Bd = (Ad - 1) ./ a;                    % their pairs
%   X = lagsim (a, 1, Ad, Bd, h, ones (size (t)), t, 0.25, 0);
%   squeeze (X(1, end, :))'    % => 0.5276 0.3884 0.2982
%
% Results are bit-for-bit the same on every platform and instruction set:
% every sum adds its terms in a fixed order, without fused multiply-adds.
% Each call runs in IEEE's default floating-point mode, whatever mode
% another module left (flush-to-zero, another rounding direction), and
% gives that mode back.
%
% Warnings, for calls that run but probably not as meant (the results are
% those of the call as read); each at most once per call, and each can be
% turned off by its identifier, e.g. warning ("off", "lagsim:nonScalar"):
%   lagsim:argumentCount  7, 8 or 10 or more arguments: read as the
%                         recurrence (the delayed form takes nine)
%   lagsim:nonScalar      h or tau with several values: only the first is
%                         used (one call, one step and one delay); several
%                         delays go one per page, reshape (tau, 1, 1, [])
%   lagsim:matrixSamples  t or u with several rows and columns: t's first
%                         column is read, u in column order
%   lagsim:stepRounding   an interval that dt/h puts a rounding short of a
%                         whole number of steps (see Choosing h)
%   lagsim:remainder      an interval of the grid lagsim runs on (with a
%                         delay, the merged one) ends in an Euler step over
%                         a remainder of more than 1e-6 h: the first is
%                         named, and the states from there on are only
%                         first-order accurate (see Choosing h)
%   lagsim:pairMismatch   (Ad, Bd) is not the exact pair of (A, B) for h:
%                         each differs from zohpair (A, B, h)'s by more
%                         than 1e-8 max (1, norm (A*h, 1)) relative to it
%                         (1-norm), as far as rounding can explain; the
%                         first page found off is named. It costs one
%                         zohpair (a paged A: one per page; 5 us at 16
%                         states, 0.2 ms at 64 on the project's machine),
%                         and runs only as far as that is at most 3% of
%                         the call, the host's own time included: in Octave
%                         always up to 3 states, from about 400 intervals
%                         (grid intervals times pages) at 4 states, 3000 at
%                         8, 10000 at 16, 50000 at 64, never beyond 300
%                         states; with a paged A, the first pages that fit
%                         in that share, the others unchecked.
%   lagsim:threads        worker threads could not start (a limit on the
%                         process, ulimit -u or -v): the ensemble ran on
%                         those that did, with the same results; said once
%                         per session
%   lagsim:environment    LTISIM_THREADS or LTISIM_SIMD set to a value that
%                         is not taken (no count from 1 to 256, no set of
%                         this build or one the processor lacks): named,
%                         with what is used instead; said once per session
%
% Errors, each with an identifier to catch it by:
%   "Time delay is too large" (lagsim:delayTooLarge; for a delay per page,
%     "page k of tau: Time delay is too large") when no sample time is
%     at or after tau: also when tau is NaN, and tested before the other
%     checks of values, so it is the message for a negative delay on a grid
%     of times all below it, or for times that run out (or turn NaN) before
%     reaching tau;
%   otherwise a message naming the argument, what was expected and what
%   was given: lagsim:class (not a real, dense double array),
%   lagsim:dimensions (pages where there can be none, or four or more
%   dimensions: refused, not read as a matrix), lagsim:pages (paged
%   arguments of different K), lagsim:size (a shape or count), lagsim:value (h not positive
%   and finite, t not finite and non-decreasing, a negative delay, a grid
%   that starts after the first shifted time), lagsim:steps (the limit on
%   whole steps, or, with a delay, a merged grid that steps back by h or
%   more: where sample times lie closer together than the merge tolerance
%   1e-6, the merged grid can step back by up to 1e-6, and each step back
%   must be shorter than h), lagsim:memory (the limit below, naming what to
%   reduce, or memory the host could not provide), lagsim:outputs (more
%   outputs than the form gives) and lagsim:arguments. Errors of the
%   recurrence form name that form, so that a call meant for nine arguments
%   shows how it was read. A bad call never touches memory outside its
%   arguments.
%
% Limits and memory: at most 46340 states; at most 2^24 whole base steps in
% one interval (a bound on time: the tables are built by stepping through
% the powers of Ad up to the longest interval); and at most 2 GiB of working
% memory besides the arguments and outputs, checked before it is taken.
% That memory is 16 bytes per sample time (52 with a delay; 3 MB more on a
% grid of over 2^18 intervals) and one table
% entry of (n^2 + n) doubles for each distinct whole-step count of the grid
% (a uniform grid has one to three, however long its intervals), two more
% while the tables are built.
%
% Ctrl-C stops a long call within a tenth of a second (its work asks the
% host every few milliseconds), in the checks, the planning of the grid or
% the simulation, and returns to the prompt; the interrupted
% call leaves no output, and the next call gives exactly the results it
% would have given anyway. That holds in GNU Octave, and in MATLAB for a
% plug-in built with the CMake option LTISIM_MATLAB_INTERRUPT=ON. The
% MATLAB plug-ins built without it (the default) do not see Ctrl-C: a long
% call runs to its end, and MATLAB acts on the key once it has returned.
%
% Example (first-order lag, unit step delayed by 1.5):
%   a = -1; b = 1; h = 0.5;
%   [Ad, Bd] = zohpair (a, b, h);
%   [X, U] = lagsim (a, b, Ad, Bd, h, ones (1, 5), 0:4, 1.5, 0)
%   % X = [0 0 0.3935 0.7769 0.9179], U = [0 0 1 1 1]'
%
% See also: lagstep, zohpair, odesim, ltisim, lsim, c2d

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

%!shared A, B, Ad, Bd, h, t, step
%! A = -1; B = 1; h = 0.5;
%! Ad = 0.6065306597126334;  # e^-0.5
%! Bd = 1 - Ad;
%! t = 0:4;
%! step = [0, 0.6321205588285577, 0.8646647167633873, 0.950212931632136, 0.9816843611112658];

%!test
%! [X, U] = lagsim (A, B, Ad, Bd, h, ones (1, 5), t, 0, 0);
%! assert (X, step);
%! assert (U, ones (5, 1));

%!test
%! [X, U] = lagsim (A, B, Ad, Bd, h, ones (1, 5), t, 1.5, 0);
%! assert (X, [0, 0, 0.3934693402873666, 0.7768698398515701, 0.9179150013761012]);
%! assert (U, [0; 0; 1; 1; 1]);
%! [~, U] = lagsim (A, B, Ad, Bd, h, [10 20 30 40 50], t, 1.5, 0);
%! assert (U, [0; 0; 10; 20; 30]);

## An initial state, no delay and a delay below the merge tolerance: sample 1
## precedes the delay, so it has no delayed state.
%!test
%! [X, U] = lagsim (A, B, Ad, Bd, h, [1 1 1], 0:2, 0, 2);
%! assert (X, [2, 1.3678794411714423, 1.1353352832366128]);
%! assert (U, [1; 1; 1]);
%! [X, U] = lagsim (A, B, Ad, Bd, h, [1 1 1], 0:2, 5e-7, 2);
%! assert (X, [0, 1.3678794411714423, 1.1353352832366128]);
%! assert (U, [0; 1; 1]);
%! assert (lagsim (A, B, Ad, Bd, h, [1 1 1], 0:2, -0, 2), lagsim (A, B, Ad, Bd, h, [1 1 1], 0:2, 0, 2));

## A delay of whole sample intervals shifts the undelayed response exactly.
%!test
%! A2 = [0 1; -2 -3]; B2 = [0; 1]; h2 = 0.25;
%! M = expm ([A2, B2; 0 0 0] * h2);
%! Ad2 = M(1:2, 1:2); Bd2 = M(1:2, 3);
%! u = sin (0:9); tt = (0:9) * 0.5; x0 = [1; -1];
%! [X0, U0] = lagsim (A2, B2, Ad2, Bd2, h2, u, tt, 0, x0);
%! [X1, U1] = lagsim (A2, B2, Ad2, Bd2, h2, u, tt, 1, x0);
%! assert (X1(:, 3:end), X0(:, 1:end-2));
%! assert (X1(:, 1:2), zeros (2, 2));
%! assert (U1, [0; 0; u(1:end-2)']);
%! ## two whole base steps per interval and no remainder: the exact
%! ## discrete solution
%! G2 = Ad2 * Bd2 + Bd2;
%! x1 = Ad2^2 * x0 + G2 * u(1);
%! assert (X0(:, 3), Ad2^2 * x1 + G2 * u(2), 1e-14);

## Row, column, matrix (first column) and scalar sample times.
%!test
%! warning ("off", "lagsim:matrixSamples", "local");
%! u = ones (1, 5);
%! [Xr, Ur] = lagsim (A, B, Ad, Bd, h, u, t, 1.5, 0);
%! [Xc, Uc] = lagsim (A, B, Ad, Bd, h, u', t', 1.5, 0);
%! [Xm, Um] = lagsim (A, B, Ad, Bd, h, u, [t', 9 * ones(5, 1)], 1.5, 0);
%! assert (Xc, Xr); assert (Uc, Ur); assert (Xm, Xr); assert (Um, Ur);
%! [X, U] = lagsim (A, B, Ad, Bd, h, 1, 3, 0, 2);
%! assert (X, 2); assert (U, 1);
%! [X, U] = lagsim (A, B, Ad, Bd, h, [], [], 0, 2);
%! assert (size (X), [1, 0]); assert (size (U), [0, 1]);

## The two-stage recurrence, with six arguments or any count but nine.
%!test
%! warning ("off", "lagsim:argumentCount", "local");
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, {}), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, 'x', 'y'), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, 7, 8, 9, 10), [1.5, 2.5, 3.5]);
%! assert (size (lagsim (0.5, 1, 2, 0, [], 1)), [1, 0]);

%!error <lagsim: Time delay is too large> lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, 4.5, 0)
%!error <lagsim: Time delay is too large> lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, NaN, 0)
%!error <at most two outputs \(X, U\) can be requested: 3 requested> [a, b, c] = lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, 0, 0)
%!error <six-argument form \(A1, B1, A2, B2, u, x0\): it gives one output, X: 2 requested> [X, U] = lagsim (0.5, 1, 2, 0, [1 1 1], 1)
%!error id=lagsim:outputs [X, U] = lagsim (0.5, 1, 2, 0, [1 1 1], 1)
%!error <expected 9 arguments .* or 6 .*: 3 given> lagsim (1, 2, 3)
%!error <expected 9 arguments .* or 6 .*: 0 given> lagsim ()

## Malformed calls: each raises its own clear error, and the session then
## still answers a valid call exactly.
%!test
%! good = {A, B, Ad, Bd, h, ones(1, 5), t, 1.5, 0};
%! bad = {
%!   1, single(-1),          "argument 1 (A) must be a real double array; a single array was given"
%!   1, int8(-1),            "argument 1 (A) must be a real double array; an int8 array was given"
%!   2, true,                "argument 2 (B) must be a real double array; a logical array was given"
%!   3, "a",                 "argument 3 (Ad) must be a real double array; a char array was given"
%!   4, 1i,                  "argument 4 (Bd) must be a real double array; a complex double array was given"
%!   5, sparse(0.5),         "argument 5 (h) must be a real double array; a sparse double array was given"
%!   6, {1, 1, 1, 1, 1},     "argument 6 (u) must be a real double array; a cell array was given"
%!   7, struct("t", 0:4),    "argument 7 (t) must be a real double array; a struct array was given"
%!   8, @sin,                "argument 8 (tau) must be a real double array; a function_handle array was given"
%!   9, uint16(0),           "argument 9 (x0) must be a real double array; a uint16 array was given"
%!   1, [1 2],               "argument 1 (A) must be a square state matrix: 1 x 2 given"
%!   2, [1 2],               "argument 2 (B) must hold n = 1 values as a row or a column: 1 x 2 given"
%!   3, eye(2),              "argument 3 (Ad) must be 1 x 1 like A: 2 x 2 given"
%!   4, [],                  "argument 4 (Bd) must hold n = 1 values as a row or a column: 0 x 0 given"
%!   5, [],                  "argument 5 (h) must not be empty (its first element is used): 0 x 0 given"
%!   6, ones(1, 4),          "argument 6 (u) must hold at least N = 5 values, one per sample time: 1 x 4 given"
%!   8, zeros(0, 1),         "argument 8 (tau) must not be empty (its first element is used): 0 x 1 given"
%!   7, zeros(5, 0),         "argument 7 (t) must hold its samples as a row, a column or the first column of a matrix: 5 x 0 given"
%!   9, [0; 0],              "argument 9 (x0) must hold n = 1 values as a row or a column: 2 x 1 given"
%!   5, 0,                   "argument 5 (h) must be a positive finite base step: 0 given"
%!   5, -0.5,                "argument 5 (h) must be a positive finite base step: -0.5 given"
%!   5, Inf,                 "argument 5 (h) must be a positive finite base step: Inf given"
%!   5, NaN,                 "argument 5 (h) must be a positive finite base step: NaN given"
%!   7, [0 1 3 2.5 4],       "argument 7 (t) must be finite and non-decreasing: t(4) = 2.5 follows t(3) = 3"
%!   7, [0 1 NaN 3 4],       "argument 7 (t) must be finite and non-decreasing: t(3) = NaN"
%!   7, [0 1 2 3 Inf],       "argument 7 (t) must be finite and non-decreasing: t(5) = Inf"
%!   8, -1,                  "argument 8 (tau) must not be negative: -1 given"
%!   8, Inf,                 "Time delay is too large"
%!   7, 1:5,                 "argument 7 (t) must start at or before t(2) - tau = 0.5 (to within 1e-06): sample 2, the first at or after tau, reports the state at that time of the input's axis; t(1) = 1 given"
%!   5, 1e-8,                "argument 5 (h) = 1e-08 is too small: an interval of 0.5 needs 50000000 whole base steps, at most 16777216"
%!   5, 1e-300,              "argument 5 (h) = 1e-300 is too small: an interval of 0.5 needs"
%! };
%! for k = 1:rows (bad)
%!   args = good;
%!   args{bad{k, 1}} = bad{k, 2};
%!   try
%!     lagsim (args{:});
%!     error ("no error for case %d", k);
%!   catch err
%!     expected = ["lagsim: " bad{k, 3}];
%!     assert (strncmp (err.message, expected, numel (expected)), ...
%!             sprintf ("case %d: got \"%s\"", k, err.message));
%!   end_try_catch
%! endfor
%! ## the recurrence form checks its own arguments, and says which form it
%! ## read them as
%! try
%!   lagsim (0.5, 1, eye (2), 0, [1 1 1], 1);
%!   error ("no error");
%! catch err
%!   assert (err.message, "lagsim: six-argument form (A1, B1, A2, B2, u, x0): argument 3 (A2) must be 1 x 1 like A1: 2 x 2 given");
%! end_try_catch
%! try
%!   warning ("off", "lagsim:argumentCount", "local");
%!   lagsim (A, B, Ad, Bd, h, ones (1, 5), t, 0);
%!   error ("no error");
%! catch err
%!   assert (err.message, "lagsim: 8 arguments, read as the six-argument form (A1, B1, A2, B2, u, x0): argument 6 (x0) must hold n = 1 values as a row or a column: 1 x 5 given");
%! end_try_catch
%! X = lagsim (good{:});
%! assert (X, [0, 0, 0.3934693402873666, 0.7768698398515701, 0.9179150013761012]);

## Every argument position of both forms with every class but real double,
## each of the argument's own size: a clear error naming the argument and
## the class given, and the session answers a valid call afterwards.
%!test
%! kinds = nondouble_kinds ();
%! forms = {{A, B, Ad, Bd, h, ones(1, 5), t, 1.5, 0}, {"A", "B", "Ad", "Bd", "h", "u", "t", "tau", "x0"}, ""
%!          {0.5, 1, 2, 0, [1 1 1], 1}, {"A1", "B1", "A2", "B2", "u", "x0"}, "six-argument form (A1, B1, A2, B2, u, x0): "};
%! for f = 1:rows (forms)
%!   [good, names, form] = forms{f, :};
%!   for k = 1:numel (good)
%!     for c = 1:rows (kinds)
%!       args = good;
%!       args{k} = kinds{c, 1}(good{k});
%!       expected = sprintf ("lagsim: %sargument %d (%s) must be a real double array; %s was given",
%!                           form, k, names{k}, kinds{c, 2});
%!       try
%!         lagsim (args{:});
%!         error ("no error for %s", expected);
%!       catch err
%!         assert (err.message, expected);
%!       end_try_catch
%!     endfor
%!   endfor
%! endfor
%! assert (lagsim (forms{2, 1}{:}), [1.5, 2.5, 3.5]);

## Every error carries an identifier that a caller can catch it by, and an
## array of more than two dimensions is refused rather than read as a
## matrix.
%!test
%! good = {A, B, Ad, Bd, h, ones(1, 5), t, 1.5, 0};
%! many = cumsum (0:300);                      # 300 distinct whole-step counts
%! cases = {
%!   "lagsim:delayTooLarge", {A, B, Ad, Bd, h, ones(1, 5), t, 4.5, 0}
%!   "lagsim:class",         {A, B, Ad, Bd, h, int8(ones(1, 5)), t, 1.5, 0}
%!   "lagsim:dimensions",    {A, B, Ad, Bd, h, ones(1, 5), zeros(1, 5, 2), 1.5, 0}
%!   "lagsim:size",          {A, [1 2], Ad, Bd, h, ones(1, 5), t, 1.5, 0}
%!   "lagsim:value",         {A, B, Ad, Bd, -h, ones(1, 5), t, 1.5, 0}
%!   "lagsim:steps",         {A, B, Ad, Bd, 1e-8, ones(1, 5), t, 1.5, 0}
%!   "lagsim:memory",        {zeros(1000), ones(1000, 1), zeros(1000), ones(1000, 1), 1, ones(1, 301), many, 0, zeros(1000, 1)}
%!   "lagsim:arguments",     {1, 2, 3}
%! };
%! for k = 1:rows (cases)
%!   try
%!     lagsim (cases{k, 2}{:});
%!     error ("no error for %s", cases{k, 1});
%!   catch err
%!     assert (err.identifier, cases{k, 1});
%!   end_try_catch
%! endfor
%! try
%!   [a, b, c] = lagsim (good{:});
%! catch err
%!   assert (err.identifier, "lagsim:outputs");
%! end_try_catch
%! try
%!   lagsim (good{1:6}, zeros (1, 5, 2), good{8:9});
%! catch err
%!   assert (err.message, "lagsim: argument 7 (t) must be a matrix (two dimensions): a 1 x 5 x 2 array was given");
%! end_try_catch

## Ensembles: page k of X and U is the call of page k to the bit, with
## shared operands, a delay per page (pages of one delay share a plan),
## and the recurrence; pages are refused where there can be none, and when
## their counts differ.
%!test
%! ## Delays that h does not divide: first-order steps, as these pages mean.
%! warning ("off", "lagsim:remainder", "local");
%! randn ("state", 3); rand ("state", 3);
%! K = 13; n = 2; N = 41; he = 0.125; te = (0:N-1) * he;
%! Ae = zeros (n, n, K); Be = zeros (n, 1, K); Ade = Ae; Bde = Be;
%! for k = 1:K
%!   Ae(:,:,k) = [0 1; -1-rand -0.5-rand]; Be(:,:,k) = [0; 1+rand];
%!   [Ade(:,:,k), Bde(:,:,k)] = zohpair (Ae(:,:,k), Be(:,:,k), he);
%! endfor
%! u = randn (1, N, K); x0 = randn (n, 1, K);
%! taus = {0.3, reshape([0.3 0 0.3 1.1 0.25 0 0.3 1.1 0.3 0.3 2 0.25 0], 1, 1, K)};
%! for j = 1:2
%!   tau = taus{j};
%!   [X, U] = lagsim (Ae, Be, Ade, Bde, he, u, te, tau, x0);
%!   assert (size (X), [n N K]); assert (size (U), [N 1 K]);
%!   for k = 1:K
%!     [Xk, Uk] = lagsim (Ae(:,:,k), Be(:,:,k), Ade(:,:,k), Bde(:,:,k), he, u(:,:,k), te, tau(min (k, end)), x0(:,:,k));
%!     assert (isequal (X(:,:,k), Xk) && isequal (U(:,:,k), Uk));
%!   endfor
%! endfor
%! X = lagsim (Ae(:,:,2), Be(:,:,2), Ade(:,:,2), Bde(:,:,2), he, u, te, 0.3, x0(:,:,2));
%! assert (isequal (X(:,:,5), lagsim (Ae(:,:,2), Be(:,:,2), Ade(:,:,2), Bde(:,:,2), he, u(:,:,5), te, 0.3, x0(:,:,2))));
%! X = lagsim (Ae, Be, Ade, Bde, u, x0);
%! assert (isequal (X(:,:,K), lagsim (Ae(:,:,K), Be(:,:,K), Ade(:,:,K), Bde(:,:,K), u(:,:,K), x0(:,:,K))));
%! assert (size (lagsim (Ae(:,:,1:0), Be(:,:,1), Ade(:,:,1), Bde(:,:,1), he, u(:,:,1), te, 0, x0(:,:,1))), [n N 0]);
%! cases = {
%!   "lagsim:pages",         {Ae, Be, Ade, Bde, he, u(:,:,1:2), te, 0.3, x0}, "argument 1 (A) has 13 pages and argument 6 (u) has 2"
%!   "lagsim:dimensions",    {Ae, Be, Ade, Bde, cat(3, he, he), u, te, 0.3, x0}, "argument 5 (h) must be a matrix (two dimensions)"
%!   "lagsim:size",          {Ae, Be, Ade, Bde, he, u, te, 0.3 * ones(1, 2, K), x0}, "argument 8 (tau) must hold one delay per page (1 x 1 x K)"
%!   "lagsim:delayTooLarge", {Ae, Be, Ade, Bde, he, u, te, reshape(1:K, 1, 1, K), x0}, "page 6 of tau: Time delay is too large"
%!   "lagsim:value",         {Ae, Be, Ade, Bde, he, u, te, -reshape(1:K, 1, 1, K), x0}, "page 1 of tau: argument 8 (tau) must not be negative"
%!   "lagsim:dimensions",    {zeros(1, 1, 2, 2), 1, 0, 1, [1 2], 0}, "argument 1 (A1) must be a matrix or a stack of pages (three dimensions)"
%! };
%! for k = 1:rows (cases)
%!   try
%!     lagsim (cases{k, 2}{:});
%!     error ("no error for %s", cases{k, 1});
%!   catch err
%!     assert (err.identifier, cases{k, 1});
%!     assert (index (err.message, cases{k, 3}) > 0, err.message);
%!   end_try_catch
%! endfor

## Values that no check needs are not checked: non-finite matrices, inputs
## and initial states propagate into the results.
%!test
%! X = lagsim (A, B, Ad, Bd, h, [1 NaN 1 1 1], t, 0, 0);
%! assert (X(1:2), step(1:2));
%! assert (all (isnan (X(3:end))));
%! X = lagsim (NaN, B, Ad, Bd, h, ones (1, 5), t, 1.5, Inf);
%! assert (X(1:2), [0, 0]);
%! assert (all (isnan (X(3:end))));


## Calls that run but probably not as meant: one warning per kind, by an
## identifier that turns it off, and the results of the call as read.
%!test
%! t10 = (0:20) / 10;                    # some intervals 0.09999999999999998
%! pair = @(h) nthargout (1:2, @zohpair, A, B, h);
%! p025 = pair (0.025);  p03 = pair (0.03);
%! cases = {
%!   "lagsim:nonScalar",      {A, B, Ad, Bd, [h 1 2], ones(1, 5), t, [1.5 2], 0}, {A, B, Ad, Bd, h, ones(1, 5), t, 1.5, 0}
%!   "lagsim:matrixSamples",  {A, B, Ad, Bd, h, ones(5, 2), t, 1.5, 0},           {A, B, Ad, Bd, h, ones(1, 5), t, 1.5, 0}
%!   "lagsim:argumentCount",  {0.5, 1, 2, 0, [1 1 1], 1, 7},                       {0.5, 1, 2, 0, [1 1 1], 1}
%!   "lagsim:stepRounding",   {A, B, p025{:}, 0.025, ones(1, 21), t10, 0, 0},     {}
%!   "lagsim:remainder",      {A, B, p03{:}, 0.03, ones(1, 21), t10, 0, 0},       {}
%!   "lagsim:remainder",      {A, B, Ad, Bd, h, ones(1, 5), t, 0.3, 0},           {}
%!   "lagsim:pairMismatch",   {A, B, 2 * Ad, Bd, h, ones(1, 5), t, 1.5, 0},       {}
%!   "lagsim:pairMismatch",   {A, B, Ad, 1 - exp(-1), h, ones(1, 5), t, 1.5, 0},  {}
%! };
%! for k = 1:rows (cases)
%!   [id, args, same] = cases(k, :){:};
%!   lastwarn ("");
%!   printed = evalc ("X = lagsim (args{:});");   # shown, here kept
%!   [msg, got] = lastwarn ();
%!   assert ({k, got}, {k, id});
%!   assert (index (printed, msg) > 0);
%!   if (! isempty (same))
%!     assert (X, lagsim (same{:}));
%!   endif
%!   warning ("off", id, "local");
%!   lastwarn ("");
%!   assert (lagsim (args{:}), X);
%!   assert (lastwarn (), "");
%!   warning ("on", id);
%! endfor
%! ## Valid calls, which do not warn: h a hair shorter (no rounding, a
%! ## remainder of 4e-9 h), lagstep's step with its pair on a delay that
%! ## 0.1 does not divide, zohpair's pair of two states on binary times.
%! for id = {"lagsim:stepRounding", "lagsim:remainder", "lagsim:pairMismatch"}
%!   warning ("on", id{1}, "local");
%! endfor
%! hs = 0.025 * (1 - 1e-9);
%! [hl, Adl, Bdl] = lagstep (A, B, t10, 0.33);
%! A2 = [0 1; -4 -1];  B2 = [0; 4];  [Ad2, Bd2] = zohpair (A2, B2, 1/32);
%! valid = {{A, B, pair(hs){:}, hs, ones(1, 21), t10, 0, 0}
%!          {A, B, Adl, Bdl, hl, ones(1, 21), t10, 0.33, 0}
%!          {A2, B2, Ad2, Bd2, 1/32, ones(1, 21), (0:20) / 8, 0.25, [0; 0]}};
%! for k = 1:numel (valid)
%!   lastwarn ("");
%!   lagsim (valid{k}{:});
%!   assert ({k, lastwarn()}, {k, ""});
%! endfor

## A first-order lag, its unit step response delayed by 1.5 against the
## undelayed one, on a grid of 0.25 with an exact base step of 0.125.
%!demo
%! a = -1; b = 1; h = 0.125; t = 0:0.25:6;
%! [Ad, Bd] = zohpair (a, b, h);
%! X0 = lagsim (a, b, Ad, Bd, h, ones (size (t)), t, 0, 0);
%! X1 = lagsim (a, b, Ad, Bd, h, ones (size (t)), t, 1.5, 0);
%! disp ([t(1:4:end); X0(1:4:end); X1(1:4:end)]')
%! if (have_window_system ())
%!   plot (t, X0, "o-", t, X1, "s-");
%!   legend ("tau = 0", "tau = 1.5", "location", "southeast");
%!   xlabel ("t"); ylabel ("x"); title ("lagsim: step response of x' = -x + u(t - tau)");
%! endif

## A second-order plant with a delay of 0.3 s, and the input U applied.
%!demo
%! A = [0 1; -4 -0.8]; B = [0; 4]; h = 1/64; t = (0:160) / 32;
%! [Ad, Bd] = zohpair (A, B, h);
%! u = double (t >= 0.5);
%! [X, U] = lagsim (A, B, Ad, Bd, h, u, t, 0.3, [0; 0]);
%! printf ("peak %.4f at t = %.4f\n", max (X(1,:)), t(X(1,:) == max (X(1,:))));
%! if (have_window_system ())
%!   plot (t, X(1,:), t, U, "--");
%!   legend ("x_1", "input applied"); xlabel ("t");
%!   title ("lagsim: a delayed second-order step response");
%! endif
