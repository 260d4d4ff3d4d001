#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# The batch script of both jobs that submit.sh starts: a task of the array
# (its share of the Monte Carlo study) or the merge that follows it.
#
#   job.sh task  CODE_DIR OUT_DIR TRAJECTORIES SEED [MEX_DIR]
#   job.sh merge CODE_DIR OUT_DIR TRAJECTORIES SEED COUNT
#
# CODE_DIR is examples/slurm (sbatch runs a copy of this script, so it
# cannot find its own folder). octave-cli comes from PATH; the plug-ins
# from MEX_DIR when it is given and not empty (a build's build/mex, which
# submit.sh passes from LTISIM_MEX_DIR, so that the tasks find it whatever
# sbatch's --export), else from LTISIM_MEX_DIR or the ltisim package (see
# mcshare). The Octave code is fixed: the arguments reach it only as
# environment variables, never as code. Any error ends the job with status
# 1 and its message on stderr, which is in the job's log.
set -euo pipefail

if ! { [[ ${1:-} == task ]] && (($# == 5 || $# == 6)); } &&
   ! { [[ ${1:-} == merge ]] && (($# == 6)); }; then
  echo "usage: job.sh task CODE_DIR OUT_DIR TRAJECTORIES SEED [MEX_DIR]" >&2
  echo "       job.sh merge CODE_DIR OUT_DIR TRAJECTORIES SEED COUNT" >&2
  exit 2
fi
export MC_ROLE=$1 MC_CODE=$2 MC_OUT=$3 MC_TRAJECTORIES=$4 MC_SEED=$5 MC_COUNT=
if [[ $1 == merge ]]; then
  MC_COUNT=$6
elif [[ -n ${6:-} ]]; then
  export LTISIM_MEX_DIR=$6
fi

# A job started with --export=NONE or a short list may have no locale, and
# gnuplot then cannot write the plot's text (it warns that iconv failed):
# the C locale in UTF-8 where the environment names no UTF-8 one.
case ${LC_ALL:-${LC_CTYPE:-${LANG:-}}} in
  *[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*) ;;
  *) if locale -a 2>/dev/null | grep -qix 'c\.utf-\{0,1\}8'; then export LC_ALL=C.UTF-8; fi ;;
esac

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
