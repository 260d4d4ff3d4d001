## lagsim inside Octave: the call forms and their exact results, the input
## forms, and malformed calls that must fail cleanly while the session goes
## on. Run with build/mex on the path:
##   test ('tests/octave/lagsim_test.m')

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
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, {}), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, 'x', 'y'), [1.5, 2.5, 3.5]);
%! assert (lagsim (0.5, 1, 2, 0, [1 1 1], 1, 7, 8, 9, 10), [1.5, 2.5, 3.5]);
%! assert (size (lagsim (0.5, 1, 2, 0, [], 1)), [1, 0]);

%!error <lagsim: Time delay is too large> lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, 4.5, 0)
%!error <lagsim: Time delay is too large> lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, NaN, 0)
%!error <at most two outputs \(X, U\) can be requested: 3 requested> [a, b, c] = lagsim (-1, 1, 0.6, 0.4, 0.5, ones (1, 5), 0:4, 0, 0)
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
%!   5, Inf,                 "argument 5 (h) must be a positive finite base step: inf given"
%!   5, NaN,                 "argument 5 (h) must be a positive finite base step: nan given"
%!   7, [0 1 3 2.5 4],       "argument 7 (t) must be finite and non-decreasing: t(4) = 2.5 follows t(3) = 3"
%!   7, [0 1 NaN 3 4],       "argument 7 (t) must be finite and non-decreasing: t(3) = nan"
%!   7, [0 1 2 3 Inf],       "argument 7 (t) must be finite and non-decreasing: t(5) = inf"
%!   8, -1,                  "argument 8 (tau) must not be negative: -1 given"
%!   8, Inf,                 "Time delay is too large"
%!   7, 1:5,                 "argument 7 (t) must start no later than the first delayed time: t(2) - tau = 0.5 comes before t(1) = 1"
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

## Values that no check needs are not checked: non-finite matrices, inputs
## and initial states propagate into the results.
%!test
%! X = lagsim (A, B, Ad, Bd, h, [1 NaN 1 1 1], t, 0, 0);
%! assert (X(1:2), step(1:2));
%! assert (all (isnan (X(3:end))));
%! X = lagsim (NaN, B, Ad, Bd, h, ones (1, 5), t, 1.5, Inf);
%! assert (X(1:2), [0, 0]);
%! assert (all (isnan (X(3:end))));
