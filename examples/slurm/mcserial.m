## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{result} =} mcserial (@var{outdir}, @var{study})
## Run a whole Monte Carlo study in this session, as one ensemble call, and write what the job array's merge writes.
##
## The serial counterpart of a job array: @code{mcshare (study, 1, K)} on
## every core (or @env{LTISIM_THREADS} threads), then @file{result.h5} and
## @file{bands.png} in @var{outdir} (an existing folder), exactly as
## @code{mcmerge} writes them: the responses, parameters and percentiles
## equal the merged ones bit for bit (only @code{shares} differs: one row).
##
## It needs the plug-ins as a task does: from the folder that
## @env{LTISIM_MEX_DIR} names, else the path or the installed package. From
## the repository root, with a build and an existing folder @file{out} (the
## semicolon keeps Octave from printing the whole result):
##
## @example
## LTISIM_MEX_DIR=$PWD/build/mex octave-cli --eval "addpath ('examples/slurm'); mcserial ('out', mcstudy ('trajectories', 1e4));"
## @end example
##
## @seealso{mcstudy, mcshare, mcmerge}
## @end deftypefn

function result = mcserial (outdir, study)
  if (nargin != 2)
    print_usage ();
  endif
  if (! isfolder (outdir))
    error ("mcserial: the output folder must exist, but %s does not", outdir);
  endif
  share = mcshare (study, 1, study.trajectories);
  share.shares = [share.first, share.last];
  result = write_result (outdir, study, rmfield (share, {"first", "last"}), "mcserial");
endfunction
