## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {} percentile_bands (@var{t}, @var{P}, @var{levels}, @var{caption}, @var{target}, @var{id})
## Plot percentile bands of many responses: 5-95 % light, 25-75 % darker, the median as a line.
##
## @var{P} holds the percentiles at every time of @var{t}, one row per level
## of @var{levels} (five rows: the outer pair, the inner pair and the
## median, in ascending order). @var{caption} is the title. @var{target} is
## @code{true} to draw on the screen, or a file name to save the plot as PNG,
## drawn in an invisible figure so that no window system is needed
## (gnuplot's own PNG terminal when gnuplot is the toolkit, no Ghostscript).
##
## A plot that cannot be drawn or saved (no graphics toolkit, say) gives a
## warning with identifier @var{id}, never an error: the study it belongs to
## has its results either way.
##
## Used by @code{montecarlo} and by the job array's merge in
## @file{examples/slurm}.
## @end deftypefn

function percentile_bands (t, P, levels, caption, target, id)
  to_file = ischar (target);
  warning ("off", "Octave:gnuplot-graphics", "local");
  warning ("off", "print:nogs", "local");
  try
    if (to_file)
      fig = figure ("visible", "off");
    else
      fig = figure ();
    endif
    unwind_protect
      ## Room below the axes for the tick labels and the x-axis label, which
      ## the default layout clips at this size and font.
      axes ("position", [0.09, 0.14, 0.87, 0.77]);
      band = @(lo, hi, colour) fill ([t, fliplr(t)], [lo, fliplr(hi)], colour,
                                      "edgecolor", "none");
      band (P(1, :), P(5, :), [0.80, 0.86, 0.96]);
      hold on;
      band (P(2, :), P(4, :), [0.55, 0.68, 0.90]);
      plot (t, P(3, :), "color", [0.05, 0.20, 0.55], "linewidth", 2);
      hold off;
      grid on;
      xlim ([t(1), t(end)]);
      xlabel ("t (s)");
      ylabel ("y");
      title (caption);
      legend (sprintf ("%d-%d %%", levels(1), levels(5)),
              sprintf ("%d-%d %%", levels(2), levels(4)), "median",
              "location", "southeast");
      if (to_file)
        if (strcmp (graphics_toolkit (fig), "gnuplot"))
          device = "-dpngcairo";
        else
          device = "-dpng";
        endif
        print (fig, target, device, "-S900,600", "-F:8");
      endif
    unwind_protect_cleanup
      if (to_file && isfigure (fig))
        close (fig);
      endif
    end_unwind_protect
  catch err
    warning (id, "%s: no plot: %s", strtok (id, ":"), err.message);
  end_try_catch
endfunction
