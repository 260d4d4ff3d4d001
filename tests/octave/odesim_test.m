## odesim inside GNU Octave: results, the six fixed messages and their
## precedence, the method's value, empty shapes, and malformed calls that
## must fail cleanly while the session goes on.

## x' = u, y = x over t = 0, 1, 2 with u = 0, 2, 4:
## zoh adds u(k) dt, foh adds (u(k) + u(k+1)) dt / 2.
%!shared t, u, yzoh, yfoh
%! t = [0; 1; 2];  u = [0; 2; 4];
%! yzoh = [0; 0; 2];  yfoh = [0; 1; 4];

%!assert (odesim (0, 1, 1, 0, u, t, 0), yzoh)
%!assert (odesim (0, 1, 1, 0, u, t, 0, 0), yzoh)
%!assert (odesim (0, 1, 1, 0, u, t, 0, 1), yfoh)

## The value of method, truncated toward zero: 0 zoh, anything else foh.
%!test
%! for m = [0, -0, 0.5, -0.9]
%!   assert (odesim (0, 1, 1, 0, u, t, 0, m), yzoh);
%! endfor
%! for m = [1, -1, 2.5, -3, Inf, NaN]
%!   assert (odesim (0, 1, 1, 0, u, t, 0, m), yfoh);
%! endfor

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
## fixed messages keep their words), and an array of more than two
## dimensions is refused rather than read as a matrix.
%!test
%! u = [1; 2]; t = [0; 1];
%! cases = {
%!   "odesim:tooFewInputs",       @() odesim (0, 1, 1, 0, u, t)
%!   "odesim:method",             @() odesim (0, 1, 1, 0, u, t, 0, [0, 1])
%!   "odesim:stateSpace",         @() odesim (ones (2, 3), 1, 1, 0, u, t, 0)
%!   "odesim:initialConditions",  @() odesim (0, 1, 1, 0, u, t, [0, 0])
%!   "odesim:samplingTimes",      @() odesim (0, 1, 1, 0, u, t', 0)
%!   "odesim:class",              @() odesim (0, 1, 1, 0, single (u), t, 0)
%!   "odesim:dimensions",         @() odesim (ones (2, 1, 2), [1; 1], [1, 1], 0, u, t, [0, 0])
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
%! try
%!   odesim (0, 1, 1, 0, reshape ([1 2 3 4], 2, 1, 2), t, 0);
%! catch err
%!   assert (err.message, "odesim: Wrong state-space representation.");
%! end_try_catch
%! try
%!   odesim (0, ones (1, 1, 2), 1, 0, u, t, 0);
%! catch err
%!   assert (err.identifier, "odesim:stateSpace");
%! end_try_catch

