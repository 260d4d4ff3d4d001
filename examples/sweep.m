## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {} sweep ()
## @deftypefnx {} {@var{out} =} sweep (@var{name}, @var{value}, @dots{})
## Parameter sweep of delayed step responses run serially, with parcellfun and on a cluster.
##
## Simulates the unit-step response of
## @code{wn^2 e^(-tau s) / (s^2 + 2 zeta wn s + wn^2)} for every
## combination of natural frequency wn, damping ratio zeta and delay tau
## (@code{sweep_case}: zohpair's pair for the base step, then lagsim), three
## ways:
##
## @table @asis
## @item serial
## a plain loop in this session;
## @item parcellfun
## the parallel package's @code{parcellfun} across the local cores;
## @item cluster
## the parallel package's @code{netcellfun} across the servers of a
## cluster, connected by @code{pconnect} with TLS and SRP authentication
## (the package's default).
## @end table
##
## It prints the time of each way, the speed-up over the serial loop and
## whether the results are identical to the serial ones (@code{isequal},
## every bit), and returns them in @var{out}.
##
## Options, as name-value pairs:
##
## @table @code
## @item "scale"
## grid density: 8*scale values of wn (1 to 4 rad/s) and of zeta (0.2 to
## 1), times 4 delays, so 256*scale^2 cases (default 2: 1024 cases, a few
## seconds for the serial loop on a 2-core machine (docs/sweep.md has the
## figures), and enough work per process for the parallel ways to pay off;
## smaller sweeps are dominated by their start-up).
## @item "tend"
## simulated time in seconds (default 30), sampled every 1/1024 s with a
## base step of 1/8192 s.
## @item "nproc"
## processes for parcellfun (default @code{nproc ()}).
## @item "ways"
## which ways to run, a cell array from @{"serial", "parcellfun",
## "cluster"@} (default all; the serial loop always runs, as the reference).
## @item "hosts"
## cluster servers for @code{pconnect} (default @{"127.0.0.1"@}).
## @item "start_server"
## start (and afterwards stop) a server on this machine with
## @code{pserver}; default true when @var{hosts} is @{"127.0.0.1"@}.
## Servers on other machines are started there beforehand.
## @item "server_user"
## the account that runs the server started here when this session runs as
## root (octave-pserver refuses to run as root); default none.
## @item "timeout"
## seconds to wait for the cluster connection (default 30).
## @item "quiet"
## print nothing (default false).
## @end table
##
## The cluster way needs a parallel package built with TLS-SRP support
## (GnuTLS), the authentication data that @code{parallel_generate_srp_data}
## writes (server files where each server looks for them, the client file
## here), and lagsim, zohpair and sweep_case at the same paths on every
## server as here (the script adds those folders to each server's path).
## When any of this is missing it is skipped with the reason.
##
## From the repository root after @code{make build}:
##
## @example
## octave-cli --eval "addpath ('examples'); sweep"
## octave-cli --eval "addpath ('examples'); sweep ('scale', 4)"
## octave-cli --eval "addpath ('examples'); sweep ('hosts', @{'node1', 'node2'@}, 'start_server', false)"
## @end example
##
## @seealso{sweep_case, lagsim, zohpair, parcellfun, netcellfun, pconnect, pserver}
## @end deftypefn

function out = sweep (varargin)

  opts = struct ("scale", 2, "tend", 30, "nproc", nproc (),
                 "ways", {{"serial", "parcellfun", "cluster"}},
                 "hosts", {{"127.0.0.1"}}, "start_server", [],
                 "server_user", "", "timeout", 30, "quiet", false);
  if (mod (numel (varargin), 2) != 0)
    error ("sweep: options come as name-value pairs, but %d arguments were given",
           numel (varargin));
  endif
  for k = 1:2:numel (varargin)
    name = varargin{k};
    if (! ischar (name) || ! isfield (opts, name))
      error ("sweep: unknown option %s (known: %s)", disp_name (name),
             strjoin (fieldnames (opts).', ", "));
    endif
    opts.(name) = varargin{k+1};
  endfor
  known_ways = {"serial", "parcellfun", "cluster"};
  if (! iscellstr (opts.ways))
    error ("sweep: ways must be a cell array of names from {%s}, but it is a %s",
           strjoin (strcat ("\"", known_ways, "\""), ", "), class (opts.ways));
  endif
  unknown = setdiff (opts.ways, known_ways);
  if (! isempty (unknown))
    error ("sweep: ways must be a cell array of names from {%s}, but it has \"%s\"",
           strjoin (strcat ("\"", known_ways, "\""), ", "), unknown{1});
  endif
  if (isempty (opts.start_server))
    opts.start_server = isequal (opts.hosts, {"127.0.0.1"});
  endif

  ## The plug-ins of the build and the functions of inst/ and of this folder;
  ## the cluster's servers get the same folders.
  here = fileparts (mfilename ("fullpath"));
  root = fileparts (here);
  if (exist ("lagsim") != 3)
    addpath (fullfile (root, "build", "mex"));
  endif
  if (! exist ("zohpair", "file"))
    addpath (fullfile (root, "inst"));
  endif
  dirs = unique ({fileparts(which ("lagsim")), fileparts(which ("zohpair")), here});

  ## The grid of cases, one row [wn, zeta, tau] each; the delays are whole
  ## multiples of the base step and of the sampling interval.
  wn = linspace (1, 4, 8 * opts.scale);
  zeta = linspace (0.2, 1, 8 * opts.scale);
  tau = [0, 0.25, 0.5, 1];
  [W, Z, T] = ndgrid (wn, zeta, tau);
  cases = num2cell ([W(:), Z(:), T(:)], 2);
  ## Only scalars in cfg: the handle carries it to every worker.
  cfg = struct ("tend", opts.tend, "rate", 1024, "h", 1 / 8192,
                "keep", 64);              # keep the response every 1/16 s
  fun = @(p) sweep_case (p, cfg);

  ways = struct ("name", {}, "workers", {}, "seconds", {}, "identical", {}, "skipped", {});

  tic;
  R = cell (numel (cases), 1);
  for k = 1:numel (cases)
    R{k} = sweep_case (cases{k}, cfg);
  endfor
  ways(1) = struct ("name", "serial loop", "workers", 1, "seconds", toc,
                    "identical", true, "skipped", "");
  ref = vertcat (R{:});

  have_parallel = ! isempty (pkg ("list", "parallel"));
  if (have_parallel)
    pkg load parallel;
  endif
  no_parallel = "the parallel package is not installed";

  if (any (strcmp (opts.ways, "parcellfun")))
    w = struct ("name", "parcellfun", "workers", min (opts.nproc, nproc ()),
                "seconds", NaN, "identical", false, "skipped", "");
    if (have_parallel)
      tic;
      Rp = parcellfun (opts.nproc, fun, cases, "UniformOutput", false,
                       "ChunksPerProc", 4, "VerboseLevel", 0);
      w.seconds = toc;
      w.identical = isequal (vertcat (Rp{:}), ref);
    else
      w.skipped = no_parallel;
    endif
    ways(end+1) = w;
  endif

  if (any (strcmp (opts.ways, "cluster")))
    w = struct ("name", sprintf ("netcellfun on %s", strjoin (opts.hosts, ", ")),
                "workers", NaN, "seconds", NaN, "identical", false, "skipped", "");
    if (have_parallel)
      [Rc, w.seconds, w.workers, w.skipped] = run_cluster (fun, cases, opts, dirs);
      if (isempty (w.skipped))
        w.identical = isequal (vertcat (Rc{:}), ref);
      endif
    else
      w.skipped = no_parallel;
    endif
    ways(end+1) = w;
  endif

  ## Overshoot of the underdamped cases against the closed form
  ## exp(-pi zeta / sqrt(1 - zeta^2)), which the delay leaves alone.
  under = Z(:) < 1;
  z = Z(under);
  overshoot_error = max (abs (ref(under, 1) - 100 * exp (-pi * z ./ sqrt (1 - z.^2))));

  if (! opts.quiet)
    printf ("### Sweep: %d step responses (%d wn x %d zeta x %d delays), %d samples each\n\n",
            numel (cases), numel (wn), numel (zeta), numel (tau), opts.tend * cfg.rate + 1);
    printf ("| way | processes | seconds | speed-up | identical to serial |\n");
    printf ("|---|---:|---:|---:|---|\n");
    for k = 1:numel (ways)
      w = ways(k);
      if (! isempty (w.skipped))
        printf ("| %s | | | | skipped: %s |\n", w.name, w.skipped);
      else
        printf ("| %s | %d | %.2f | %.2f | %s |\n", w.name, w.workers, w.seconds,
                ways(1).seconds / w.seconds, yes_no (w.identical));
      endif
    endfor
    printf ("\nlargest overshoot difference from exp(-pi zeta / sqrt(1 - zeta^2)), zeta < 1: %.1e %%\n",
            overshoot_error);
    printf ("(this machine: %d cores)\n", nproc ());
  endif

  if (nargout > 0)
    t = (0:opts.tend * cfg.rate) / cfg.rate;
    out = struct ("cases", [W(:), Z(:), T(:)], "t", t(1:cfg.keep:end),
                  "results", ref, "ways", ways, "overshoot_error", overshoot_error);
  endif

endfunction

function s = yes_no (b)
  if (b)
    s = "yes";
  else
    s = "NO";
  endif
endfunction

function s = disp_name (name)
  if (ischar (name))
    s = ["\"", name, "\""];
  else
    s = sprintf ("of class %s", class (name));
  endif
endfunction

## The cluster way: start a server here when asked, connect with TLS-SRP
## (the package's default), give every server our folders, run netcellfun,
## close and stop what was started. Returns the reason instead of raising
## when the cluster cannot be used.
function [R, seconds, workers, why] = run_cluster (fun, cases, opts, dirs)
  R = {};  seconds = NaN;  workers = NaN;  why = "";

  if (! exist ("parallel_generate_srp_data"))
    why = ["the installed parallel package has no TLS-SRP support ", ...
           "(no parallel_generate_srp_data)"];
    try
      sclose (pconnect (opts.hosts));
    catch err
      why = sprintf ("%s; pconnect: %s", why, err.message);
    end_try_catch
    return;
  endif
  srp = {fullfile(OCTAVE_HOME (), "share", "octave", "parallel-srp-data"), ...
         fullfile(pkg ("prefix"), "parallel-srp-data")};
  if (! any (cellfun (@(d) numel (dir (fullfile (d, "client"))) > 2, srp)))
    why = sprintf (["no client authentication data in %s or %s: create them once ", ...
                    "with parallel_generate_srp_data (\"username\")"], srp{:});
    return;
  endif

  pidfile = sprintf ("/tmp/.octave-%s.pid", gethostname ());
  started = false;
  if (opts.start_server)
    if (exist (pidfile, "file"))
      why = sprintf (["a server of the parallel package already runs here (%s); ", ...
                      "use it with \"start_server\", false, or stop it with pserver (\"kill\")"],
                     pidfile);
      return;
    endif
    ## The server's output goes to a file: a daemon holding a pipe of
    ## system () open would keep it waiting.
    octave = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
    logfile = [tempname(), "-pserver.log"];
    cmd = sprintf ("%s --no-gui --no-init-file --no-history --eval 'pkg load parallel; pserver ()'",
                   octave);
    if (getuid () == 0)
      if (isempty (opts.server_user))
        why = ["octave-pserver refuses to run as root: name a non-root account ", ...
               "for the server with \"server_user\""];
        return;
      endif
      cmd = sprintf ("runuser -u %s -- %s", opts.server_user, cmd);
    endif
    status = system (sprintf ("%s > %s 2>&1 < /dev/null", cmd, logfile));
    if (status != 0 || ! wait_for (@() exist (pidfile, "file"), 10))
      text = "no output";
      if (exist (logfile, "file"))
        lines = strsplit (strtrim (fileread (logfile)), "\n");
        text = lines{1};
        unlink (logfile);
      endif
      why = sprintf ("the server did not start (%s): %s", cmd, text);
      return;
    endif
    if (exist (logfile, "file"))
      unlink (logfile);
    endif
    started = true;
  endif

  conns = [];
  unwind_protect
    ## The server may take a moment before it accepts connections.
    t0 = time ();
    while (isempty (conns))
      try
        conns = pconnect (opts.hosts);
      catch err
        if (time () - t0 > opts.timeout)
          why = sprintf ("no connection to %s within %g s: %s",
                         strjoin (opts.hosts, ", "), opts.timeout, err.message);
          return;
        endif
        pause (0.5);
      end_try_catch
    endwhile
    setpath = sprintf ("addpath (%s);", strjoin (strcat ("'", dirs, "'"), ", "));
    info = network_get_info (conns);
    workers = sum ([info(! [info.local_machine]).nproc]);
    for k = 2:numel (conns)
      reval (setpath, conns(k));
    endfor
    tic;
    R = netcellfun (conns, fun, cases, "UniformOutput", false,
                    "ChunkSize", max (1, ceil (numel (cases) / (8 * workers))));
    seconds = toc;
  unwind_protect_cleanup
    if (! isempty (conns))
      sclose (conns);
    endif
    if (started)
      stop_server (pidfile);
    endif
  end_unwind_protect
endfunction

## Stops the server this script started, by the process id in its pid file.
function stop_server (pidfile)
  pid = str2double (fileread (pidfile));
  if (isfinite (pid) && pid > 1)
    kill (pid, 15);
    if (! wait_for (@() ! exist (pidfile, "file"), 10))
      kill (pid, 9);
      unlink (pidfile);
    endif
  endif
endfunction

function ok = wait_for (cond, seconds)
  t0 = time ();
  while (! (ok = logical (cond ())) && time () - t0 < seconds)
    pause (0.1);
  endwhile
endfunction
