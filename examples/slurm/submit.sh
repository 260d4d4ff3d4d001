#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Submits the Monte Carlo study of mcstudy.m to Slurm: a job array whose
# tasks each run their share as one ensemble call of lagsim, and a merge job
# that starts once every task has succeeded (afterok) and writes the result.
#
#   examples/slurm/submit.sh [options] [-- SBATCH_FLAG...]
#   examples/slurm/submit.sh --status DIR
#   examples/slurm/submit.sh --merge-only --out DIR [--merge-flags FLAGS] [-- SBATCH_FLAG...]
#
#   -n, --tasks N          tasks of the array (default 4)
#   -k, --trajectories K   trajectories of the study (default 100000)
#   -s, --seed S           seed of the study's draws (default 42)
#   -o, --out DIR          output folder, created if need be (default ./mc-out);
#                          it must hold no shares or result of an earlier run
#   -p, --partition P      partition of both jobs (default: the cluster's)
#   --task-flags FLAGS     sbatch flags for the tasks only, split at spaces,
#                          e.g. --task-flags "--mem=1G --time=20"
#   --merge-flags FLAGS    sbatch flags for the merge only, e.g. --merge-flags --mem=8G
#   --status DIR           per task and for the merge: pending (with Slurm's
#                          reason), running, done or failed; status 0 once the
#                          result is written, 1 after a failure, 3 until then
#   --merge-only           submit the merge of DIR's study again, alone (after
#                          a merge that failed; its tasks' shares must be there)
#   -h, --help             this text
#   -- SBATCH_FLAG...      flags for both sbatch calls, as they are,
#                          e.g. -- --time=30 --account=ctrl --cpus-per-task=2
#
# Options take their value as the next word or after '=' (--tasks=16).
# Before submitting, the time and memory asked for are checked against the
# partition's MaxTime, MaxMemPerNode and MaxMemPerCPU: Slurm accepts a job
# beyond them (EnforcePartLimits=NO, its default) and leaves it pending for
# ever.
#
# Every node needs octave-cli on PATH, this folder and the output folder at
# the same paths as here (a shared file system), and the plug-ins: the
# ltisim package installed (pkg install), or LTISIM_MEX_DIR naming a shared
# build's build/mex when you submit (it is handed to the tasks as an
# argument, whatever sbatch's --export). A failed task cancels the merge
# (--kill-on-invalid-dep=yes); its log says why.
set -euo pipefail

tasks=4
trajectories=100000
seed=42
out=mc-out
partition=
mode=submit
extra=()
task_flags=()
merge_flags=()

usage() {  # status: 0 for --help (to stdout), 2 after a wrong option
  sed -n '7,/^set -euo/{/^#/p}' "$0" | sed 's/^# \{0,1\}//' >&$(($1 == 0 ? 1 : 2))
  exit "$1"
}
fail() {
  echo "submit.sh: $*" >&2
  exit 1
}

while (($# > 0)); do
  case $1 in
    --*=*) set -- "${1%%=*}" "${1#*=}" "${@:2}" ;;   # --opt=value as --opt value
  esac
  case $1 in
    -n|--tasks|-k|--trajectories|-s|--seed|-o|--out|-p|--partition|--task-flags|--merge-flags|--status)
      (($# >= 2)) || fail "$1 needs a value"
      case $1 in
        -n|--tasks) tasks=$2 ;;
        -k|--trajectories) trajectories=$2 ;;
        -s|--seed) seed=$2 ;;
        -o|--out) out=$2 ;;
        -p|--partition) partition=$2 ;;
        --task-flags) read -r -a words <<<"$2"; task_flags+=("${words[@]}") ;;
        --merge-flags) read -r -a words <<<"$2"; merge_flags+=("${words[@]}") ;;
        --status) mode=status; out=$2 ;;
      esac
      shift 2 ;;
    --merge-only) mode=merge-only; shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) usage 0 ;;
    *) echo "submit.sh: unknown option '$1'" >&2; usage 2 ;;
  esac
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
command -v sbatch >/dev/null ||
  fail "no sbatch on PATH: this machine has no Slurm client commands (Debian: slurm-client)"

# --- the record of a submission: OUT/jobs.txt ------------------------------

# Lines name=value: the study (tasks, trajectories, seed), the jobs (array,
# merge) and the partition asked for (empty: the cluster's default).
record_value() {  # file name
  sed -n "s/^$2=//p" "$1" | tail -n 1
}
read_record() {  # folder: sets tasks, trajectories, seed, array, merge, partition
  local file=$1/jobs.txt
  [[ -r $file ]] || fail "$1 holds no jobs.txt: it is no output folder of submit.sh"
  tasks=$(record_value "$file" tasks) trajectories=$(record_value "$file" trajectories)
  seed=$(record_value "$file" seed) array=$(record_value "$file" array)
  merge=$(record_value "$file" merge) recorded_partition=$(record_value "$file" partition)
  [[ $tasks =~ ^[0-9]+$ && $trajectories =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ &&
     $array =~ ^[0-9]+$ && $merge =~ ^[0-9]+$ ]] || fail "$file is not a record of submit.sh"
}

# --- --status ----------------------------------------------------------------

# The last error line of a log, or "".
log_error() {
  [[ -r $1 ]] && grep -a '^error: ' "$1" | tail -n 1 | cut -c 1-400 || true
}

# One line per job: "<what> (job <id>): <state>", from squeue while Slurm
# holds the job (about MinJobAge, 300 s by default, after it ended), and from
# the files the job leaves after that.
status() {
  out=$(cd -- "$out" 2>/dev/null && pwd -P) || fail "no folder $1"
  read_record "$out"
  local -A state reason
  local id s r line held=yes
  if lines=$(squeue -h -r --states=all -j "$array,$merge" -o '%i|%T|%r' 2>/dev/null); then
    while IFS='|' read -r id s r; do
      [[ -n $id ]] || continue
      state[$id]=$s reason[$id]=$r
    done <<<"$lines"
  else
    held=no
  fi
  echo "study of $trajectories trajectories (seed $seed) in $tasks tasks, in $out"
  local i job log share error word failed=0 waiting=0
  for ((i = 1; i <= tasks + 1; i++)); do
    if ((i <= tasks)); then
      job=${array}_$i log=$out/logs/task-${array}_$i.out share=$out/share-$i.bin
      word="task $i (job $job)"
    else
      job=$merge log=$out/logs/merge-$merge.out share=$out/result.h5
      word="merge (job $job)"
    fi
    error=$(log_error "$log")
    s=${state[$job]:-}
    case $s in
      PENDING) line="pending (${reason[$job]})"; waiting=1 ;;
      RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED|RESIZING|SIGNALING|STAGE_OUT)
        line="running"; waiting=1 ;;
      COMPLETED) line="done: ${share##*/}" ;;
      '')
        if [[ -e $share ]]; then
          line="done: ${share##*/}"
        elif [[ -n $error ]]; then
          line="failed: $error"; failed=1
        elif [[ $held == no && -e $log ]]; then
          line="unknown: squeue does not answer; see $log"; waiting=1
        elif [[ $held == no ]]; then
          line="unknown: squeue does not answer, and it has left no log yet"; waiting=1
        elif [[ -e $log ]]; then
          line="ended without ${share##*/}: see $log"; failed=1
        else
          line="gone from squeue without a log (cancelled before it started?)"; failed=1
        fi ;;
      *) line="${s,,} (${reason[$job]})${error:+: $error}"; failed=1 ;;
    esac
    echo "$word: $line"
  done
  if [[ -e $out/result.h5 ]]; then exit 0; fi
  if ((failed)); then exit 1; fi
  exit 3
}
[[ $mode != status ]] || status "$out"

# --- checks of the study -------------------------------------------------------

# Whole numbers in the study's ranges (digits only, so that the arithmetic
# below cannot be handed anything else).
whole() {  # name value least most
  if ! [[ $2 =~ ^[0-9]{1,10}$ ]] || (( 10#$2 < $3 || 10#$2 > $4 )); then
    fail "$1 must be a whole number from $3 to $4, but it is '$2'"
  fi
}
if [[ $mode == merge-only ]]; then
  out=$(cd -- "$out" 2>/dev/null && pwd -P) || fail "no folder $out"
  read_record "$out"
  [[ -n $partition ]] || partition=$recorded_partition
  [[ ! -e $out/result.h5 ]] || fail "$out holds result.h5 already: the merge is done"
  earlier=$(squeue -h -j "$merge" -o %T 2>/dev/null) || true
  case $earlier in
    PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED)
      fail "merge job $merge of $out is ${earlier,,} still: cancel it first (scancel $merge)" ;;
  esac
fi
whole tasks "$tasks" 1 1000000
whole trajectories "$trajectories" 1 2147483647
whole seed "$seed" 0 4294967294
tasks=$((10#$tasks)) trajectories=$((10#$trajectories)) seed=$((10#$seed))
((tasks <= trajectories)) || fail "tasks ($tasks) must not outnumber trajectories ($trajectories)"

# --- the partition's limits ------------------------------------------------------

# sbatch's value of a flag among the words given (the last one wins), or
# the environment variable that sbatch reads for it.
flag_value() {  # long short env word...
  local long=$1 short=$2 value= i
  [[ -z $3 ]] || value=${!3:-}
  shift 3
  local words=("$@")
  for ((i = 0; i < ${#words[@]}; i++)); do
    case ${words[i]} in
      "$long"=*) value=${words[i]#*=} ;;
      "$long") value=${words[i + 1]:-} ;;
      "$short") [[ -z $short ]] || value=${words[i + 1]:-} ;;
      "$short"?*) [[ -z $short ]] || value=${words[i]#"$short"} ;;
    esac
  done
  echo "$value"
}

# Slurm's time ("minutes", "minutes:seconds", "hours:minutes:seconds",
# "days-hours", "days-hours:minutes", "days-hours:minutes:seconds") in
# seconds; "" for no limit, "bad" for what is none of those.
seconds() {
  local t=${1,,} days=0 h=0 m=0 s=0
  case $t in infinite|unlimited) echo ""; return ;; esac
  if [[ $t =~ ^([0-9]+)-([0-9]+)(:([0-9]+))?(:([0-9]+))?$ ]]; then
    days=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} m=${BASH_REMATCH[4]:-0} s=${BASH_REMATCH[6]:-0}
  elif [[ $t =~ ^([0-9]+)$ ]]; then
    m=${BASH_REMATCH[1]}
  elif [[ $t =~ ^([0-9]+):([0-9]+)$ ]]; then
    m=${BASH_REMATCH[1]} s=${BASH_REMATCH[2]}
  elif [[ $t =~ ^([0-9]+):([0-9]+):([0-9]+)$ ]]; then
    h=${BASH_REMATCH[1]} m=${BASH_REMATCH[2]} s=${BASH_REMATCH[3]}
  else
    echo bad; return
  fi
  echo $(((10#$days * 24 + 10#$h) * 3600 + 10#$m * 60 + 10#$s))
}

# Slurm's memory (a number with an optional K, M, G or T; megabytes
# without) in megabytes, rounded up; "" for none, "bad" for anything else.
megabytes() {
  local m=${1^^}
  [[ -n $m ]] || { echo ""; return; }
  [[ $m =~ ^([0-9]{1,15})([KMGT]?)B?$ ]] || { echo bad; return; }
  local n=$((10#${BASH_REMATCH[1]}))
  case ${BASH_REMATCH[2]} in
    K) echo $(((n + 1023) / 1024)) ;;
    G) echo $((n * 1024)) ;;
    T) echo $((n * 1024 * 1024)) ;;
    *) echo "$n" ;;
  esac
}

# Refuses, in one line, a job whose request lies beyond its partition's
# limits. Where scontrol cannot tell (no controller, no such partition),
# sbatch is left to answer.
check_limits() {  # who word...
  local who=$1
  shift
  local p t mem per cpus info max
  p=$(flag_value --partition -p SBATCH_PARTITION "$@")
  if [[ -z $p ]]; then
    p=$(scontrol show partition -o 2>/dev/null | grep -m 1 ' Default=YES ' |
        sed -n 's/^PartitionName=\([^ ]*\).*/\1/p') || true
    [[ -n $p ]] || return 0
  fi
  info=$(scontrol show partition -o "${p%%,*}" 2>/dev/null) || return 0
  limit() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $info"; }

  t=$(flag_value --time -t SBATCH_TIMELIMIT "$@")
  if [[ -n $t ]]; then
    [[ $(seconds "$t") != bad ]] || fail "$who: --time=$t is no time Slurm reads (minutes, or [days-]hours:minutes:seconds)"
    max=$(seconds "$(limit MaxTime)")
    if [[ -n $max && $max != bad && -n $(seconds "$t") ]] && (($(seconds "$t") > max)); then
      fail "$who: --time=$t is beyond partition $p's MaxTime of $(limit MaxTime), so it would never start (Slurm accepts it and leaves it pending); ask for less, or another --partition"
    fi
  fi
  mem=$(megabytes "$(flag_value --mem '' SBATCH_MEM_PER_NODE "$@")")
  per=$(megabytes "$(flag_value --mem-per-cpu '' SBATCH_MEM_PER_CPU "$@")")
  cpus=$(flag_value --cpus-per-task -c '' "$@")
  [[ $mem != bad ]] || fail "$who: --mem=$(flag_value --mem '' SBATCH_MEM_PER_NODE "$@") is no amount Slurm reads (megabytes, or a number with K, M, G or T)"
  [[ $per != bad ]] || fail "$who: --mem-per-cpu=$(flag_value --mem-per-cpu '' SBATCH_MEM_PER_CPU "$@") is no amount Slurm reads"
  [[ $cpus =~ ^[0-9]{1,6}$ ]] || cpus=1
  max=$(limit MaxMemPerNode)
  if [[ $max =~ ^[0-9]+$ ]]; then
    if [[ -n $mem ]] && ((mem > max)); then
      fail "$who: --mem=$(flag_value --mem '' SBATCH_MEM_PER_NODE "$@") ($mem MB) is beyond partition $p's MaxMemPerNode of $max MB, so it would never start (Slurm accepts it and leaves it pending); ask for less, or another --partition"
    fi
    if [[ -n $per ]] && ((per * 10#$cpus > max)); then
      fail "$who: --mem-per-cpu=$(flag_value --mem-per-cpu '' SBATCH_MEM_PER_CPU "$@") on $((10#$cpus)) CPUs ($((per * 10#$cpus)) MB) is beyond partition $p's MaxMemPerNode of $max MB, so it would never start (Slurm accepts it and leaves it pending); ask for less, or another --partition"
    fi
  fi
  max=$(limit MaxMemPerCPU)
  if [[ $max =~ ^[0-9]+$ && -n $per ]] && ((per > max)); then
    fail "$who: --mem-per-cpu=$(flag_value --mem-per-cpu '' SBATCH_MEM_PER_CPU "$@") ($per MB) is beyond partition $p's MaxMemPerCPU of $max MB, so it would never start (Slurm accepts it and leaves it pending); ask for less, or another --partition"
  fi
}

common=(--parsable)
[[ -z $partition ]] || common+=(--partition="$partition")
common+=("${extra[@]}")
task_argv=("${common[@]}" "${task_flags[@]}")
merge_argv=("${common[@]}" "${merge_flags[@]}")
if [[ $mode == submit ]]; then
  check_limits "the tasks" "${task_argv[@]}"
fi
check_limits "the merge" "${merge_argv[@]}"

# --- submission --------------------------------------------------------------------

# Until the jobs are accepted, a failure removes what this run made: the
# folders it created (empty ones only) and its file of sbatch's errors.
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
if [[ $mode == submit ]]; then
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
  for earlier in "$out"/share-*.bin "$out"/result.h5 "$out"/jobs.txt; do
    [[ ! -e $earlier ]] ||
      fail "$out holds the files of an earlier run (${earlier##*/}): choose another --out, or empty it"
  done
fi
mkdir -p -- "$out/logs"

# The plug-ins' folder, as an absolute path, for the tasks' command line.
mex=
if [[ -n ${LTISIM_MEX_DIR:-} ]]; then
  [[ -d $LTISIM_MEX_DIR ]] ||
    fail "LTISIM_MEX_DIR names $LTISIM_MEX_DIR, which is no folder here (it must be a build's build/mex on a file system every node sees)"
  mex=$(cd -- "$LTISIM_MEX_DIR" && pwd -P)
fi

# sbatch reads % in a log's name as a pattern; %% is a plain %.
logs=${out//%/%%}/logs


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

# sbatch ARGS...: the job id it printed; on a refusal one line saying why.
submit_job() {  # what arg...
  local what=$1 answer said
  shift
  if ! answer=$(sbatch "$@" 2>"$errors"); then
    said=$(grep -v '^[[:space:]]*$' "$errors" | tail -n 1)
    if grep -qiE 'unable to contact slurm controller|configuration (source|file)|connection refused|connect failure|socket timed out' "$errors"; then
      echo "submit.sh: no Slurm controller answered (tried $(tried)); nothing was submitted: ${said:-sbatch printed nothing}" >&2
    else
      echo "submit.sh: sbatch refused the $what: ${said:-it printed nothing}" >&2
    fi
    return 1
  fi
  cat -- "$errors" >&2    # sbatch's warnings, if any
  # --parsable prints "id" or "id;cluster".
  if ! [[ ${answer%%;*} =~ ^[0-9]+$ ]]; then
    echo "submit.sh: sbatch printed no job id for the $what but '${answer:0:200}' (with --test-only or --help among the flags it submits nothing)" >&2
    return 1
  fi
  echo "${answer%%;*}"
}

study_args=("$out" "$trajectories" "$seed")
if [[ $mode == submit ]]; then
  array=$(submit_job "array job" "${task_argv[@]}" --job-name=ltisim-mc --array="1-$tasks" \
    --output="$logs/task-%A_%a.out" "$here/job.sh" task "$here" "${study_args[@]}" "$mex") ||
    exit 1
  if ! merge=$(submit_job "merge job" "${merge_argv[@]}" --job-name=ltisim-mc-merge \
      --dependency="afterok:$array" --kill-on-invalid-dep=yes \
      --output="$logs/merge-%j.out" "$here/job.sh" merge "$here" "${study_args[@]}" "$tasks"); then
    scancel "$array" || true
    fail "so array job $array is cancelled"
  fi
  made=()   # accepted: the jobs will write into the folders
  printf '%s\n' "tasks=$tasks" "trajectories=$trajectories" "seed=$seed" "partition=$partition" \
    "array=$array" "merge=$merge" >"$out/jobs.txt"
  echo "array job $array: $tasks tasks, $trajectories trajectories (seed $seed), shares in $out/share-<task>.bin"
  echo "merge job $merge: after every task succeeded, writes $out/result.h5 and $out/bands.png"
else
  merge=$(submit_job "merge job" "${merge_argv[@]}" --job-name=ltisim-mc-merge \
    --output="$logs/merge-%j.out" "$here/job.sh" merge "$here" "${study_args[@]}" "$tasks") ||
    exit 1
  echo "merge=$merge" >>"$out/jobs.txt"
  echo "merge job $merge: merges the $tasks shares in $out into $out/result.h5 and $out/bands.png"
fi
echo "logs: $out/logs/task-${array}_<task>.out, $out/logs/merge-$merge.out"
echo "outcome: $0 --status $out"
if sacct -n -X -j "$array" -o JobID >/dev/null 2>&1; then
  echo "accounting: sacct -j $array,$merge"
fi
