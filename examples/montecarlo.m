## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {} montecarlo ()
## @deftypefnx {} {@var{out} =} montecarlo (@var{name}, @var{value}, @dots{})
## Monte Carlo study of a delayed first-order plant: one ensemble call of lagsim against a loop of single calls and parcellfun.
##
## Simulates the unit-step response of
## @code{G(s) = k e^(-tau s) / (T s + 1)}, with tau = 0.8 s, for many
## plants whose gain k and time constant T are uncertain:
##
## @itemize
## @item k normal, mean 2, standard deviation 0.2 (10 %);
## @item T lognormal, median 1.5 s, log standard deviation 0.25
## (@code{T = 1.5 exp (0.25 z)}).
## @end itemize
##
## Each plant is @code{x' = -x / T + (k / T) u} with output y = x, sampled
## on @code{t = (0:300) / 20} (0 to 15 s every 0.05 s). The base step h is
## @code{lagstep}'s for this grid and delay (it divides every interval, so
## lagsim warns of no step rounding and the response is the exact
## zero-order-hold one), and the pair is the closed form of a first-order
## plant, @code{Ad = exp (a h)}, @code{Bd = b expm1 (a h) / a} with
## a = -1/T, b = k/T, computed once for all trajectories and used by every
## way (it is outside the timings).
##
## The trajectories are simulated three ways, each timed with tic/toc:
##
## @table @asis
## @item ensemble
## lagsim with the plants as pages (1 x 1 x K arrays of a, b, Ad and Bd;
## input, grid, delay and initial state shared), @var{block} pages per call
## (default 32), into a 1 x N x K array allocated before the timing, as
## the loop fills its own;
## @item loop
## a plain for loop of two-dimensional calls, one per trajectory, into a
## 1 x N x K array allocated before the timing;
## @item parcellfun
## the same single calls spread by the parallel package's
## @code{parcellfun} over @var{nproc} processes, in 8 chunks per process of
## consecutive trajectories: each chunk gets its trajectories' parameters
## as one matrix and sends back one array, so that the traffic between
## processes is paid per chunk, not per call. The time includes starting
## the workers (the first run of a session is the slowest).
## @end table
##
## The loop is the reference: the ensemble and parcellfun results are
## compared with it bit for bit (@code{isequal}, and the count of elements
## whose bit patterns differ). From the ensemble's result (or the loop's,
## when the ensemble is not run) it computes the 5, 25, 50, 75 and 95 %
## percentiles of y at every sample time, as the nearest rank: the
## @code{ceil (p K / 100)}-th smallest of the K values. With a window system
## it plots them as shaded bands around the median, and it saves that plot
## to a PNG file when asked.
##
## The draws are reproducible: the normal generator is seeded with
## @code{randn ("state", seed)} and draws a 2 x K matrix up front, column j
## holding trajectory j's two draws (z_k, z_T). So trajectory j's
## parameters depend only on the seed and j, not on how many trajectories
## are drawn. The generator's previous state is restored afterwards.
##
## Options, as name-value pairs:
##
## @table @code
## @item "trajectories"
## number of trajectories K (default 10000).
## @item "seed"
## seed of the normal generator (default 42).
## @item "ways"
## which ways to run, a cell array from @{"ensemble", "loop",
## "parcellfun"@} (default all).
## @item "repeat"
## how many times each way is run (default 3); the summary and the
## speed-ups use each way's fastest run, @var{out} keeps every run.
## @item "block"
## pages per ensemble call (default 32; K or more: one call). Every call
## returns an array of 8 N block bytes, which the host copies once more on
## return. Outputs below about 100 kB come from memory the host's allocator
## keeps and reuses; larger ones it tends to take fresh from the system and
## give back at once, and each of their pages then costs a fault on first
## touch. On the 2-core virtual machine of the project's benchmarks a fault
## costs about 16 us, more than the simulation of the page's trajectories:
## there 32 pages per call ran 12x faster than the loop and 1000 per call
## about 2x. On most machines a fault costs well under a microsecond.
## @item "nproc"
## processes for parcellfun (default @code{nproc ("all")}, every processor).
## @item "plot"
## @code{true} to plot on the screen, @code{false} for no plot, or a file
## name to save the plot as PNG (drawn in an invisible figure, so no window
## system is needed). Default: on the screen when there is a window system
## and @qcode{"quiet"} is false. A plot that cannot be drawn or saved gives
## a warning (montecarlo:plot), never an error.
## @item "quiet"
## print nothing (default false).
## @end table
##
## When the parallel package is not installed, the parcellfun way is
## skipped and its entry says why.
##
## @var{out} is a struct with the fields
##
## @table @code
## @item trajectories, seed, tau, h, t
## the study's set-up (t is 1 x N).
## @item k, T
## the parameters drawn, 1 x K each.
## @item X
## the responses, 1 x N x K as lagsim returns them (the ensemble's, or the
## loop's when the ensemble is not run).
## @item levels, percentiles
## [5 25 50 75 95] and the 5 x N percentiles of y, one row per level.
## @item ways
## one element per way run: @code{name}, @code{seconds} (fastest run),
## @code{runs} (every run's seconds), @code{us_per_trajectory},
## @code{identical} (true or false against the loop; empty for the loop
## itself, or when the loop is not run), @code{differing} (how many
## elements differ from the loop's in their bits; empty likewise),
## @code{workers} and @code{skipped} (the reason, or "").
## @item speedup
## @code{speedup.loop} = loop time / ensemble time and
## @code{speedup.parcellfun} = parcellfun time / ensemble time (NaN where
## a way did not run).
## @end table
##
## From the repository root after @code{make build}:
##
## @example
## octave-cli --eval "addpath ('examples'); montecarlo"
## octave-cli --eval "addpath ('examples'); montecarlo ('trajectories', 1e5, 'ways', @{'ensemble', 'loop'@})"
## octave-cli --eval "addpath ('examples'); montecarlo ('plot', 'montecarlo.png')"
## @end example
##
## @seealso{lagsim, lagstep, zohpair, sweep, parcellfun}
## @end deftypefn

function out = montecarlo (varargin)

  opts = struct ("trajectories", 10000, "seed", 42,
                 "ways", {{"ensemble", "loop", "parcellfun"}},
                 "repeat", 3, "block", 32, "nproc", nproc ("all"), "plot", [], "quiet", false);
  if (mod (numel (varargin), 2) != 0)
    error ("montecarlo: options come as name-value pairs, but %d arguments were given",
           numel (varargin));
  endif
  for k = 1:2:numel (varargin)
    name = varargin{k};
    if (! ischar (name) || ! isfield (opts, name))
      error ("montecarlo: unknown option %s (known: %s)", disp_name (name),
             strjoin (fieldnames (opts).', ", "));
    endif
    opts.(name) = varargin{k+1};
  endfor
  known_ways = {"ensemble", "loop", "parcellfun"};
  if (! iscellstr (opts.ways))
    error ("montecarlo: ways must be a cell array of names from {%s}, but it is a %s",
           strjoin (strcat ("\"", known_ways, "\""), ", "), class (opts.ways));
  endif
  unknown = setdiff (opts.ways, known_ways);
  if (! isempty (unknown))
    error ("montecarlo: ways must be a cell array of names from {%s}, but it has \"%s\"",
           strjoin (strcat ("\"", known_ways, "\""), ", "), unknown{1});
  endif
  if (isempty (opts.ways))
    error ("montecarlo: ways must name at least one way, but it is empty");
  endif
  check_count ("trajectories", opts.trajectories);
  check_count ("repeat", opts.repeat);
  check_count ("block", opts.block);
  check_count ("nproc", opts.nproc);
  if (! (isnumeric (opts.seed) && isreal (opts.seed) && isscalar (opts.seed)
         && isfinite (opts.seed)))
    error ("montecarlo: seed must be a finite real number, but it is %s",
           describe (opts.seed));
  endif
  if (! (isempty (opts.plot) || ischar (opts.plot)
         || (isscalar (opts.plot) && (islogical (opts.plot) || isnumeric (opts.plot)))))
    error ("montecarlo: plot must be true, false or a file name, but it is %s",
           describe (opts.plot));
  endif
  if (! (isscalar (opts.quiet) && (islogical (opts.quiet) || isnumeric (opts.quiet))))
    error ("montecarlo: quiet must be true or false, but it is %s", describe (opts.quiet));
  endif

  ## The plug-ins of the build and the functions of inst/.
  here = fileparts (mfilename ("fullpath"));
  root = fileparts (here);
  if (exist ("lagsim") != 3)
    addpath (fullfile (root, "build", "mex"));
  endif
  if (! exist ("lagstep", "file"))
    addpath (fullfile (root, "inst"));
  endif

  ## The draws, all up front: column j of z is trajectory j's (z_k, z_T).
  K = double (opts.trajectories);
  previous = randn ("state");
  randn ("state", opts.seed);
  z = randn (2, K);
  randn ("state", previous);
  gain = 2 * (1 + 0.1 * z(1, :));
  T = 1.5 * exp (0.25 * z(2, :));

  ## The grid, the delay, and a base step that divides every interval of the
  ## merged grid (0.05 itself does not: 0.15 - 0.1 is 0.04999999999999999).
  t = (0:300) / 20;
  N = numel (t);
  tau = 0.8;
  u = ones (1, N);
  h = lagstep (-1, 1, t, tau);

  ## Each plant's continuous and discrete pair, as pages (1 x 1 x K).
  a = reshape (-1 ./ T, 1, 1, K);
  b = reshape (gain ./ T, 1, 1, K);
  Ad = exp (a * h);
  Bd = b .* expm1 (a * h) ./ a;

  ways = struct ("name", {}, "seconds", {}, "runs", {}, "us_per_trajectory", {},
                 "identical", {}, "differing", {}, "workers", {}, "skipped", {});
  results = {};

  if (any (strcmp (opts.ways, "ensemble")))
    runs = zeros (1, opts.repeat);
    B = min (double (opts.block), K);
    X = zeros (1, N, K);
    for r = 1:opts.repeat
      tic;
      for first = 1:B:K
        pages = first:min (K, first + B - 1);
        X(:, :, pages) = lagsim (a(:, :, pages), b(:, :, pages), Ad(:, :, pages),
                                 Bd(:, :, pages), h, u, t, tau, 0);
      endfor
      runs(r) = toc;
    endfor
    ways(end+1) = way ("ensemble", runs, K, default_threads (), "");
    results{end+1} = X;
  endif

  if (any (strcmp (opts.ways, "loop")))
    runs = zeros (1, opts.repeat);
    X = zeros (1, N, K);
    for r = 1:opts.repeat
      tic;
      for j = 1:K
        X(:, :, j) = lagsim (a(j), b(j), Ad(j), Bd(j), h, u, t, tau, 0);
      endfor
      runs(r) = toc;
    endfor
    ways(end+1) = way ("loop", runs, K, 1, "");
    results{end+1} = X;
  endif

  if (any (strcmp (opts.ways, "parcellfun")))
    workers = min ([opts.nproc, nproc("all"), K]);
    if (isempty (pkg ("list", "parallel")))
      ways(end+1) = way ("parcellfun", [], K, workers,
                         "the parallel package is not installed");
      results{end+1} = [];
    else
      pkg load parallel;
      ## Chunks of columns [a; b; Ad; Bd], 8 per process; each runs its
      ## single calls and sends back one 1 x N x M array. (One cell per
      ## trajectory, even grouped by "ChunksPerProc", sends back K arrays
      ## one by one: at K = 10000 that took ten times as long as the calls.)
      ## The handles carry the shared operands to the workers.
      P = [a(:), b(:), Ad(:), Bd(:)].';
      edges = round (linspace (0, K, min (K, 8 * workers) + 1));
      chunks = arrayfun (@(c) P(:, edges(c)+1:edges(c+1)), 1:numel (edges) - 1,
                         "UniformOutput", false);
      one = @(p) lagsim (p(1), p(2), p(3), p(4), h, u, t, tau, 0);
      chunk = @(Q) cat (3, cellfun (one, num2cell (Q, 1), "UniformOutput", false){:});
      runs = zeros (1, opts.repeat);
      for r = 1:opts.repeat
        tic;
        R = parcellfun (workers, chunk, chunks, "UniformOutput", false,
                        "VerboseLevel", 0);
        X = cat (3, R{:});
        runs(r) = toc;
        clear R;
      endfor
      ways(end+1) = way ("parcellfun", runs, K, workers, "");
      results{end+1} = X;
    endif
  endif

  ## Bit for bit against the loop: isequal, and the elements whose bit
  ## patterns differ (isequal takes -0 for +0; a NaN never equals itself).
  names = {ways.name};
  reference = find (strcmp (names, "loop"));
  if (! isempty (reference))
    Xref = results{reference};
    for w = find (! strcmp (names, "loop") & cellfun ("isempty", {ways.skipped}))
      Xw = results{w};
      same_size = isequal (size (Xw), size (Xref));
      if (same_size)
        ways(w).differing = nnz (typecast (Xw(:), "uint64") != typecast (Xref(:), "uint64"));
      else
        ways(w).differing = numel (Xref);
      endif
      ways(w).identical = same_size && isequal (Xw, Xref) && ways(w).differing == 0;
    endfor
  endif

  ## The percentiles of y = x at every sample time: the nearest rank, the
  ## ceil(p K / 100)-th smallest of the K values (none when no way ran).
  ran = find (cellfun ("isempty", {ways.skipped}), 1);
  levels = [5, 25, 50, 75, 95];
  X = [];
  percentiles = zeros (numel (levels), 0);
  if (! isempty (ran))
    X = results{ran};
    ranks = max (1, ceil (levels * K / 100));
    Y = sort (reshape (X, N, K), 2);
    percentiles = Y(:, ranks).';
    clear Y;
  endif

  speedup = struct ("loop", ratio (ways, "loop", "ensemble"),
                    "parcellfun", ratio (ways, "parcellfun", "ensemble"));

  if (! opts.quiet)
    summary (ways, speedup, K, N, t, tau, h, opts, percentiles, levels, gain);
  endif

  if (isempty (opts.plot))
    opts.plot = ! opts.quiet && have_window_system ();
  endif
  if ((ischar (opts.plot) || opts.plot) && ! isempty (X))
    percentile_bands (t, percentiles, levels,
                      sprintf ("Step responses of k e^{-%g s} / (T s + 1), %d draws of k and T", tau, K),
                      opts.plot, "montecarlo:plot");
  endif

  if (nargout > 0)
    out = struct ("trajectories", K, "seed", opts.seed, "tau", tau, "h", h, "t", t,
                  "k", gain, "T", T, "X", X, "levels", levels,
                  "percentiles", percentiles, "ways", ways, "speedup", speedup);
  endif

endfunction

function w = way (name, runs, K, workers, skipped)
  if (isempty (runs))
    seconds = NaN;
  else
    seconds = min (runs);
  endif
  w = struct ("name", name, "seconds", seconds, "runs", runs,
              "us_per_trajectory", 1e6 * seconds / K, "identical", [],
              "differing", [], "workers", workers, "skipped", skipped);
endfunction

## Time of way `slow` over time of way `fast`, NaN unless both ran.
function r = ratio (ways, slow, fast)
  s = [ways(strcmp ({ways.name}, slow)).seconds];
  f = [ways(strcmp ({ways.name}, fast)).seconds];
  r = NaN;
  if (isscalar (s) && isscalar (f))
    r = s / f;
  endif
endfunction

## Threads of one ensemble call: LTISIM_THREADS when it is set to 1..256,
## else every core (as the plug-ins read it).
function n = default_threads ()
  n = str2double (getenv ("LTISIM_THREADS"));
  if (! (n >= 1 && n <= 256 && n == fix (n)))
    n = nproc ("all");  # the plug-in's own default: every processor
  endif
endfunction

function summary (ways, speedup, K, N, t, tau, h, opts, percentiles, levels, gain)
  printf ("### Monte Carlo: %d step responses of k e^(-%g s) / (T s + 1), %d samples each (t = %g to %g s), seed %g\n\n",
          K, tau, N, t(1), t(end), opts.seed);
  printf ("base step h = %.17g; times: fastest of %d runs (first run in brackets)\n\n",
          h, opts.repeat);
  printf ("| way | workers | seconds | us per trajectory | ensemble speed-up | identical to the loop |\n");
  printf ("|---|---:|---:|---:|---:|---|\n");
  ensemble = ways(strcmp ({ways.name}, "ensemble"));
  for w = ways
    if (! isempty (w.skipped))
      printf ("| %s | | | | | skipped: %s |\n", w.name, w.skipped);
      continue;
    endif
    if (strcmp (w.name, "loop"))
      same = "(reference)";
    elseif (isempty (w.identical))
      same = "not compared (the loop did not run)";
    elseif (w.identical)
      same = "yes";
    else
      same = sprintf ("NO: %d of %d elements differ", w.differing, K * N);
    endif
    if (isscalar (ensemble))
      up = sprintf ("%.1f", w.seconds / ensemble.seconds);
    else
      up = "";
    endif
    printf ("| %s | %d | %.4f (%.4f) | %.2f | %s | %s |\n", w.name, w.workers,
            w.seconds, w.runs(1), w.us_per_trajectory, up, same);
  endfor
  printf ("\nensemble speed-up over the loop: %.1f, over parcellfun: %.1f\n",
          speedup.loop, speedup.parcellfun);
  if (! isempty (percentiles))
    printf ("y(%g), percentiles %s %%: %s(median gain %.4f)\n", t(end),
            strjoin (arrayfun (@num2str, levels, "uniformoutput", false), "/"),
            sprintf ("%.4f ", percentiles(:, end)), nearest_rank (gain, 50));
  endif
  printf ("(this machine: %d cores, load average %s)\n", nproc ("all"), load_average ());
endfunction

function v = nearest_rank (x, p)
  s = sort (x);
  v = s(max (1, ceil (p * numel (x) / 100)));
endfunction

function s = load_average ()
  s = "unknown";
  [fid, msg] = fopen ("/proc/loadavg", "r");
  if (fid >= 0)
    s = strjoin (strsplit (strtrim (fgetl (fid))) (1:3), " ");
    fclose (fid);
  endif
endfunction

function check_count (name, v)
  if (! (isnumeric (v) && isreal (v) && isscalar (v) && v >= 1 && v == fix (v)
         && isfinite (v)))
    error ("montecarlo: %s must be a positive whole number, but it is %s", name,
           describe (v));
  endif
endfunction

function s = describe (v)
  if ((isnumeric (v) || islogical (v)) && isscalar (v))
    s = num2str (v);
  elseif (ischar (v) && rows (v) <= 1)
    s = ["\"", v, "\""];
  else
    s = sprintf ("a %s %s", strjoin (arrayfun (@num2str, size (v), "uniformoutput", false), " x "),
                 class (v));
  endif
endfunction

function s = disp_name (name)
  if (ischar (name))
    s = ["\"", name, "\""];
  else
    s = sprintf ("of class %s", class (name));
  endif
endfunction
