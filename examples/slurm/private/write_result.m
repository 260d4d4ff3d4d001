## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The study's result from its trajectories, all of them in order (a struct
## of y, k, T, tau and the shares' [first, last] rows): result.h5 in
## outdir, and the percentile bands as bands.png beside it. A plot that
## cannot be drawn gives a warning (id:plot), never an error.
function result = write_result (outdir, study, merged, id)
  y = merged.y;
  K = rows (y);
  ## The nearest rank at every sample time: the ceil (p K / 100)-th smallest
  ## of the K values (each column of y holds one time's K values).
  levels = [5, 25, 50, 75, 95];
  percentiles = zeros (numel (levels), columns (y));
  for l = 1:numel (levels)
    percentiles(l, :) = nth_element (y, max (1, ceil (levels(l) * K / 100)), 1);
  endfor
  result = struct ("study", study, "t", study.t, "y", y, "k", merged.k, "T", merged.T,
                   "tau", merged.tau, "shares", merged.shares, "levels", levels,
                   "percentiles", percentiles);
  ## HDF5: no limit on a variable's size, and other programs read it too.
  ## The struct study goes last: Octave 7.3 crashes when it shuts down
  ## (a segmentation fault in H5close) after an HDF5 save failed past the
  ## start of a struct's or cell's group, so a full disk must meet the
  ## numeric arrays, whose failure it survives.
  save_atomic (fullfile (outdir, "result.h5"), "-hdf5",
               orderfields (result, [2:numfields(result), 1]), id);
  if (! exist ("percentile_bands", "file"))
    addpath (fileparts (fileparts (fileparts (mfilename ("fullpath")))));   # examples/
  endif
  ## Short enough for the picture's width at any count up to 2^31 - 1.
  caption = sprintf ("Step responses of k e^{-tau s} / (T s + 1), %d plants", K);
  percentile_bands (study.t, percentiles, levels, caption, fullfile (outdir, "bands.png"),
                    [id ":plot"]);
endfunction
