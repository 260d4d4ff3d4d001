#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# The batch script of both jobs that submit.sh starts: a task of the array
# (its share of the Monte Carlo study) or the merge that follows it.
#
#   job.sh task  CODE_DIR OUT_DIR TRAJECTORIES SEED
#   job.sh merge CODE_DIR OUT_DIR TRAJECTORIES SEED COUNT
#
# CODE_DIR is examples/slurm (sbatch runs a copy of this script, so it
# cannot find its own folder). octave-cli comes from PATH; the plug-ins from
# LTISIM_MEX_DIR or the ltisim package (see mcshare). The Octave code is
# fixed: the arguments reach it only as environment variables, never as
# code. Any error ends the job with status 1 and its message on stderr,
# which is in the job's log.
set -euo pipefail

if ! { [[ ${1:-} == task ]] && (($# == 5)); } && ! { [[ ${1:-} == merge ]] && (($# == 6)); }; then
  echo "usage: job.sh task CODE_DIR OUT_DIR TRAJECTORIES SEED" >&2
  echo "       job.sh merge CODE_DIR OUT_DIR TRAJECTORIES SEED COUNT" >&2
  exit 2
fi
export MC_ROLE=$1 MC_CODE=$2 MC_OUT=$3 MC_TRAJECTORIES=$4 MC_SEED=$5 MC_COUNT=${6:-}

exec octave-cli --no-gui --no-init-file --no-history --eval '
  try
    addpath (getenv ("MC_CODE"));
    study = mcstudy ("trajectories", str2double (getenv ("MC_TRAJECTORIES")),
                     "seed", str2double (getenv ("MC_SEED")));
    if (strcmp (getenv ("MC_ROLE"), "task"))
      printf ("wrote %s\n", mctask (getenv ("MC_OUT"), study));
    else
      mcmerge (getenv ("MC_OUT"), study, str2double (getenv ("MC_COUNT")));
      printf ("wrote %s\n", fullfile (getenv ("MC_OUT"), "result.h5"));
    endif
  catch err
    fprintf (stderr, "error: %s\n", err.message);
    exit (1);
  end_try_catch'
