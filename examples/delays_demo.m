## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## A two-input, two-output plant with a different delay on every channel,
## simulated exactly by ltisim on an uneven grid, zoh and foh: a tank level
## and temperature driven by an inflow valve (0.8 s transport delay) and a
## heater (2.5 s), the temperature sensor reporting 0.3 s late. Prints when
## each channel first responds and writes delays_demo.png into
## build/examples. Run from the repository root: make demo
outdir = demo_setup ();

A = [-0.2 0; 0.05 -0.5];  B = [1 0; -0.2 0.8];  C = eye (2);  D = zeros (2);
t = sort ([0:0.25:12, 1.1, 3.3, 3.31, 7.77])';     # any non-decreasing grid
u = [(t >= 1) .* 0.5, (t >= 2) .* 1.0];            # valve opens at 1 s, heater at 2 s
opts = {"InputDelay", [0.8 2.5], "OutputDelay", [0 0.3]};
[y_zoh, ~, x] = ltisim ({A, B, C, D}, u, t, [], opts{:});
y_foh = ltisim ({A, B, C, D}, u, t, [], opts{:}, "Method", "foh");

printf ("ltisim: 2 states, 2 inputs with delays 0.8 s and 2.5 s, the second output 0.3 s late\n");
printf ("first sample with a response       level        temperature\n");
first = @(v) t(find (abs (v) > 0, 1));
printf ("  zoh                          %8.2f s     %8.2f s\n", first (y_zoh(:, 1)), first (y_zoh(:, 2)));
printf ("  foh                          %8.2f s     %8.2f s\n\n", first (y_foh(:, 1)), first (y_foh(:, 2)));

fig = figure ("visible", "off");
names = {"output 1: level", "output 2: temperature (sensor 0.3 s late)"};
for p = 1:2
  axes ("position", [0.07, 0.56 - 0.48 * (p - 1), 0.9, 0.37]);
  stairs (t, u(:, p), "color", [0.6 0.6 0.6]);
  hold on;
  plot (t, y_zoh(:, p), "+-", "color", [0 0.35 0.8], t, y_foh(:, p), "o-", "color", [0.85 0.2 0.1]);
  hold off;
  grid on;
  title (sprintf ("%s against t [s]", names{p}));
  if (p == 1)
    legend ("input of that channel (before its delay)", "zoh", "foh", "location", "southeast");
  endif
endfor
png = fullfile (outdir, "delays_demo.png");
print (fig, png, "-dpngcairo", "-S1000,760", "-F:5");
close (fig);
printf ("plot written to %s\n", png);
