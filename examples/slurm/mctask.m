## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{file} =} mctask (@var{outdir}, @var{study})
## One task of a Slurm job array: its share of the study, into a file named for the task.
##
## Reads the task's place in the array from the environment Slurm gives it:
## @env{SLURM_ARRAY_TASK_ID}, @env{SLURM_ARRAY_TASK_COUNT},
## @env{SLURM_ARRAY_TASK_MIN} and @env{SLURM_ARRAY_TASK_STEP} (1 when
## unset), so the ids need not start at 1. Task @code{min + (i - 1) step} runs
## share i of the count: trajectories @code{floor ((i - 1) K / count) + 1} to
## @code{floor (i K / count)} of the K of @var{study} (from @code{mcstudy}),
## as one ensemble call (@code{mcshare}) on as many threads as Slurm gave
## the task: @env{SLURM_CPUS_PER_TASK}, else @env{SLURM_CPUS_ON_NODE}, else
## 1 (at most 256), put into @env{LTISIM_THREADS} for the call.
##
## The share goes to @file{share-<task id>.bin} in @var{outdir} (an existing
## folder), in Octave's binary format (fast, and written without a copy of
## the responses), under a temporary name and renamed, so that a file of
## that name is always whole. Its variables: @code{study}, @code{count},
## @code{index}, @code{task_id}, @code{array_job_id}, and the share's
## @code{first}, @code{last}, @code{y}, @code{k}, @code{T} and @code{tau}.
## Any failure is an error; @file{job.sh} turns it into a non-zero exit
## status, and the merge then does not run.
##
## @seealso{mcstudy, mcshare, mcmerge}
## @end deftypefn

function file = mctask (outdir, study)
  if (nargin != 2)
    print_usage ();
  endif
  if (! isfolder (outdir))
    error ("mctask: the output folder must exist, but %s does not", outdir);
  endif
  id = slurm_count ("SLURM_ARRAY_TASK_ID", 0);
  count = slurm_count ("SLURM_ARRAY_TASK_COUNT", 1);
  low = slurm_count ("SLURM_ARRAY_TASK_MIN", 0);
  step = 1;
  if (! isempty (getenv ("SLURM_ARRAY_TASK_STEP")))
    step = slurm_count ("SLURM_ARRAY_TASK_STEP", 1);
  endif
  index = (id - low) / step + 1;
  if (! (index == fix (index) && index >= 1 && index <= count))
    error ("mctask: task %d is not one of the %d tasks %d, %d, ... of the array",
           id, count, low, low + step);
  endif
  if (count > study.trajectories)
    error ("mctask: the array must have at most one task per trajectory, but it has %d tasks for %d trajectories",
           count, study.trajectories);
  endif

  threads = 1;
  for name = {"SLURM_CPUS_PER_TASK", "SLURM_CPUS_ON_NODE"}
    if (! isempty (getenv (name{1})))
      threads = min (slurm_count (name{1}, 1), 256);
      break;
    endif
  endfor
  setenv ("LTISIM_THREADS", sprintf ("%d", threads));

  [first, last] = share_range (study.trajectories, index, count);
  share = mcshare (study, first, last);
  share.study = study;
  share.count = count;
  share.index = index;
  share.task_id = id;
  share.array_job_id = getenv ("SLURM_ARRAY_JOB_ID");
  file = fullfile (outdir, sprintf ("share-%d.bin", id));
  save_atomic (file, "-binary", share, "mctask");
endfunction

## A whole number of at least `least` from the environment variable `name`.
function n = slurm_count (name, least)
  text = getenv (name);
  n = str2double (text);
  if (! (isreal (n) && n == fix (n) && n >= least && n < 2^31))
    error ("mctask: %s must be a whole number of at least %d, but it is \"%s\" (does this run as a task of a Slurm job array?)",
           name, least, text);
  endif
endfunction
