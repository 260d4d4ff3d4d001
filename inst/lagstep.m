## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% LAGSTEP  Base step h dividing every interval of lagsim's grid, with its pair.
%
%   [h, Ad, Bd] = lagstep (A, B, t, tau)
%   [h, Ad, Bd] = lagstep (A, B, t, tau, steps)
%
% lagsim crosses each interval dt of its grid by fix (dt/h) whole base
% steps, exact with the pair (Ad, Bd), and one explicit Euler step over the
% remainder dt - fix (dt/h)*h. The grid is the sample times t, or with a
% delay tau > 0 the sample times merged with the shifted times t(k) - tau (a
% shifted time within 1e-6 of a sample time is that sample time). With an h
% that divides every interval the Euler steps vanish and lagsim's result is
% the exact zero-order-hold response; but decimal times are not exact in
% binary, and the natural step often does not divide them: with
% t = 0:0.1:10 some intervals are 0.09999999999999998, and h = 0.025 takes
% three whole steps and an Euler step of nearly a whole h there.
%
% lagstep builds the grid as lagsim does, finds the whole number of steps
% each interval should take (from the ratios of the intervals, as fractions
% with denominators up to 1000), and returns the longest h that splits
% every interval, in lagsim's own double arithmetic, into exactly those
% steps and a remainder of at most 1e-6 h. Intervals no longer than the
% rounding of the times (repeated times) take no whole step. Ad and Bd are
% zohpair (A, B, h).
%
%   A, B   as zohpair takes them
%   t      at least 2 finite, non-decreasing sample times
%   tau    a finite delay, zero or positive, that some sample time reaches,
%          with t(1) no later than the first shifted time (as lagsim
%          requires)
%   steps  optional: each shortest sampling interval of t takes that many
%          base steps; a multiple of the count the longest step gives there.
%          The whole steps are exact for any h, so more steps change the
%          result only by rounding, which grows with the number of steps
%          per interval (lagsim forms Ad^k by repeated products).
%
% Where no base step divides the grid (a delay of 0.1*sqrt (2) on
% t = 0:0.1:10, intervals in no ratio of small whole numbers, or more than
% 2^24 steps in one interval, lagsim's limit), lagstep says so and names
% two intervals that have no common step. Errors, each with an identifier:
% lagstep:arguments, lagstep:class, lagstep:size, lagstep:value (values of
% the arguments, steps that is no multiple of the fewest), lagstep:noStep.
%
% Example (a first-order lag, samples 0.1 apart, delay 0.3): the step is
% 0.09999999999999964, the shortest interval of the grid, and X is
% 1 - exp (-(t - 0.3)) for t >= 0.3 to within 1.2e-15 (with h = 0.1 the
% error is 0.012):
%   t = 0:0.1:10;  u = ones (size (t));
%   [h, Ad, Bd] = lagstep (-1, 1, t, 0.3);
%   X = lagsim (-1, 1, Ad, Bd, h, u, t, 0.3, 0);
%
% See also: zohpair, lagsim, ltisim

function [h, Ad, Bd] = lagstep (A, B, t, tau, steps)

  if (nargin < 4 || nargin > 5)
    error ("lagstep:arguments",
           "Invalid call to lagstep: expected 4 or 5 arguments (A, B, t, tau, steps), but %d were given",
           nargin);
  endif
  check_system ("lagstep", A, B);
  [t, dt] = check_times (t);
  tau = check_delay (tau, t);
  if (nargin == 5)
    steps = check_steps (steps);
  else
    steps = [];
  endif

  ## Intervals within the rounding of the times are no whole steps: a few
  ## hundred units in the last place of the latest time.
  noise = 256 * eps (max (abs (t([1, end]))));
  sampling = min (dt(dt > noise));
  if (isempty (sampling))
    fail ("value", "t must advance by more than rounding, but its samples span %s",
          shortest (t(end) - t(1)));
  endif

  d = grid_intervals (t, dt, tau);
  whole = d > noise;
  ## The distinct intervals that take whole steps, with the shortest
  ## sampling interval, which counts the steps.
  du = unique ([d(whole); sampling]);
  m = step_counts (du, noise);
  fewest = m(du == sampling);
  if (! isempty (steps))
    if (mod (steps, fewest) != 0)
      fail ("value", "steps must be a multiple of %d for this grid (%d, %d, %d, ...: the shortest sampling interval %s takes %d base steps at the fewest), but it is %d",
            fewest, fewest, 2 * fewest, 3 * fewest, shortest (sampling), fewest, steps);
    endif
    m *= steps / fewest;
    [most, j] = max (m);
    if (most > max_steps ())
      fail ("value", "steps = %d takes %d whole steps in the interval %s, more than lagsim's limit of %d",
            steps, most, shortest (du(j)), max_steps ());
    endif
  endif
  h = common_step (du, m, d(! whole));
  [Ad, Bd] = zohpair (A, B, h);

endfunction

## Whole base steps lagsim takes in one interval.
function n = max_steps ()
  n = 16777216;
endfunction

function fail (kind, fmt, varargin)
  error (["lagstep:", kind], ["lagstep: ", fmt], varargin{:});
endfunction

function [t, dt] = check_times (t)
  if (! (isnumeric (t) && isreal (t)))
    fail ("class", "t must be a real vector of at least 2 sample times, but it is %s",
          describe (t));
  elseif (! (isvector (t) && numel (t) >= 2))
    fail ("size", "t must be a real vector of at least 2 sample times, but it is %s",
          describe (t));
  endif
  t = full (double (t(:)));
  k = find (! isfinite (t), 1);
  if (! isempty (k))
    fail ("value", "t must be finite and non-decreasing, but t(%d) = %s",
          k, shortest (t(k)));
  endif
  dt = diff (t);
  k = find (dt < 0, 1);
  if (! isempty (k))
    fail ("value", "t must be finite and non-decreasing, but t(%d) = %s follows t(%d) = %s",
          k + 1, shortest (t(k + 1)), k, shortest (t(k)));
  endif
  k = find (dt == Inf, 1);
  if (! isempty (k))
    fail ("value", "t must have finite intervals, but t(%d) - t(%d) overflows to Inf",
          k + 1, k);
  endif
endfunction

## The delay, checked as lagsim checks it against the grid.
function tau = check_delay (tau, t)
  if (! (isnumeric (tau) && isreal (tau)))
    fail ("class", "tau must be a real scalar, but it is %s", describe (tau));
  elseif (! isscalar (tau))
    fail ("size", "tau must be a real scalar, but it is %s", describe (tau));
  endif
  tau = full (double (tau));
  if (! (isfinite (tau) && tau >= 0))
    fail ("value", "tau must be finite and not negative, but it is %s", shortest (tau));
  endif
  if (tau == 0)
    return;
  endif
  first = find (t >= tau, 1);
  if (isempty (first))
    fail ("value", "tau = %s is too large: no sample time reaches it (t(%d) = %s is the last)",
          shortest (tau), numel (t), shortest (t(end)));
  endif
  if (t(1) - (t(first) - tau) > merge_tolerance ())
    fail ("value", "t must start no later than the first delayed time: t(%d) - tau = %s comes before t(1) = %s",
          first, shortest (t(first) - tau), shortest (t(1)));
  endif
endfunction

function steps = check_steps (steps)
  if (! (isnumeric (steps) && isreal (steps)))
    fail ("class", "steps must be a positive whole number, but it is %s", describe (steps));
  elseif (! isscalar (steps))
    fail ("size", "steps must be a positive whole number, but it is %s", describe (steps));
  endif
  steps = full (double (steps));
  if (! (isfinite (steps) && steps >= 1 && steps == fix (steps)))
    fail ("value", "steps must be a positive whole number, but it is %s", shortest (steps));
  endif
endfunction

## Distance under which lagsim takes a shifted time for a sample time.
function tol = merge_tolerance ()
  tol = 1e-6;
endfunction

## The intervals of the grid lagsim runs on, each the difference of two
## points in doubles as lagsim forms it: the sample times t without a delay;
## with one, the sample times merged with the shifted times
## s(i) = t(first-1+i) - tau, t(first) the first time >= tau.
##
## lagsim merges point by point from sample k = 1 and shifted time i = 1:
## with D = t(k) - s(i), the shifted time comes first if D > tol; otherwise
## the sample time, which takes the shifted time's place too when D >= -tol
## (the two collapse); the merge ends once every shifted time is placed.
## D falls as i grows. Samples at one time v (one, or repeated) come up
## at shifted time I, and collapse one by one with the shifted times from I
## on that lie within tol of v: n = min (count, e - I) of them, e the first
## shifted time with D < -tol. The next time comes up at
##   I' = max (I + n, g'),
## g' its first shifted time with D <= tol. Mostly I = g; only times closer
## together than about twice the tolerance make I run ahead of g, and those
## stretches are followed one time after another.
function d = grid_intervals (t, dt, tau)

  if (tau == 0)
    d = dt;
    return;
  endif
  tol = merge_tolerance ();
  N = numel (t);
  s = t(find (t >= tau, 1):N) - tau;
  M = numel (s);

  ## The distinct shifted times sd, and where each starts in s; the
  ## distinct sample times v, where each starts in t and how often it
  ## occurs (repeated times are rare: skipped when there are none).
  starts = [];
  sd = s;
  fresh = [true; diff(s) != 0];
  if (! all (fresh))
    starts = [find(fresh); M + 1];
    sd = s(fresh);
  endif
  head = [];
  v = t;
  count = 1;
  fresh = [true; dt != 0];
  if (! all (fresh))
    head = find (fresh);
    v = t(head);
    count = diff ([head; N + 1]);
  endif
  clear fresh;
  G = numel (v);
  U = numel (sd);

  cg = boundary (v, sd, tol);
  ## From there on, the distinct shifted times within tol of v.
  ce = cg;
  j = find (ce <= U);
  j = j(v(j) - sd(ce(j)) >= -tol);
  while (! isempty (j))
    ce(j) += 1;
    j = j(ce(j) <= U);
    j = j(v(j) - sd(ce(j)) >= -tol);
  endwhile
  if (isempty (starts))
    g = cg;
    e = ce;
  else
    g = starts(cg);
    e = starts(ce);
  endif
  clear cg ce;

  I = g;
  if (isscalar (count))
    n = e > g;
  else
    n = min (count, max (0, e - g));
  endif
  ahead = find (n(1:G-1) > diff (g));
  done = 0;
  for j = ahead.'
    if (j <= done)
      continue;
    endif
    while (j < G && I(j) + n(j) > g(j + 1))
      I(j + 1) = I(j) + n(j);
      n(j + 1) = min (count(min (j + 1, end)), max (0, e(j + 1) - I(j + 1)));
      j += 1;
    endwhile
    done = j;
  endfor

  ## Per sample: the q-th of its time (from 0) comes up at I + min (q, n)
  ## and collapses if q < n. Samples 1..K take part; each shifted time that
  ## no sample took comes after the samples that come up at or before it.
  if (isempty (head))
    K = sum (I <= M);
    collapsed = find (n(1:K));
  else
    of = cumsum (accumarray (head, 1, [N, 1]));   # the time of each sample
    q = (1:N).' - head(of);
    n = n(of);
    I = I(of) + min (q, n);
    K = sum (I <= M);
    collapsed = find (q(1:K) < n(1:K));
  endif
  kept = true (M, 1);
  kept(I(collapsed)) = false;
  kept_upto = cumsum (kept);
  samples_upto = cumsum (accumarray (I(1:K), 1, [M, 1]));
  points = zeros (K + kept_upto(end), 1);
  points((1:K).' + [0; kept_upto](I(1:K))) = t(1:K);
  points(samples_upto(kept) + kept_upto(kept)) = s(kept);
  d = diff (points);

endfunction

## For each x(j), the first index c into the ascending distinct values sd
## with x(j) - sd(c) <= lim, numel (sd) + 1 where there is none: a guess by
## lookup, moved to where the difference, rounded as lagsim rounds it,
## crosses lim.
function c = boundary (x, sd, lim)
  U = numel (sd);
  c = lookup (sd, x - lim) + 1;
  j = find (c > 1);
  j = j(x(j) - sd(c(j) - 1) <= lim);
  while (! isempty (j))
    c(j) -= 1;
    j = j(c(j) > 1);
    j = j(x(j) - sd(c(j) - 1) <= lim);
  endwhile
  j = find (c <= U);
  j = j(x(j) - sd(c(j)) > lim);
  while (! isempty (j))
    c(j) += 1;
    j = j(c(j) <= U);
    j = j(x(j) - sd(c(j)) > lim);
  endwhile
endfunction

## Whole steps of each distinct interval du (ascending) for the longest
## common step: the ratio of each to the shortest as a fraction p/q
## (denominator up to 1000, within the rounding noise of the times), and
## the shortest taking the least common multiple of the denominators.
function m = step_counts (du, noise)
  d0 = du(1);
  r = du / d0;
  [p, q] = fractions (r, noise * (1 + r) / d0, 1000);
  j = find (q == 0, 1);
  if (! isempty (j))
    no_step (d0, du(j), "their ratio %s is no fraction with a denominator up to 1000",
             shortest (r(j)));
  endif
  if (r(end) > max_steps () + 0.5)
    no_step (d0, du(end), "the longer takes at least %s steps of the shorter, more than lagsim's limit of %d whole steps in one interval",
             shortest (floor (r(end))), max_steps ());
  endif
  Q = 1;
  [~, firsts] = unique (q, "first");
  for j = sort (firsts).'
    Q = lcm (Q, q(j));
    if (Q * r(end) > max_steps () + 0.5)
      no_step (d0, du(j), "the longest step that divides them and the other intervals takes %s whole steps in the interval %s, more than lagsim's limit of %d",
               shortest (round (Q * r(end))), shortest (du(end)), max_steps ());
    endif
  endfor
  m = p .* (Q ./ q);
endfunction

## For each r, the first convergent p/q of its continued fraction within tol
## of it, with q <= qmax; q = 0 where there is none.
function [p, q] = fractions (r, tol, qmax)
  p = zeros (size (r));
  q = zeros (size (r));
  open = true (size (r));
  x = r;
  a = floor (x);
  p0 = ones (size (r));   q0 = zeros (size (r));
  p1 = a;                 q1 = ones (size (r));
  while (any (open))
    hit = open & abs (r - p1 ./ q1) <= tol;
    p(hit) = p1(hit);
    q(hit) = q1(hit);
    open &= ! hit & x > a;
    x = 1 ./ (x - a);
    a = floor (x);
    [p0, p1] = deal (p1, a .* p1 + p0);
    [q0, q1] = deal (q1, a .* q1 + q0);
    open &= q1 <= qmax;
  endwhile
endfunction

## The longest h that gives each distinct interval du its count m of whole
## steps in lagsim's arithmetic, k = fix (dt / h) and rem = dt - k * h,
## with |rem| <= 1e-6 h; the short intervals must be such remainders
## themselves. min (du ./ m) is that h but for the rounding of the
## quotients: as it is where it splits them (binary fractions), else a few
## units in the last place less.
function h = common_step (du, m, short)
  [h0, j0] = min (du ./ m);
  for ulps = [0 1 2 4 8 16 32]
    h = h0 - ulps * eps (h0);
    k = fix (du ./ h);
    rem = du - k .* h;
    bad = find (k != m | abs (rem) > 1e-6 * h, 1);
    if (isempty (bad))
      break;
    endif
  endfor
  if (! isempty (bad))
    other = du(j0);       # which h divides
    if (bad == j0)
      other = du(1);
    endif
    no_step (other, du(bad), "the step %s that divides the first splits the second into %d whole steps and a remainder of %s, more than 1e-06 h",
             shortest (h), k(bad), shortest (rem(bad)));
  endif
  [longest, j] = max (abs (short));
  if (longest > 1e-6 * h)
    no_step (short(j), du(1), "the first is shorter than the base step %s of the others but longer than 1e-06 h, which lagsim would cross by an Euler step alone",
             shortest (h));
  endif
endfunction

function no_step (d1, d2, why, varargin)
  fail ("noStep", ["the intervals %s and %s of the grid have no common base step: ", why],
        shortest (d1), shortest (d2), varargin{:});
endfunction


## The grid as lagsim builds it, one point at a time (lagsim's merge written
## out as a loop: independent of lagstep's vectorised one).
%!function d = lagsim_grid (t, tau)
%!  t = t(:);
%!  if (tau == 0)
%!    d = diff (t);
%!    return;
%!  endif
%!  N = numel (t);
%!  i = find (t >= tau, 1);
%!  k = 1;
%!  points = [];
%!  while (i <= N)
%!    s = t(i) - tau;
%!    if (k > N || t(k) - s > 1e-6)
%!      points(end+1) = s;
%!      i += 1;
%!    else
%!      points(end+1) = t(k);
%!      i += (t(k) - s >= -1e-6);
%!      k += 1;
%!    endif
%!  endwhile
%!  d = diff (points(:));
%!endfunction

## The refusals: each call's error identifier and message.
%!function refused (calls)
%!  for k = 1:rows (calls)
%!    err = [];
%!    try
%!      calls{k, 1} ();
%!    catch err
%!    end_try_catch
%!    if (isempty (err))
%!      error ("refusal %d: no error", k);
%!    endif
%!    assert ({k, err.identifier}, {k, calls{k, 2}});
%!    if (isempty (regexp (err.message, calls{k, 3}, "once")))
%!      error ("refusal %d: the message\n  %s\ndoes not match\n  %s", k, err.message,
%!             calls{k, 3});
%!    endif
%!  endfor
%!endfunction

## The goal: on grids whose natural step does not divide the intervals in
## doubles, lagsim with lagstep's h is the exact delayed zero-order-hold
## response. A first-order lag x' = -x + u(t - tau), unit step from t(1),
## reports x(t(k) - tau) = 1 + (x0 - 1) e^-(t(k) - tau - t(1)) for
## t(k) >= tau, zero before. Every interval of lagsim's grid takes the
## intended count of steps of the step as written (hn: the fewest, so h is
## hn up to rounding) and a negligible remainder; with hn itself some
## intervals leave a remainder of nearly a whole step.
%!test
%! cases = {0:0.1:10,           0.3,  0, 0.1
%!          linspace(0, 1, 10), 0,    2, 1/9
%!          0:0.125:10,         0.35, 0, 0.025     # intervals 0.1 and 0.025
%!          0:0.1:10,           0.33, 0, 0.01};    # intervals 0.03 and 0.07
%! for c = 1:rows (cases)
%!   [t, tau, x0, hn] = cases{c, :};
%!   [h, Ad, Bd] = lagstep (-1, 1, t, tau);
%!   assert (h, hn, -1e-12);
%!   d = lagsim_grid (t, tau);
%!   k = fix (d / h);
%!   assert (k, round (d / hn));
%!   assert (max (abs (d - k * h)) <= 1e-6 * h);
%!   assert (any (fix (d / hn) != round (d / hn)));
%!   X = lagsim (-1, 1, Ad, Bd, h, ones (size (t)), t, tau, x0);
%!   exact = (1 + (x0 - 1) * exp (-(t - tau - t(1)))) .* (t >= tau);
%!   assert (X, exact, 1e-14);
%! endfor

## Repeated sample times: their zero intervals are pure remainders, and
## with a delay each repeated time collapses with its own shifted time.
%!test
%! t = [0, 0.1, 0.2, 0.2, 0.3, 0.4, 0.4, 0.4, (5:20)/10];
%! for tau = [0, 0.2, 0.25]
%!   [h, Ad, Bd] = lagstep (-1, 1, t, tau);
%!   d = lagsim_grid (t, tau);
%!   k = fix (d / h);
%!   assert (max (abs (d - k * h)) <= 1e-6 * h);
%!   X = lagsim (-1, 1, Ad, Bd, h, ones (size (t)), t, tau, 0);
%!   assert (X, -expm1 (-(t - tau)) .* (t >= tau), 1e-14);
%! endfor

## Two sample times within the merge tolerance of one shifted time: the
## first collapses with it, the second stays a point 8e-7 after it, so the
## grid has intervals of 8e-7 and 0.1 - 8e-7, split by h = 8e-7.
%!test
%! t = [0, 0.1, 0.2, 0.3, 0.3 + 8e-7, (4:10)/10];
%! h = lagstep (-1, 1, t, 0.2);
%! assert (h, 8e-7, -1e-9);
%! d = lagsim_grid (t, 0.2);
%! k = fix (d / h);
%! assert (max (abs (d - k * h)) <= 1e-6 * h);

## steps: base steps per shortest sampling interval, a multiple of the
## fewest; the pair is zohpair's for h, B as a row or a column.
%!test
%! t = 0:0.125:10;
%! [h5, Ad, Bd] = lagstep (-1, 1, t, 0.35);
%! assert (lagstep (-1, 1, t, 0.35, 5), h5);
%! h = lagstep (-1, 1, t, 0.35, 10);
%! assert (h, 0.0125, -1e-12);
%! d = lagsim_grid (t, 0.35);
%! assert (fix (d / h), round (d / 0.0125));
%! assert (lagstep (-1, 1, [0 0.5 1], 0, 7), 0.5 / 7, -1e-15);
%! A = [0 1; -4 -1];
%! [h, Ad, Bd] = lagstep (A, [0 4], t, 0.35);
%! [Ad2, Bd2] = zohpair (A, [0; 4], h);
%! assert ({h, Ad, Bd}, {h5, Ad2, Bd2.'});

%!test
%! refused ({
%!   @() lagstep (-1, 1, 0:0.1:10, 0.1 * sqrt (2)), "lagstep:noStep", ...
%!   '^lagstep: the intervals 0\.04142135623730\d+ and 0\.05857864376269\d+ of the grid have no common base step: their ratio 1\.41421356237\d+ is no fraction with a denominator up to 1000$'
%!   @() lagstep (-1, 1, [0 1 1+pi], 0), "lagstep:noStep", ...
%!   '^lagstep: the intervals 1 and 3\.141592653589793 of the grid have no common base step: their ratio 3\.141592653589793 is no fraction'
%!   @() lagstep (-1, 1, [0 1e-8 1], 0), "lagstep:noStep", ...
%!   '^lagstep: the intervals 1e-08 and 0\.99999999 of the grid have no common base step: the longer takes at least 99999999 steps of the shorter, more than lagsim''s limit of 16777216 whole steps in one interval$'
%!   @() lagstep (-1, 1, cumsum ([0, 1, 1 + 1/997, 1 + 1/991, 1 + 1/983]), 0), "lagstep:noStep", ...
%!   '^lagstep: the intervals 1 and 1\.00101729399796\d* of the grid have no common base step: the longest step that divides them and the other intervals takes 97\d{7} whole steps in the interval 1\.00101729399796\d*, more than lagsim''s limit of 16777216$'
%!   @() lagstep (-1, 1, 1e6 + [0, 0.01, 0.02 + 2e-8, 0.03], 0), "lagstep:noStep", ...
%!   '^lagstep: the intervals 0\.0099999\d* and 0\.0100000\d* of the grid have no common base step: the step 0\.0099999\d* that divides the first splits the second into 1 whole steps and a remainder of 2\.\d*e-08, more than 1e-06 h$'
%!   @() lagstep (-1, 1, 0:0.125:10, 0.35, 4), "lagstep:value", ...
%!   '^lagstep: steps must be a multiple of 5 for this grid \(5, 10, 15, \.\.\.: the shortest sampling interval 0\.125 takes 5 base steps at the fewest\), but it is 4$'
%!   @() lagstep (-1, 1, [0 0.001 0.002], 0, 2^24 + 1), "lagstep:value", ...
%!   '^lagstep: steps = 16777217 takes 16777217 whole steps in the interval 0\.001, more than lagsim''s limit of 16777216$'
%!   @() lagstep (-1, 1, 0:0.1:1, 0, 0), "lagstep:value", ...
%!   '^lagstep: steps must be a positive whole number, but it is 0$'
%!   @() lagstep (-1, 1, 0:0.1:1, 0, 2.5), "lagstep:value", ...
%!   '^lagstep: steps must be a positive whole number, but it is 2\.5$'
%!   @() lagstep (-1, 1, 0:0.1:1, 0, [1 2]), "lagstep:size", ...
%!   '^lagstep: steps must be a positive whole number, but it is a 1x2 double$'
%!   @() lagstep (-1, 1, 0:0.1:1, 0, "5"), "lagstep:class", ...
%!   '^lagstep: steps must be a positive whole number, but it is a 1x1 char$'
%!   @() lagstep (-1, 1, 0:0.125:10, 20), "lagstep:value", ...
%!   '^lagstep: tau = 20 is too large: no sample time reaches it \(t\(81\) = 10 is the last\)$'
%!   @() lagstep (-1, 1, [0.5 1 2], 0.2), "lagstep:value", ...
%!   '^lagstep: t must start no later than the first delayed time: t\(1\) - tau = 0\.3 comes before t\(1\) = 0\.5$'
%!   @() lagstep (-1, 1, 0:4, -0.5), "lagstep:value", ...
%!   '^lagstep: tau must be finite and not negative, but it is -0\.5$'
%!   @() lagstep (-1, 1, 0:4, NaN), "lagstep:value", ...
%!   '^lagstep: tau must be finite and not negative, but it is NaN$'
%!   @() lagstep (-1, 1, 0:4, []), "lagstep:size", ...
%!   '^lagstep: tau must be a real scalar, but it is a 0x0 double$'
%!   @() lagstep (-1, 1, 0:4, 1i), "lagstep:class", ...
%!   '^lagstep: tau must be a real scalar, but it is a 1x1 complex double$'
%!   @() lagstep (-1, 1, [2 2 2], 0), "lagstep:value", ...
%!   '^lagstep: t must advance by more than rounding, but its samples span 0$'
%!   @() lagstep (-1, 1, [0 1 0.5], 0), "lagstep:value", ...
%!   '^lagstep: t must be finite and non-decreasing, but t\(3\) = 0\.5 follows t\(2\) = 1$'
%!   @() lagstep (-1, 1, [0 1 -Inf], 0), "lagstep:value", ...
%!   '^lagstep: t must be finite and non-decreasing, but t\(3\) = -Inf$'
%!   @() lagstep (-1, 1, 1, 0), "lagstep:size", ...
%!   '^lagstep: t must be a real vector of at least 2 sample times, but it is a 1x1 double$'
%!   @() lagstep (-1, 1, ones (2), 0), "lagstep:size", ...
%!   '^lagstep: t must be a real vector of at least 2 sample times, but it is a 2x2 double$'
%!   @() lagstep (-1, 1, {0, 1}, 0), "lagstep:class", ...
%!   '^lagstep: t must be a real vector of at least 2 sample times, but it is a 1x2 cell array$'
%!   @() lagstep (eye (2), [1 2 3], 0:4, 0), "lagstep:size", ...
%!   '^lagstep: B must be a real matrix with as many rows as A \(2\), or a row of 2 values, but it is a 1x3 double$'
%!   @() lagstep ([1 NaN], 1, 0:4, 0), "lagstep:size", ...
%!   '^lagstep: A must be a real square matrix, but it is a 1x2 double$'
%!   @() lagstep (1, Inf, 0:4, 0), "lagstep:value", ...
%!   '^lagstep: B must be finite, but it holds Inf at \(1,1\)$'
%!   @() lagstep (1, 1, 0:4), "lagstep:arguments", ...
%!   '^Invalid call to lagstep: expected 4 or 5 arguments \(A, B, t, tau, steps\), but 3 were given$'});
