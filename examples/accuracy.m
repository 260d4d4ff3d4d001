## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## Accuracy study of both plug-ins against exact solutions.
##
##  a. odesim, one RK4 step per sampling interval: fourth-order convergence
##     to the exact zoh and foh solutions as the sampling interval halves.
##  b. lagsim with delays that are whole multiples of the base step h: the
##     exact delayed zoh response, up to rounding.
##  c. lagsim when h does not divide the sampling intervals or the delay:
##     the error of the explicit Euler step over each remainder, and the
##     step lagstep chooses, which divides them in lagsim's arithmetic.
##
## Prints markdown tables and writes accuracy_odesim.png and
## accuracy_lagsim.png into outdir (build/examples under the repository
## root unless outdir is set before the run).
##
## Run from the repository root after `make build`:
##   octave-cli --no-gui --no-init-file --no-history --eval "run('examples/accuracy.m')"
##   octave-cli --no-gui --no-init-file --no-history --eval "outdir='/tmp/plots'; run('examples/accuracy.m')"

here = fileparts (mfilename ("fullpath"));
root = fileparts (here);
addpath (here);
demo_setup ();
addpath (fullfile (root, "inst"));
if (! exist ("outdir", "var") || isempty (outdir))
  outdir = fullfile (root, "build", "examples");
endif
[ok, msg] = mkdir (outdir);
if (! ok)
  error ("accuracy: cannot create %s: %s", outdir, msg);
endif
have_control = ! isempty (pkg ("list", "control"));
if (have_control)
  pkg load control;
endif

## Exact zoh response on the grid t: u(k,:) held over [t(k), t(k+1)],
## each interval crossed by the exact pair for its own length.
function y = exact_zoh (A, B, C, D, u, t, x0)
  n = rows (A);  N = numel (t);
  x = zeros (n, N);  x(:, 1) = x0(:);
  for k = 1:N-1
    [Ad, Bd] = zohpair (A, B, t(k+1) - t(k));
    x(:, k+1) = Ad * x(:, k) + Bd * u(k, :).';
  endfor
  y = (C * x).' + u * D.';
endfunction

## Exact foh response: u linear from u(k,:) to u(k+1,:) over [t(k), t(k+1)].
## With M = [A B 0; 0 0 I; 0 0 0], expm(M dt) holds G0 = integral of
## e^(A(dt-s)) B and G1 = integral of e^(A(dt-s)) B s over 0..dt, so that
## x(k+1) = e^(A dt) x(k) + G0 u(k) + G1 (u(k+1) - u(k)) / dt.
function y = exact_foh (A, B, C, D, u, t, x0)
  n = rows (A);  m = columns (B);  N = numel (t);
  M = [A, B, zeros(n, m); zeros(m, n + m), eye(m); zeros(m, n + 2*m)];
  x = zeros (n, N);  x(:, 1) = x0(:);
  for k = 1:N-1
    dt = t(k+1) - t(k);
    E = expm (M * dt);
    G0 = E(1:n, n+1:n+m);  G1 = E(1:n, n+m+1:end);
    x(:, k+1) = E(1:n, 1:n) * x(:, k) + G0 * u(k, :).' ...
                + G1 * (u(k+1, :) - u(k, :)).' / dt;
  endfor
  y = (C * x).' + u * D.';
endfunction

## Exact state of x' = A x + B u(t - tau), u held between samples, x = 0
## before the delay: x(t(k)) = z(t(k) - tau), where z runs undelayed from 0
## on the input's own grid. Each shifted time is reached from the sample
## before it by its own exact pair.
function X = exact_delayed (A, B, u, t, tau)
  n = rows (A);  N = numel (t);
  z = zeros (n, N);
  for k = 1:N-1
    [Ad, Bd] = zohpair (A, B, t(k+1) - t(k));
    z(:, k+1) = Ad * z(:, k) + Bd * u(k);
  endfor
  X = zeros (n, N);
  for k = find (t - tau >= t(1))
    s = t(k) - tau;
    j = find (t <= s, 1, "last");
    if (s == t(j))
      X(:, k) = z(:, j);
    else
      [Ad, Bd] = zohpair (A, B, s - t(j));
      X(:, k) = Ad * z(:, j) + Bd * u(j);
    endif
  endfor
endfunction

## Whole base steps and remainder of each interval, as lagsim takes them:
## trunc(dt / h) steps, then the rest.
function [steps, r] = split_intervals (t, h)
  dt = diff (t);
  steps = fix (dt / h);
  r = dt - steps * h;
endfunction

####################################################################
## a. odesim: order of convergence
####################################################################

## A stable 4-state, 2-input, 2-output system: a damped oscillation
## (-0.5 +- 2i) and two real modes (-1, -3), in coordinates that couple
## every state.
T = [1 0 1 0; 1 1 0 0; 0 1 1 1; 0 0 1 2];
A = T * blkdiag ([-0.5 2; -2 -0.5], -1, -3) / T;
B = [1 0; 0 0.5; 0.5 0; -1 1];
C = [1 0 0 0; 0 1 -1 0.5];
D = [0 0; 0.1 0];
x0 = [1 0 -0.5 0.2];
signal = @(tt) [sin(1.3 * tt) + 0.5 * cos(0.4 * tt), 1 - exp(-tt)];
tend = 10;

steps = [0.2 0.1 0.05 0.025 0.0125];
err = zeros (numel (steps), 2);          # columns: zoh, foh
lsim_check = zeros (1, 2);
for i = 1:numel (steps)
  dt = steps(i);
  t = (0:round (tend / dt)).' * dt;
  u = signal (t);
  ref = {exact_zoh(A, B, C, D, u, t, x0), exact_foh(A, B, C, D, u, t, x0)};
  for method = 0:1
    y = odesim (A, B, C, D, u, t, x0, method);
    err(i, method + 1) = max (abs (y(:) - ref{method + 1}(:)));
  endfor
  if (have_control)
    ## The control package's lsim: foh for a continuous model, and exactly
    ## the zoh recurrence for the model discretised with c2d.
    sys = ss (A, B, C, D);
    y_zoh = lsim (c2d (sys, dt, "zoh"), u, t, x0.');
    y_foh = lsim (sys, u, t, x0.');
    lsim_check = max (lsim_check, [max(abs(y_zoh(:) - ref{1}(:))), ...
                                   max(abs(y_foh(:) - ref{2}(:)))]);
  endif
endfor
order = log2 (err(1:end-1, :) ./ err(2:end, :));

printf ("### odesim: one RK4 step per sample, max |y - exact| over 0..%g s\n\n", tend);
printf ("4 states (eigenvalues -0.5 +- 2i, -1, -3), 2 inputs, 2 outputs; max |y| = %.2f.\n\n", ...
        max (abs (ref{2}(:))));
printf ("| dt | zoh error | order | foh error | order |\n");
printf ("|---:|---:|---:|---:|---:|\n");
for i = 1:numel (steps)
  if (i == 1)
    printf ("| %g | %.3e | | %.3e | |\n", steps(i), err(i, 1), err(i, 2));
  else
    printf ("| %g | %.3e | %.2f | %.3e | %.2f |\n", steps(i), err(i, 1), ...
            order(i-1, 1), err(i, 2), order(i-1, 2));
  endif
endfor
printf ("\norder = log2(e(dt) / e(dt/2)); exact solutions by expm of augmented matrices");
if (have_control)
  printf (",\nwhich agree with the control package's lsim to %.1e (zoh, on c2d) and %.1e (foh).\n\n", ...
          lsim_check);
else
  printf (".\n(control package not installed: no lsim cross-check.)\n\n");
endif

fig = figure ("visible", "off");
loglog (steps, err(:, 1), "o-", "linewidth", 2, "markersize", 8, ...
        steps, err(:, 2), "s-", "linewidth", 2, "markersize", 8, ...
        steps, err(1, 2) * (steps / steps(1)).^4, "k--", "linewidth", 1);
grid on;
xlabel ("sampling interval dt [s]");
ylabel ("max |y - exact|");
title ("odesim against the exact zoh and foh solutions: one RK4 step per sample");
legend ("zoh", "foh", "slope 4", "location", "southeast");
png_a = fullfile (outdir, "accuracy_odesim.png");
print (fig, png_a, "-dpngcairo", "-S900,640", "-F:5");
close (fig);

####################################################################
## b. lagsim, delay a whole number of base steps: exact
####################################################################

## Three real modes -1, -2, -3 (companion form), unit static gain.
A3 = [0 1 0; 0 0 1; -6 -11 -6];
B3 = [0; 0; 6];
dt = 0.125;  h = 0.03125;  q = dt / h;   # binary fractions: q = 4 exactly
t = (0:160) * dt;                          # 0..20 s
u = sin (0.8 * t) + (t >= 1);
[Ad, Bd] = zohpair (A3, B3, h);

printf ("### lagsim: delay a whole number of base steps\n\n");
printf ("3 states (poles -1, -2, -3), %d samples %g s apart, h = %g; reference: the\n", ...
        numel (t), dt, h);
printf ("delayed input applied step by step on the grid of h with zohpair's pair.\n\n");
printf ("| delay | in base steps | in samples | max \\|x - exact\\| | max \\|x\\| |\n");
printf ("|---:|---:|---:|---:|---:|\n");
for tau = [0, 0.75, 0.40625, 2.09375]
  X = lagsim (A3, B3, Ad, Bd, h, u, t, tau, zeros (3, 1));
  ## The delayed system from rest on the grid j*h, j = 0, 1, ...: during
  ## step j the input is u(k) with t(k) <= j*h - tau < t(k+1), zero before.
  d = round (tau / h);
  nfine = (numel (t) - 1) * q;
  x = zeros (3, 1);
  ref = zeros (3, numel (t));
  for j = 0:nfine-1
    if (j >= d)
      x = Ad * x + Bd * u(floor ((j - d) / q) + 1);
    else
      x = Ad * x;
    endif
    if (mod (j + 1, q) == 0)
      ref(:, (j + 1) / q + 1) = x;
    endif
  endfor
  printf ("| %g | %d | %g | %.1e | %.2f |\n", tau, d, tau / dt, ...
          max (abs (X(:) - ref(:))), max (abs (ref(:))));
endfor
printf ("\n");

####################################################################
## c. lagsim when h does not divide the intervals: the Euler remainder
####################################################################

## Each interval is crossed by trunc(dt/h) exact steps and one explicit
## Euler step over the remainder r. Euler's error over r is about
## r^2/2 |x''|, and those of all intervals add up, so the error follows r^2.
## Sample times that are decimal fractions add a trap: t = k*0.1 gives
## intervals of 0.09999999999999998 or 0.10000000000000003, and with
## h = 0.025 the shorter ones take three whole steps and a remainder of
## nearly a whole h.

function row = remainder_case (A, B, u, t, tau, h, ref)
  [Ad, Bd] = zohpair (A, B, h);
  ## The rounding trap and the remainders are shown here on purpose:
  ## lagsim's warnings about them (lagsim:stepRounding, lagsim:remainder)
  ## are off for these calls.
  warning ("off", "lagsim:stepRounding", "local");
  warning ("off", "lagsim:remainder", "local");
  X = lagsim (A, B, Ad, Bd, h, u, t, tau, zeros (rows (A), 1));
  e = max (abs (X(:) - ref(:)));
  ## Intervals of the grid lagsim runs on: the sample times merged with
  ## the shifted ones (a shifted time within 1e-6 of a sample is that sample).
  g = t;
  if (tau > 0)
    s = t - tau;
    s = s(s >= t(1));
    s = s(min (abs (s(:) - t(:).'), [], 2) > 1e-6);
    g = sort ([t, s]);
  endif
  [steps, r] = split_intervals (g, h);
  row = {h, min(steps), max(steps), max(r), e};
endfunction

function s = step_range (smin, smax)
  if (smin == smax)
    s = sprintf ("%d", smin);
  else
    s = sprintf ("%d-%d", smin, smax);
  endif
endfunction

function print_remainder_table (hs, rows_)
  printf ("| h | steps per interval | largest remainder | max \\|x - exact\\| |\n");
  printf ("|---|---:|---:|---:|\n");
  for k = 1:rows (rows_)
    [~, smin, smax, r, e] = rows_{k, :};
    printf ("| %s | %s | %.3g | %.1e |\n", hs{k}, step_range (smin, smax), r, e);
  endfor
  printf ("\n");
endfunction

N = 201;
## Base steps as written, and as lagstep gives them: the fewest steps per
## interval and four.
t_dec = (0:N-1) * 0.1;
t_bin = (0:N-1) * 0.125;
h_dec = [lagstep(A3, B3, t_dec, 0), lagstep(A3, B3, t_dec, 0, 4)];
h_bin = [lagstep(A3, B3, t_bin, 0), lagstep(A3, B3, t_bin, 0, 4)];
lagstep_label = @(h) sprintf ("lagstep: %.17g", h);
grids = {"decimal", t_dec, ...
         {"0.1 (dt)", "0.05 (dt/2)", "0.025 (dt/4)", "0.0125 (dt/8)", "0.03", "0.02 (dt/5)", ...
          "0.007", lagstep_label(h_dec(1)), lagstep_label(h_dec(2))}, ...
         [0.1, 0.05, 0.025, 0.0125, 0.03, 0.02, 0.007, h_dec]
         "binary",  t_bin, ...
         {"0.0625 (dt/2)", "0.03125 (dt/4)", "0.015625 (dt/8)", "0.03", "0.02", "0.007", ...
          lagstep_label(h_bin(1)), lagstep_label(h_bin(2))}, ...
         [0.0625, 0.03125, 0.015625, 0.03, 0.02, 0.007, h_bin]};
printf ("### lagsim: the Euler step over the remainder\n\n");
printf ("Same plant, no delay, %d samples; exact: each interval by its own zohpair.\n\n", N);
for g = 1:rows (grids)
  t = grids{g, 2};
  u = sin (0.8 * t) + (t >= 1);
  ref = exact_delayed (A3, B3, u, t, 0);
  hs = grids{g, 4};
  rows_ = cell (numel (hs), 5);
  for k = 1:numel (hs)
    rows_(k, :) = remainder_case (A3, B3, u, t, 0, hs(k), ref);
  endfor
  printf ("Sample times t = k * %g (%s fractions, dt = %g):\n\n", t(2), grids{g, 1}, t(2));
  print_remainder_table (grids{g, 3}, rows_);
endfor

## The delay must be divided as well: its shifted times split intervals.
t = (0:N-1) * 0.125;
u = sin (0.8 * t) + (t >= 1);
h_delay = lagstep (A3, B3, t, 0.35);
cases = {"0.03125", 0.03125, 0.75;  "0.03125", 0.03125, 0.40625
         "0.03125", 0.03125, 0.35;  "0.025 (divides both)", 0.025, 0.35
         lagstep_label(h_delay), h_delay, 0.35};
printf ("With a delay, t = k * 0.125:\n\n");
printf ("| h | delay | steps per interval | largest remainder | max \\|x - exact\\| |\n");
printf ("|---|---:|---:|---:|---:|\n");
for k = 1:rows (cases)
  [label, h, tau] = cases{k, :};
  ref = exact_delayed (A3, B3, u, t, tau);
  row = remainder_case (A3, B3, u, t, tau, h, ref);
  [~, smin, smax, r, e] = row{:};
  printf ("| %s | %g | %s | %.3g | %.1e |\n", label, tau, step_range (smin, smax), r, e);
endfor
printf ("\n");

## Error against h over a range of base steps, both grids, no delay.
hs = logspace (log10 (0.002), log10 (0.1), 240);
hs = unique ([hs, 0.1 ./ (1:50), 0.125 ./ (1:62)]);
hs = hs(hs >= 0.002 & hs <= 0.1);
sweep = zeros (numel (hs), 2);
rmax = zeros (numel (hs), 2);
for g = 1:rows (grids)
  t = grids{g, 2};
  u = sin (0.8 * t) + (t >= 1);
  ref = exact_delayed (A3, B3, u, t, 0);
  for k = 1:numel (hs)
    row = remainder_case (A3, B3, u, t, 0, hs(k), ref);
    [rmax(k, g), sweep(k, g)] = row{4:5};
  endfor
endfor
## Fit of error against remainder where the remainder is not negligible.
fit = rmax(:) > 1e-4 & sweep(:) > 1e-12;
slope = polyfit (log (rmax(fit)), log (sweep(fit)), 1)(1);
printf ("Over %d base steps from %g to %g on both grids, the error grows as r^%.2f\n", ...
        numel (hs), hs(1), hs(end), slope);
printf ("(least-squares slope of log error against log largest remainder).\n\n");

## Errors below 1e-16 (exactly zero) are drawn at 1e-16.
floor_level = 1e-16;
fig = figure ("visible", "off");
subplot (1, 2, 1);
loglog (hs, max (sweep(:, 1), floor_level), "o", "markersize", 3, ...
        hs, max (sweep(:, 2), floor_level), "x", "markersize", 4);
grid on;
axis ([1e-3, 0.1, 1e-16, 1]);
set (gca, "ytick", 10.^(-16:2:0), "xtick", [1e-3 1e-2 1e-1]);
xlabel ("base step h [s]");
title ("max |x - exact| against h");
legend ("t = k 0.1", "t = k 0.125", "location", "east");
subplot (1, 2, 2);
show = rmax(:, 1) > 0;
show2 = rmax(:, 2) > 0;
loglog (rmax(show, 1), sweep(show, 1), "o", "markersize", 3, ...
        rmax(show2, 2), sweep(show2, 2), "x", "markersize", 4, ...
        [1e-4 0.1], exp (polyfit (log (rmax(fit)), log (sweep(fit)), 1)(2)) * [1e-4 0.1].^slope, "k--");
grid on;
axis ([1e-4, 0.1, 1e-10, 1]);
set (gca, "ytick", 10.^(-10:2:0), "xtick", [1e-4 1e-3 1e-2 1e-1]);
xlabel ("largest Euler remainder r [s]");
title (sprintf ("max |x - exact| against remainder, slope %.2f", slope));
legend ("t = k 0.1", "t = k 0.125", "fit", "location", "southeast");
png_c = fullfile (outdir, "accuracy_lagsim.png");
print (fig, png_c, "-dpngcairo", "-S1300,560", "-F:5");
close (fig);

printf ("Choosing h: let it divide the sampling interval and the delay, so that\n");
printf ("every remainder vanishes and the result is the exact zoh response. With\n");
printf ("binary fractions (0.125, 0.03125) that holds exactly; with decimal sample\n");
printf ("times the intervals are off in the last bits, and the step as written\n");
printf ("(0.1, 0.025) leaves Euler remainders of nearly a whole step. lagstep\n");
printf ("(A, B, t, tau) gives the step that divides every interval of lagsim's grid\n");
printf ("in lagsim's own arithmetic, remainders at rounding level, with its pair.\n\n");
printf ("plots: %s\n       %s\n", png_a, png_c);
