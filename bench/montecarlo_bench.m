## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## montecarlo_bench (out)
##
## The Monte Carlo example (examples/montecarlo.m) as make bench runs it:
## 10 000 trajectories, each way the fastest of three runs, into
## out/montecarlo.csv (way, workers, seconds, us per trajectory, the loop's
## time over the way's, identical to the loop), with one call of the whole
## ensemble beside the blocks of 32 pages.

function montecarlo_bench (out)
  warning ("off", "all");
  f = fopen (fullfile (out, "montecarlo.csv"), "w");
  fprintf (f, "way,workers,seconds,us_per_trajectory,loop_over_this,identical\n");
  cores = nproc ("all");
  runs = {montecarlo("quiet", true, "plot", false, "nproc", cores), ...
          montecarlo("quiet", true, "plot", false, "ways", {"ensemble"}, "block", 10000)};
  loop = runs{1}.ways(strcmp ({runs{1}.ways.name}, "loop"));
  for r = 1:numel (runs)
    for w = runs{r}.ways
      if (! isempty (w.skipped))
        continue;
      endif
      name = w.name;
      if (r == 2)
        name = "ensemble (one call)";
      elseif (strcmp (name, "ensemble"))
        name = "ensemble (32 pages a call)";
      endif
      same = "";
      if (! isempty (w.identical))
        same = ifelse_str (w.identical, "yes", "no");
      endif
      fprintf (f, "%s,%d,%.6g,%.6g,%.4g,%s\n", name, w.workers, w.seconds,
               w.us_per_trajectory, loop.seconds / w.seconds, same);
    endfor
  endfor
  fclose (f);
endfunction

function s = ifelse_str (c, a, b)
  if (c)
    s = a;
  else
    s = b;
  endif
endfunction
