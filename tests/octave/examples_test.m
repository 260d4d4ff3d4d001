## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The examples' building blocks inside Octave: zohpair against a modal
## closed form, the sweep's step responses against the analytic delayed
## second-order response, and the sweep run by parcellfun and on a loopback
## cluster giving the serial results bit for bit, the Monte Carlo study's
## ensemble call and parcellfun giving its loop of single calls bit for bit,
## and no example hiding an Octave function. Run with build/mex, inst and examples on the path:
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
## failed once examples/ was on the path): with examples/ off the path and
## the packages loaded, none of its names is found.
%!test
%! here = fileparts (which ("sweep_case"));
%! files = dir (fullfile (here, "*.m"));
%! names = regexprep ({files.name}, '\.m$', "");
%! entries = strsplit (path (), pathsep ());
%! entry = entries{strcmp (cellfun (@make_absolute_filename, entries,
%!                                  "uniformoutput", false), here)};
%! rmpath (entry);
%! unwind_protect
%!   for p = {"control", "parallel"}
%!     if (! isempty (pkg ("list", p{1})))
%!       pkg ("load", p{1});
%!     endif
%!   endfor
%!   found = names(cellfun (@(name) exist (name) != 0, names));
%!   assert (isempty (found), "examples/ shadows %s", strjoin (found, ", "));
%! unwind_protect_cleanup
%!   addpath (entry);
%! end_unwind_protect
