#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Submits the Monte Carlo study of mcstudy.m to Slurm: a job array whose
# tasks each run their share as one ensemble call of lagsim, and a merge job
# that starts once every task has succeeded (afterok) and writes the result.
#
#   examples/slurm/submit.sh [options] [-- SBATCH_FLAG...]
#
#   -n, --tasks N          tasks of the array (default 4)
#   -k, --trajectories K   trajectories of the study (default 100000)
#   -s, --seed S           seed of the study's draws (default 42)
#   -o, --out DIR          output folder, created if need be (default ./mc-out);
#                          it must hold no shares or result of an earlier run
#   -p, --partition P      partition of both jobs (default: the cluster's)
#   -- SBATCH_FLAG...      further flags for both sbatch calls, as they are,
#                          e.g. -- --time=30 --account=ctrl --cpus-per-task=2
#
# Every node needs octave-cli on PATH, this folder and the output folder at
# the same paths as here (a shared file system), and the plug-ins: the
# ltisim package installed (pkg install), or LTISIM_MEX_DIR naming a shared
# build's build/mex in the environment that sbatch passes on. A failed task
# cancels the merge (--kill-on-invalid-dep=yes); its log says why.
set -euo pipefail

tasks=4
trajectories=100000
seed=42
out=mc-out
partition=
extra=()

usage() {
  sed -n '7,16p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
fail() {
  echo "submit.sh: $*" >&2
  exit 1
}

while (($# > 0)); do
  case $1 in
    -n|--tasks|-k|--trajectories|-s|--seed|-o|--out|-p|--partition)
      (($# >= 2)) || fail "$1 needs a value"
      case $1 in
        -n|--tasks) tasks=$2 ;;
        -k|--trajectories) trajectories=$2 ;;
        -s|--seed) seed=$2 ;;
        -o|--out) out=$2 ;;
        -p|--partition) partition=$2 ;;
      esac
      shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) usage ;;
    *) echo "submit.sh: unknown option '$1'" >&2; usage ;;
  esac
done

# Whole numbers in the study's ranges (digits only, so that the arithmetic
# below cannot be handed anything else).
whole() {  # name value least most
  if ! [[ $2 =~ ^[0-9]{1,10}$ ]] || (( 10#$2 < $3 || 10#$2 > $4 )); then
    fail "$1 must be a whole number from $3 to $4, but it is '$2'"
  fi
}
whole tasks "$tasks" 1 1000000
whole trajectories "$trajectories" 1 2147483647
whole seed "$seed" 0 4294967294
tasks=$((10#$tasks)) trajectories=$((10#$trajectories)) seed=$((10#$seed))
((tasks <= trajectories)) || fail "tasks ($tasks) must not outnumber trajectories ($trajectories)"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
command -v sbatch >/dev/null ||
  fail "no sbatch on PATH: this machine has no Slurm client commands (Debian: slurm-client)"

# Until the array job is accepted, a failure removes what this run made:
# the folders it created (empty ones only) and its file of sbatch's errors.
made=()
errors=$(mktemp "${TMPDIR:-/tmp}/submit-sbatch.XXXXXX")
undo() {
  rm -f -- "$errors"
  local k
  for ((k = ${#made[@]} - 1; k >= 0; k--)); do
    rmdir -- "${made[k]}" 2>/dev/null || true
  done
}
trap undo EXIT
missing=()
folder=$out/logs
while [[ ! -d $folder ]]; do
  missing=("$folder" "${missing[@]}")
  folder=$(dirname -- "$folder")
done
mkdir -p -- "$out/logs"
for folder in "${missing[@]}"; do
  made+=("$(cd -- "$folder" && pwd -P)")
done
out=$(cd -- "$out" && pwd -P)
for earlier in "$out"/share-*.bin "$out"/result.h5; do
  [[ ! -e $earlier ]] ||
    fail "$out holds the files of an earlier run (${earlier##*/}): choose another --out, or empty it"
done

# sbatch reads % in a log's name as a pattern; %% is a plain %.
logs=${out//%/%%}/logs
common=(--parsable)
[[ -z $partition ]] || common+=(--partition="$partition")
common+=("${extra[@]}")

job_id() {  # sbatch --parsable prints "id" or "id;cluster"
  local id=${1%%;*}
  [[ $id =~ ^[0-9]+$ ]] || fail "sbatch answered '$1' instead of a job id"
  echo "$id"
}

# What sbatch tried to reach: the controller that its configuration file
# names, or, with no such file, a DNS SRV record (configless Slurm).
tried() {
  local conf=${SLURM_CONF:-/etc/slurm/slurm.conf} hosts port
  if [[ -r $conf ]]; then
    hosts=$(sed -n 's/^[[:space:]]*\(SlurmctldHost\|ControlMachine\)[[:space:]]*=[[:space:]]*\([^[:space:]#]*\).*/\2/Ip' \
      "$conf" | paste -sd, -)
    port=$(sed -n 's/^[[:space:]]*SlurmctldPort[[:space:]]*=[[:space:]]*\([^[:space:]#]*\).*/\1/Ip' "$conf" | head -n 1)
    echo "${hosts:-no SlurmctldHost} port ${port:-6817}, from $conf"
  elif [[ -n ${SLURM_CONF:-} ]]; then
    echo "SLURM_CONF=$conf, which cannot be read"
  else
    echo "no $conf, and no DNS SRV record of a controller"
  fi
}

if ! answer=$(sbatch "${common[@]}" --job-name=ltisim-mc --array="1-$tasks" \
    --output="$logs/task-%A_%a.out" \
    "$here/job.sh" task "$here" "$out" "$trajectories" "$seed" 2>"$errors"); then
  said=$(grep -v '^[[:space:]]*$' "$errors" | tail -n 1)
  if grep -qiE 'unable to contact slurm controller|configuration (source|file)|connection refused|connect failure|socket timed out' "$errors"; then
    fail "no Slurm controller answered (tried $(tried)); nothing was submitted: ${said:-sbatch printed nothing}"
  fi
  fail "sbatch refused the array job: ${said:-it printed nothing (status $?)}"
fi
cat -- "$errors" >&2    # sbatch's warnings, if any
array=$(job_id "$answer")
made=()                 # accepted: its tasks will write into the folders
if ! answer=$(sbatch "${common[@]}" --job-name=ltisim-mc-merge \
    --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --output="$logs/merge-%j.out" \
    "$here/job.sh" merge "$here" "$out" "$trajectories" "$seed" "$tasks"); then
  scancel "$array" || true
  fail "the merge job was not accepted, so array job $array is cancelled"
fi
merge=$(job_id "$answer")

echo "array job $array: $tasks tasks, $trajectories trajectories (seed $seed), shares in $out/share-<task>.bin"
echo "merge job $merge: after every task succeeded, writes $out/result.h5 and $out/bands.png"
echo "logs in $out/logs; follow with: squeue -j $array,$merge"
