## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## lagsim demo: a first-order lag and a lightly damped second-order plant,
## each driven by a step, simulated without and with an input delay.
## Prints a short table and writes lagsim_demo.png into build/examples.
##
## Run from the repository root after `make`:
##   octave-cli --no-init-file --eval "run('examples/lagsim_demo.m')"

outdir = demo_setup ();

## Sample times and base step are binary fractions, so that h divides every
## sampling interval exactly: the whole steps are then the exact solution.
t = 0:0.125:10;                    # sample times
u = double (t >= 1);               # unit step at t = 1
h = 0.03125;                       # base step

## First-order lag, time constant 2 s, input delay 1.5 s.
T = 2;  A1 = -1 / T;  B1 = 1 / T;  tau1 = 1.5;
[Ad1, Bd1] = zohpair (A1, B1, h);
x1 = lagsim (A1, B1, Ad1, Bd1, h, u, t, 0, 0);
[x1d, u1d] = lagsim (A1, B1, Ad1, Bd1, h, u, t, tau1, 0);
exact1 = (t >= 1 + tau1) .* (1 - exp (-(t - 1 - tau1) / T));

## Second-order plant, natural frequency 2 rad/s, damping 0.3, delay 0.8 s:
## the shifted times fall between samples, and the merged grid's intervals
## end in a short Euler step.
wn = 2;  zeta = 0.3;  tau2 = 0.8;
A2 = [0, 1; -wn^2, -2 * zeta * wn];  B2 = [0; wn^2];
[Ad2, Bd2] = zohpair (A2, B2, h);
x2 = lagsim (A2, B2, Ad2, Bd2, h, u, t, 0, [0; 0]);
## (On purpose: its warning, lagsim:remainder, is off for this call.)
was = warning ("off", "lagsim:remainder");
x2d = lagsim (A2, B2, Ad2, Bd2, h, u, t, tau2, [0; 0]);
warning (was);
exact2 = zeros (1, numel (t));
for k = find (t > 1 + tau2)   # the response is 0 until then
  [~, response] = zohpair (A2, B2, t(k) - tau2 - 1);  # step response at t - tau - 1
  exact2(k) = response(1);
endfor

printf ("lagsim: unit step at t = 1 s, sampled every %g s, base step h = %g s\n\n", t(2), h);
printf ("   t [s]   first order      delayed %.1f s   second order     delayed %.1f s\n", ...
        tau1, tau2);
for k = find (ismember (t, [0 1 2 2.5 3 4 5 6 8 10]))
  printf ("%7.1f   %14.10f   %14.10f   %14.10f   %14.10f\n", ...
          t(k), x1(k), x1d(k), x2(1, k), x2d(1, k));
endfor
printf ("\nlargest deviation of the delayed responses from the exact ones:\n");
printf ("  first order  %.1e  (delay a whole number of samples: whole base steps only)\n", ...
        max (abs (x1d - exact1)));
printf ("  second order %.1e  (shifted times between samples: Euler remainder steps)\n", ...
        max (abs (x2d(1, :) - exact2)));
k = find (t == 2.5);
printf ("delayed input applied at t = %g, %g, %g s: %g %g %g\n\n", t(k-1:k+1), u1d(k-1:k+1));

fig = figure ("visible", "off");
panels = {x1, x1d, sprintf("First-order lag, T = %g s, input delay %.1f s", T, tau1), tau1
          x2(1, :), x2d(1, :), sprintf("Second-order plant, wn = %g rad/s, zeta = %g, input delay %.1f s", wn, zeta, tau2), tau2};
for p = 1:2
  subplot (2, 1, p);
  hold on;
  stairs (t, u, "color", [0.5 0.5 0.5], "linewidth", 1.5);
  plot (t, panels{p, 1}, "color", [0 0.35 0.8], "linewidth", 2);
  plot (t, panels{p, 2}, "color", [0.85 0.2 0.1], "linewidth", 2);
  hold off;
  grid on;
  ylim ([-0.05, 1.45]);
  title (panels{p, 3});
  legend ("input u", "no delay", sprintf ("delay %.1f s", panels{p, 4}), "location", "southeast", "orientation", "horizontal");
endfor
xlabel ("t [s]");
png = fullfile (outdir, "lagsim_demo.png");
print (fig, png, "-dpngcairo", "-S1000,720", "-F:5");
close (fig);
printf ("plot written to %s\n", png);
