## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{result} =} mcmerge (@var{outdir}, @var{study}, @var{count})
## Gather the shares of a job array into one result, refusing unless every share is there exactly once.
##
## Reads every @file{share-*.bin} in @var{outdir} that the tasks of
## @code{mctask} wrote for @var{study} (from @code{mcstudy}) split into
## @var{count} shares, and checks them before it writes anything: each must
## belong to this study (an equal set-up) and to a split into @var{count},
## hold the trajectories of its place, and every place 1 to @var{count}
## must be filled by exactly one file. Otherwise it stops with an error
## that names every problem: the missing shares (with their trajectories),
## the duplicates (with their files), the files of other studies or other
## splits.
##
## Then it writes, in @var{outdir}:
##
## @table @file
## @item result.h5
## the variables of @var{result} (HDF5, which @code{load} reads back):
## @code{y}, K x N, row j the response of trajectory j at the times
## @code{t} (1 x N); beside it the parameters @code{k}, @code{T} and
## @code{tau}, K x 1 each; @code{study}, the set-up; @code{shares}, one row
## [first, last] per share; @code{levels} [5 25 50 75 95] and
## @code{percentiles}, 5 x N, the nearest-rank percentiles of y at every
## time. (HDF5 stores arrays row-major, so programs other than Octave see
## each matrix transposed: h5py reads @code{y} as N x K.)
## @item bands.png
## those percentiles as shaded bands around the median. Where no graphics
## toolkit can print (gnuplot is missing, say), a warning (mcmerge:plot)
## says so and the result stands.
## @end table
##
## The result is, bit for bit, that of @code{mcserial} for the same study,
## however the study was split.
##
## @seealso{mcstudy, mctask, mcserial}
## @end deftypefn

function result = mcmerge (outdir, study, count)
  if (nargin != 3)
    print_usage ();
  endif
  if (! isfolder (outdir))
    error ("mcmerge: the output folder must exist, but %s does not", outdir);
  endif
  K = study.trajectories;
  if (! (isnumeric (count) && isscalar (count) && count >= 1 && count == fix (count)
         && count <= K))
    error ("mcmerge: count must be a whole number from 1 to %d, but it is %s", K,
           value_text (count));
  endif

  ## Each share goes to its rows at once, so that the study is held about
  ## once, not once in shares and again merged.
  fields = {"study", "count", "index", "first", "last", "y", "k", "T", "tau"};
  files = dir (fullfile (outdir, "share-*.bin"));
  names = cell (1, count);         # the files that hold each share
  merged = struct ("y", zeros (K, numel (study.t)), "k", zeros (K, 1), "T", zeros (K, 1),
                   "tau", zeros (K, 1), "shares", zeros (count, 2));
  problems = {};
  for f = files(:).'
    try
      s = load (fullfile (outdir, f.name));
    catch err
      problems{end+1} = sprintf ("%s cannot be read: %s", f.name, err.message);
      continue;
    end_try_catch
    if (! all (isfield (s, fields)))
      problems{end+1} = sprintf ("%s is not a share (it lacks %s)", f.name,
                                 strjoin (fields(! isfield (s, fields)), ", "));
    elseif (! isequal (s.study, study))
      problems{end+1} = sprintf ("%s belongs to another study: %s", f.name,
                                 difference (s.study, study));
    elseif (! isequal (s.count, count))
      problems{end+1} = sprintf ("%s is a share of a split into %s, but this study is split into %d",
                                 f.name, value_text (s.count), count);
    elseif (! (isscalar (s.index) && any (s.index == 1:count)))
      problems{end+1} = sprintf ("%s is share %s, but the shares are 1 to %d",
                                 f.name, value_text (s.index), count);
    else
      [first, last] = share_range (K, s.index, count);
      if (! (s.first == first && s.last == last
             && isequal (size (s.y), [last - first + 1, numel(study.t)])))
        problems{end+1} = sprintf ("%s holds trajectories %d to %d, but share %d of %d is %d to %d",
                                   f.name, s.first, s.last, s.index, count, first, last);
        continue;
      endif
      j = first:last;
      merged.y(j, :) = s.y;
      merged.k(j) = s.k;
      merged.T(j) = s.T;
      merged.tau(j) = s.tau;
      merged.shares(s.index, :) = [first, last];
      names{s.index}{end+1} = f.name;
    endif
  endfor

  copies = cellfun ("numel", names);
  for i = find (copies > 1)
    [first, last] = share_range (K, i, count);
    problems{end+1} = sprintf ("share %d of %d (trajectories %d to %d) is there %d times: %s",
                               i, count, first, last, copies(i), strjoin (names{i}, ", "));
  endfor
  missing = find (copies == 0);
  if (! isempty (missing))
    list = cell (1, numel (missing));
    for m = 1:numel (missing)
      [first, last] = share_range (K, missing(m), count);
      list{m} = sprintf ("share %d (trajectories %d to %d)", missing(m), first, last);
    endfor
    verb = {"are", "is"}{1 + (numel (missing) == 1)};
    problems{end+1} = sprintf ("%d of %d shares %s missing: %s", numel (missing), count, verb,
                               strjoin (list, ", "));
  endif
  if (! isempty (problems))
    error ("mcmerge: %s cannot be merged:\n  %s", outdir, strjoin (problems, "\n  "));
  endif

  result = write_result (outdir, study, merged, "mcmerge");
endfunction

## How study s differs from the expected one.
function text = difference (s, expected)
  text = "another set-up";
  if (isstruct (s) && all (isfield (s, {"trajectories", "seed"})))
    mine = sprintf ("%s trajectories, seed %s", value_text (s.trajectories), value_text (s.seed));
    theirs = sprintf ("%d trajectories, seed %d", expected.trajectories, expected.seed);
    if (strcmp (mine, theirs))
      text = sprintf ("%s, but another set-up", mine);
    else
      text = sprintf ("%s, not %s", mine, theirs);
    endif
  endif
endfunction
