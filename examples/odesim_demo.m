## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## odesim demo: a two-input, two-output system on a coarse sample grid,
## simulated with odesim under zoh and foh beside the control package's
## lsim. Prints a table of the differences and writes odesim_demo.png into
## this file.
##
## Run from the repository root after `make`:
##   octave-cli --no-init-file --eval "run('examples/odesim_demo.m')"

outdir = demo_setup ();
pkg load control;

## A lightly damped oscillator (states 1, 2) driven by input 1 and by a
## first-order actuator (state 3) that input 2 drives. Output 1 is the
## position, output 2 the actuator state plus a little of input 2.
A = [  0     1     0
      -4  -0.8     1
       0     0    -2 ];
B = [  0     0
       1     0
       0     2 ];
C = [  1     0     0
       0     0     1 ];
D = [  0     0
       0   0.1 ];
x0 = [0.5, 0, 0];
sys = ss (A, B, C, D);

## Two smooth inputs, sampled every 0.25 s: coarse for an oscillation of
## about 2 rad/s, so that the hold assumption shows.
signal = @(tt) [1 - cos(0.8 * tt), sin(1.5 * tt)];
dt = 0.25;
t = (0:dt:12)';
u = signal (t);

y_zoh = odesim (A, B, C, D, u, t, x0);       # input held over each interval
y_foh = odesim (A, B, C, D, u, t, x0, 1);    # input linear between samples

## lsim takes the input as linear between samples (foh): its exact solution
## for that input. On the zoh discretisation of the system it gives the
## exact solution for a held input.
y_lsim = lsim (sys, u, t, x0');
y_lsim_zoh = lsim (c2d (sys, dt, "zoh"), u, t, x0');

## The response to the continuous input, from lsim on a grid 64 times finer,
## read at the coarse sample times.
fine = 64;
t_fine = (0:dt/fine:t(end))';
y_fine = lsim (sys, signal (t_fine), t_fine, x0');
y_true = y_fine(1:fine:end, :);

maxdiff = @(a, b) max (abs (a - b), [], 1);
printf ("odesim: 3 states, 2 inputs, 2 outputs, %d samples %g s apart\n\n", numel (t), dt);
printf ("largest difference                                output 1    output 2\n");
cases = {"odesim foh  vs lsim (input linear)",           y_foh, y_lsim
         "odesim zoh  vs lsim, zoh discretisation",      y_zoh, y_lsim_zoh
         "odesim zoh  vs lsim (input linear)",           y_zoh, y_lsim
         "odesim foh  vs continuous input (fine lsim)",  y_foh, y_true
         "odesim zoh  vs continuous input (fine lsim)",  y_zoh, y_true};
for k = 1:rows (cases)
  printf ("  %-46s %10.2e  %10.2e\n", cases{k, 1}, maxdiff (cases{k, 2}, cases{k, 3}));
endfor
printf ("\nEach method agrees with lsim's exact solution for the same input up to\n");
printf ("the error of one RK4 step per sample; on this coarse grid the choice of\n");
printf ("hold matters far more than that error.\n\n");

fig = figure ("visible", "off");
names = {"output 1: position", "output 2: actuator state + 0.1 u_2"};
for p = 1:2
  axes ("position", [0.07, 0.56 - 0.48 * (p - 1), 0.9, 0.37]);
  plot (t_fine, y_fine(:, p), "color", [0.6 0.6 0.6], "linewidth", 2, ...
        t, y_lsim(:, p), "s", "color", [0.85 0.2 0.1], "markersize", 7, ...
        t, y_zoh(:, p), "+", "color", [0 0.35 0.8], "markersize", 6, ...
        t, y_foh(:, p), "o", "color", [0.85 0.2 0.1], "markersize", 4);
  grid on;
  ylim ([-1.2, 1.4]);
  title (sprintf ("%s against t [s], sampled every %g s", names{p}, dt));
  if (p == 1)
    legend ("continuous input (lsim foh, 64 times finer)", "lsim foh", "odesim zoh", "odesim foh", ...
            "location", "north", "orientation", "horizontal");
  endif
endfor
png = fullfile (outdir, "odesim_demo.png");
print (fig, png, "-dpngcairo", "-S1000,760", "-F:5");
close (fig);
printf ("plot written to %s\n", png);
