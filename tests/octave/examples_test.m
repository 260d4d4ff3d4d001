## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The examples' building blocks inside Octave: zohpair against a modal
## closed form, the sweep's step responses against the analytic delayed
## second-order response, and the sweep run by parcellfun and on a loopback
## cluster giving the serial results bit for bit, the Monte Carlo study's
## ensemble call and parcellfun giving its loop of single calls bit for bit,
## the job array's study (examples/slurm) split any way giving its serial
## run bit for bit and its merge refusing an incomplete set of shares, and
## no example hiding an Octave function. Run with build/mex, inst, examples
## and examples/slurm on the path:
##   test ('tests/octave/examples_test.m')
## The cluster case needs a parallel package with TLS-SRP support and its
## authentication data; as root it also needs a non-root account for the
## server in the environment variable SWEEP_SERVER_USER. Without them it
## prints why it was skipped.

## zohpair for a diagonalisable system, A = V diag(l) V^-1:
## Ad = V diag(e^(l h)) V^-1, Bd = V diag((e^(l h) - 1) / l) V^-1 B,
## for real and complex modes and for a fast mode with a long step.
%!test
%! cases = {[-1, -2.5, -0.2], 0.3
%!          [-0.5 + 3i, -0.5 - 3i, -4], 0.05
%!          [-200, -1, -0.01], 2};
%! V = [1 0.5 0.2; -0.3 1 0.4; 0.1 -0.6 1];
%! B = [1 0; -1 2; 0.5 0.5];
%! for k = 1:rows (cases)
%!   [l, h] = cases{k, :};
%!   if (iscomplex (l))
%!     Vk = V * [1 1 0; 1i -1i 0; 0 0 1] / 2;    # conjugate pair of columns
%!   else
%!     Vk = V;
%!   endif
%!   A = real (Vk * diag (l) / Vk);
%!   Ad = real (Vk * diag (exp (l * h)) / Vk);
%!   Bd = real (Vk * diag (expm1 (l * h) ./ l) / Vk * B);
%!   [Ad2, Bd2] = zohpair (A, B, h);
%!   assert (Ad2, Ad, 1e-12);
%!   assert (Bd2, Bd, 1e-12);
%! endfor

## One case of the sweep: lagsim with zohpair's pair, base step dividing the
## sampling interval and the delay, is the analytic response of
## wn^2 e^(-tau s) / (s^2 + 2 zeta wn s + wn^2) to a unit step; the peak
## lies at tau + pi / wd with overshoot exp(-pi zeta / sqrt(1 - zeta^2)).
%!test
%! cfg = struct ("tend", 12, "rate", 1024, "h", 1 / 8192, "keep", 16);
%! for p = {[2, 0.3, 0.5], [3.5, 0.7, 0.25], [1, 0.2, 0]}
%!   [wn, zeta, tau] = num2cell (p{1}){:};
%!   r = sweep_case (p{1}, cfg);
%!   t = (0:cfg.tend * cfg.rate) / cfg.rate;
%!   t = t(1:cfg.keep:end);
%!   wd = wn * sqrt (1 - zeta^2);
%!   s = max (t - tau, 0);
%!   y = 1 - exp (-zeta * wn * s) .* (cos (wd * s) + zeta / sqrt (1 - zeta^2) * sin (wd * s));
%!   assert (r(5:end), y, 1e-12);
%!   assert (r(1), 100 * exp (-pi * zeta / sqrt (1 - zeta^2)), 1e-4);
%!   assert (abs (r(2) - (tau + pi / wd)) <= 1 / cfg.rate);
%! endfor

## The sweep serially and by parcellfun: the same grid of cases, and the
## parallel results identical to the serial ones, bit for bit and in order.
%!test
%! out = sweep ("scale", 0.5, "tend", 10, "ways", {"serial", "parcellfun"}, "quiet", true);
%! [W, Z, T] = ndgrid (linspace (1, 4, 4), linspace (0.2, 1, 4), [0 0.25 0.5 1]);
%! assert (out.cases, [W(:), Z(:), T(:)]);
%! assert (size (out.results), [64, 4 + numel(out.t)]);
%! assert ({out.ways.name}, {"serial loop", "parcellfun"});
%! if (isempty (pkg ("list", "parallel")))
%!   assert (out.ways(2).skipped, "the parallel package is not installed");
%! else
%!   assert (out.ways(2).skipped, "");
%!   assert (out.ways(2).identical);
%!   cfg = struct ("tend", 10, "rate", 1024, "h", 1 / 8192, "keep", 64);
%!   assert (out.results(37, :), sweep_case (out.cases(37, :), cfg));
%! endif
%! assert (out.overshoot_error < 1e-4);

%!error <unknown option "scael"> sweep ("scael", 2)
%!error <name-value pairs, but 1 arguments were given> sweep ("scale")
%!error <ways must be a cell array of names from \{"serial", "parcellfun", "cluster"\}, but it has "clustre"> sweep ("ways", {"serial", "clustre"})
%!error <ways must be a cell array of names from .*, but it is a char> sweep ("ways", "serial")

## The Monte Carlo study: the ensemble call and parcellfun give the loop of
## single calls bit for bit; every response is the closed form
## k (1 - e^(-(t - tau) / T)) after the delay and 0 before it (lagstep's h
## divides every interval, so lagsim is exact up to rounding: about an ulp
## of y per step, under 1e-13 over 300 steps); the bands are ordered, each
## the nearest-rank percentile at every time; and the median at the end
## lies within the bounds the closed form gives: every
## y(tend) = k (1 - e^(-(tend - tau) / T)) is at most k and at least
## (1 - e^(-(tend - tau) / max T)) k, and the nearest-rank median keeps both
## orders, so it lies between those fractions of the median gain (1e-12 of
## slack for the rounding). Trajectory j's draws depend on the seed and j
## alone, and the caller's generator state survives.
%!test
%! randn ("state", 7);  before = randn (1, 3);  randn ("state", 7);
%! out = montecarlo ("trajectories", 200, "repeat", 1, "quiet", true);
%! assert (randn (1, 3), before);
%! K = 200;  N = numel (out.t);
%! assert ({out.ways.name}, {"ensemble", "loop", "parcellfun"});
%! assert ([out.ways(1).identical, out.ways(1).differing], [true, 0]);
%! if (isempty (pkg ("list", "parallel")))
%!   assert (out.ways(3).skipped, "the parallel package is not installed");
%! else
%!   assert (out.ways(3).skipped, "");
%!   assert ([out.ways(3).identical, out.ways(3).differing], [true, 0]);
%! endif
%! assert (out.speedup.loop, out.ways(2).seconds / out.ways(1).seconds);
%! assert (size (out.X), [1, N, K]);
%! s = max (out.t - out.tau, 0);
%! assert (reshape (out.X, N, K), (out.k .* (1 - exp (-s(:) ./ out.T))), 1e-12);
%! assert (all (out.X(1, out.t < out.tau, :)(:) == 0));
%! assert (out.levels, [5 25 50 75 95]);
%! assert (size (out.percentiles), [5, N]);
%! assert (all (all (diff (out.percentiles) >= 0)));
%! ## each the nearest rank: the least y(t) with at least p % at or below it
%! Y = reshape (out.X, N, K);
%! for l = 1:5
%!   P = out.percentiles(l, :).';
%!   assert (all (sum (Y <= P, 2) >= out.levels(l) * K / 100));
%!   assert (all (sum (Y < P, 2) < out.levels(l) * K / 100));
%! endfor
%! gain = sort (out.k)(K / 2);
%! low = 1 - exp (-(out.t(end) - out.tau) / max (out.T));
%! assert (out.percentiles(3, end) <= gain * (1 + 1e-12));
%! assert (out.percentiles(3, end) >= low * gain * (1 - 1e-12));
%! few = montecarlo ("trajectories", 50, "ways", {"loop"}, "repeat", 1, "quiet", true);
%! assert ([few.k; few.T], [out.k(1:50); out.T(1:50)]);
%! assert (few.X, out.X(:, :, 1:50));
%! other = montecarlo ("trajectories", 50, "seed", 43, "ways", {"ensemble"}, "repeat", 1, "quiet", true);
%! assert (! any (other.k == few.k));

## The plot into a PNG file, drawn without a window system; where gnuplot is
## missing, a warning says why and the study still returns.
%!test
%! file = [tempname(), ".png"];
%! unwind_protect
%!   lastwarn ("");
%!   out = montecarlo ("trajectories", 20, "ways", {"ensemble"}, "repeat", 1,
%!                     "quiet", true, "plot", file);
%!   assert (size (out.percentiles), [5, numel(out.t)]);
%!   if (any (strcmp (available_graphics_toolkits (), "gnuplot"))
%!       && ! isempty (file_in_path (getenv ("PATH"), "gnuplot")))
%!     fid = fopen (file, "r");
%!     assert (fid >= 0, "no plot written: %s", lastwarn ());
%!     magic = fread (fid, 8, "uint8=>uint8")';
%!     fclose (fid);
%!     assert (magic, uint8 ([137 80 78 71 13 10 26 10]));
%!   else
%!     [~, id] = lastwarn ();
%!     assert (exist (file, "file") == 2 || strcmp (id, "montecarlo:plot"));
%!   endif
%! unwind_protect_cleanup
%!   if (exist (file, "file"))
%!     unlink (file);
%!   endif
%! end_unwind_protect

%!error <unknown option "trajectory" \(known: trajectories, seed, ways, repeat, block, nproc, plot, quiet\)> montecarlo ("trajectory", 10)
%!error <name-value pairs, but 3 arguments were given> montecarlo ("quiet", true, "seed")
%!error <ways must be a cell array of names from \{"ensemble", "loop", "parcellfun"\}, but it has "loops"> montecarlo ("ways", {"ensemble", "loops"})
%!error <trajectories must be a positive whole number, but it is 2\.5> montecarlo ("trajectories", 2.5)
%!error <plot must be true, false or a file name, but it is a 1 x 2 cell> montecarlo ("plot", {"a", "b"})

## The Monte Carlo study that examples/slurm runs as a Slurm job array,
## without Slurm: each task runs here with the environment a task of an
## array gets (its id, the array's count, lowest id and step, its CPUs).
%!function file = run_task (outdir, study, id, count, low, step, cpus)
%!  names = {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", ...
%!           "SLURM_ARRAY_TASK_STEP", "SLURM_CPUS_PER_TASK"};
%!  values = {id, count, low, step, cpus};
%!  threads = getenv ("LTISIM_THREADS");
%!  unwind_protect
%!    for i = 1:numel (names)
%!      setenv (names{i}, num2str (values{i}));
%!    endfor
%!    file = mctask (outdir, study);
%!  unwind_protect_cleanup
%!    cellfun (@unsetenv, names);
%!    setenv ("LTISIM_THREADS", threads);
%!  end_unwind_protect
%!endfunction

## A fresh folder, and the bit patterns of an array.
%!function d = scratch ()
%!  d = tempname ();
%!  mkdir (d);
%!endfunction
%!function b = bits (x)
%!  b = typecast (x(:), "uint64");
%!endfunction

## Whatever the split, the merged result is the serial run's bit for bit:
## 1, 3, 4 and 7 tasks (shares that start and end inside the study's blocks
## of 1024 draws), ids from 1, 0 or 5 in steps of 1 or 2, the tasks run in
## reverse order, each on 1 to 3 threads. Each share holds its place's
## trajectories, and the merge keeps them in order beside their parameters.
%!test
%! warning ("off", "mcserial:plot", "local");
%! warning ("off", "mcmerge:plot", "local");
%! study = mcstudy ("trajectories", 2100, "seed", 7);
%! dirs = {scratch()};
%! unwind_protect
%!   serial = mcserial (dirs{1}, study);
%!   assert (size (serial.y), [2100, 481]);
%!   assert (isequal (bits (load (fullfile (dirs{1}, "result.h5")).y), bits (serial.y)));
%!   for split = {[1, 1, 1], [3, 0, 1], [4, 5, 2], [7, 1, 1]}
%!     [count, low, step] = num2cell (split{1}){:};
%!     dirs{end+1} = d = scratch ();
%!     for i = count:-1:1
%!       id = low + (i - 1) * step;
%!       file = run_task (d, study, id, count, low, step, 1 + mod (i, 3));
%!       assert (file, fullfile (d, sprintf ("share-%d.bin", id)));
%!       s = load (file);
%!       first = floor ((i - 1) * 2100 / count) + 1;
%!       assert ([s.index, s.count, s.first, s.last], [i, count, first, floor(i * 2100 / count)]);
%!       assert (isequal (bits (s.y), bits (serial.y(s.first:s.last, :))),
%!               "share %d of %d differs from the serial run", i, count);
%!     endfor
%!     merged = mcmerge (d, study, count);
%!     for f = {"y", "k", "T", "tau", "percentiles"}
%!       assert (isequal (bits (merged.(f{1})), bits (serial.(f{1}))),
%!               "%s differs for %d tasks", f{1}, count);
%!     endfor
%!     assert (isequal (bits (load (fullfile (d, "result.h5")).y), bits (serial.y)));
%!     edges = floor ((0:count) * 2100 / count);
%!     assert (merged.shares, [edges(1:end-1) + 1; edges(2:end)].');
%!   endfor
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   cellfun (@(d) rmdir (d, "s"), dirs);
%! end_unwind_protect

## A task's threads are the CPUs Slurm gave it: --cpus-per-task when set,
## else the CPUs of the job on its node, else 1; at most 256, the plug-ins'
## limit.
%!test
%! cases = {"3", "8", "3"; "", "8", "8"; "", "", "1"; "300", "", "256"};
%! d = scratch ();
%! study = mcstudy ("trajectories", 10);
%! threads = getenv ("LTISIM_THREADS");
%! unwind_protect
%!   for c = 1:rows (cases)
%!     setenv ("SLURM_CPUS_ON_NODE", cases{c, 2});
%!     setenv ("SLURM_ARRAY_TASK_ID", "1");  setenv ("SLURM_ARRAY_TASK_COUNT", "1");
%!     setenv ("SLURM_ARRAY_TASK_MIN", "1");
%!     if (! isempty (cases{c, 1}))
%!       setenv ("SLURM_CPUS_PER_TASK", cases{c, 1});
%!     endif
%!     mctask (d, study);
%!     assert (getenv ("LTISIM_THREADS"), cases{c, 3});
%!     cellfun (@unsetenv, {"SLURM_CPUS_PER_TASK", "SLURM_CPUS_ON_NODE", ...
%!                          "SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", ...
%!                          "SLURM_ARRAY_TASK_MIN"});
%!   endfor
%! unwind_protect_cleanup
%!   setenv ("LTISIM_THREADS", threads);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (d, "s");
%! end_unwind_protect

## The merge refuses, writing nothing, unless every share of this study and
## split is there exactly once, and names each problem: a missing share
## with its trajectories, a duplicate with its files, a share of another
## study (another seed) or of another split.
%!test
%! study = mcstudy ("trajectories", 2100, "seed", 7);
%! other = scratch ();
%! file = run_task (other, mcstudy ("trajectories", 2100, "seed", 8), 3, 3, 1, 1, 1);
%! split4 = run_task (other, study, 4, 4, 1, 1, 1);
%! cases = {@(d) unlink (fullfile (d, "share-2.bin")), ...
%!          "1 of 3 shares is missing: share 2 \\(trajectories 701 to 1400\\)"
%!          @(d) cellfun (@unlink, fullfile (d, {"share-1.bin", "share-3.bin"})), ...
%!          "2 of 3 shares are missing: share 1 \\(trajectories 1 to 700\\), share 3 \\(trajectories 1401 to 2100\\)"
%!          @(d) copyfile (fullfile (d, "share-1.bin"), fullfile (d, "share-10.bin")), ...
%!          "share 1 of 3 \\(trajectories 1 to 700\\) is there 2 times: share-1.bin, share-10.bin"
%!          @(d) copyfile (file, fullfile (d, "share-3.bin")), ...
%!          ["share-3.bin belongs to another study: 2100 trajectories, seed 8, not 2100 ", ...
%!           "trajectories, seed 7\n.*1 of 3 shares is missing: share 3 \\(trajectories 1401 to 2100\\)"]
%!          @(d) copyfile (split4, fullfile (d, "share-9.bin")), ...
%!          "share-9.bin is a share of a split into 4, but this study is split into 3"};
%! dirs = {other};
%! unwind_protect
%!   for c = 1:rows (cases)
%!     dirs{end+1} = d = scratch ();
%!     for i = 1:3
%!       run_task (d, study, i, 3, 1, 1, 1);
%!     endfor
%!     cases{c, 1} (d);
%!     try
%!       mcmerge (d, study, 3);
%!       error ("case %d: merged", c);
%!     catch err
%!       pattern = ["mcmerge: ", regexptranslate("escape", d), " cannot be merged:\n.*", ...
%!                  cases{c, 2}];
%!       assert (! isempty (regexp (err.message, pattern, "once")), "case %d: %s", c, err.message);
%!     end_try_catch
%!     assert (! exist (fullfile (d, "result.h5"), "file"));
%!   endfor
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   cellfun (@(d) rmdir (d, "s"), dirs);
%! end_unwind_protect

## The study itself: every response is the closed form
## k (1 - e^(-(t - tau) / T)) after its delay and 0 before it (the base step
## divides every interval of every merged grid, so lagsim is exact up to
## rounding); the delays lie on the base step's grid; the percentiles are
## the nearest ranks at every time; the caller's generator state survives,
## and another seed draws other plants.
%!test
%! study = mcstudy ("trajectories", 1502, "seed", 3);
%! randn ("state", 5);  before = randn (1, 3);  randn ("state", 5);
%! s = mcshare (study, 1, 1502);
%! assert (randn (1, 3), before);
%! t = study.t;
%! assert (s.y, s.k .* (1 - exp (-max (t - s.tau, 0) ./ s.T)), 1e-12);
%! assert (all (s.y(t < s.tau) == 0));
%! assert (s.tau / study.h, round (s.tau / study.h));
%! assert (std (s.k), 0.2, 0.02);
%! assert (median (log (s.T)), log (1.5), 0.03);
%! assert (numel (unique (s.tau)) > 20);
%! d = scratch ();
%! unwind_protect
%!   warning ("off", "mcserial:plot", "local");
%!   r = mcserial (d, study);
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (d, "s");
%! end_unwind_protect
%! for l = 1:5
%!   P = r.percentiles(l, :);
%!   assert (all (sum (r.y <= P, 1) >= r.levels(l) * 1502 / 100));
%!   assert (all (sum (r.y < P, 1) < r.levels(l) * 1502 / 100));
%! endfor
%! o = mcshare (mcstudy ("trajectories", 1502, "seed", 4), 1, 1502);
%! assert (! any (o.k == s.k));

%!error <options are trajectories and seed, but "trajectory" was given> mcstudy ("trajectory", 10)
%!error <trajectories must be a whole number from 1 to 2\^31 - 1, but it is 0\.5> mcstudy ("trajectories", 0.5)
%!error <seed must be a whole number from 0 to 2\^32 - 2, but it is 4294967295> mcstudy ("seed", 2^32 - 1)
%!error <first and last must be whole numbers with 1 <= first <= last <= 10, but they are 3 and 11> mcshare (mcstudy ("trajectories", 10), 3, 11)
%!error <SLURM_ARRAY_TASK_ID must be a whole number of at least 0, but it is "" \(does this run as a task of a Slurm job array\?\)> mctask (tempdir (), mcstudy ())
%!error <count must be a whole number from 1 to 10, but it is 11> mcmerge (tempdir (), mcstudy ("trajectories", 10), 11)

## The plug-ins from LTISIM_MEX_DIR when it is set: a folder without them,
## or no folder at all, is an error that names it and says which.
%!test
%! d = scratch ();
%! old = getenv ("LTISIM_MEX_DIR");
%! cases = {d, [regexptranslate("escape", d), " holds none"]
%!          fullfile(d, "gone"), ["there is no folder ", regexptranslate("escape", fullfile (d, "gone"))]};
%! unwind_protect
%!   for c = 1:rows (cases)
%!     setenv ("LTISIM_MEX_DIR", cases{c, 1});
%!     fail ("mcshare (mcstudy ('trajectories', 10), 1, 10)",
%!           ["LTISIM_MEX_DIR must name a folder holding lagsim.mex, but ", cases{c, 2}]);
%!   endfor
%! unwind_protect_cleanup
%!   setenv ("LTISIM_MEX_DIR", old);
%!   rmdir (d);
%! end_unwind_protect

## The sweep on a cluster of one server started on 127.0.0.1 with TLS-SRP.
## It runs in a child Octave under `timeout`, so that a connection that
## never answers cannot hang the tests; a server it left behind is stopped
## by the process id in its pid file. Where the cluster cannot run, the
## reason is printed and the case passes only if the sweep gave one.
%!test
%! pidfile = sprintf ("/tmp/.octave-%s.pid", gethostname ());
%! had_server = exist (pidfile, "file");
%! dirs = {fileparts(which ("lagsim")), fileparts(which ("zohpair")), fileparts(which ("sweep"))};
%! script = sprintf (["addpath (%s); ", ...
%!                    "out = sweep ('scale', 0.5, 'tend', 10, 'ways', {'serial', 'cluster'}, ", ...
%!                    "'quiet', true, 'timeout', 20, 'server_user', '%s'); ", ...
%!                    "w = out.ways(2); printf ('identical=%%d skipped=%%s\\n', w.identical, w.skipped);"], ...
%!                   strjoin (strcat ("'", dirs, "'"), ", "), getenv ("SWEEP_SERVER_USER"));
%! cmd = sprintf ("timeout -k 5 120 %s --no-gui --no-init-file --no-history --eval \"%s\" 2>&1", ...
%!                fullfile (OCTAVE_HOME (), "bin", "octave-cli"), script);
%! unwind_protect
%!   [status, text] = system (cmd);
%! unwind_protect_cleanup
%!   if (! had_server && exist (pidfile, "file"))
%!     pid = str2double (fileread (pidfile));
%!     if (isfinite (pid) && pid > 1)
%!       kill (pid, 9);
%!     endif
%!     unlink (pidfile);
%!   endif
%! end_unwind_protect
%! if (status != 0)
%!   error ("child Octave exited with %d:\n%s", status, text);
%! endif
%! result = regexp (text, 'identical=(\d) skipped=([^\n]*)', "tokens", "once");
%! if (numel (result) != 2)
%!   error ("no result line in the child's output:\n%s", text);
%! endif
%! if (isempty (result{2}))
%!   assert (result{1}, "1");
%! else
%!   printf ("cluster way skipped: %s\n", result{2});
%! endif

## No example shadows a function of Octave or of its control and parallel
## packages (examples/demo.m once hid Octave's demo, so `demo odesim`
## failed once examples/ was on the path): with examples/ and
## examples/slurm off the path and the packages loaded, none of their names
## is found.
%!test
%! here = fileparts (which ("sweep_case"));
%! folders = {here, fullfile(here, "slurm")};
%! files = [dir(fullfile (folders{1}, "*.m")); dir(fullfile (folders{2}, "*.m"))];
%! names = regexprep ({files.name}, '\.m$', "");
%! entries = strsplit (path (), pathsep ());
%! absolute = cellfun (@make_absolute_filename, entries, "uniformoutput", false);
%! entries = entries(ismember (absolute, folders));
%! assert (numel (entries) == 2, "examples/ and examples/slurm must be on the path");
%! rmpath (entries{:});
%! unwind_protect
%!   for p = {"control", "parallel"}
%!     if (! isempty (pkg ("list", p{1})))
%!       pkg ("load", p{1});
%!     endif
%!   endfor
%!   found = names(cellfun (@(name) exist (name) != 0, names));
%!   assert (isempty (found), "examples/ shadows %s", strjoin (found, ", "));
%! unwind_protect_cleanup
%!   addpath (entries{:});
%! end_unwind_protect
