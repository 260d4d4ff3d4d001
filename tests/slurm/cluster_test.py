# SPDX-License-Identifier: BSD-3-Clause
"""The Monte Carlo study of examples/slurm on a real Slurm cluster of one
node that this test starts: munged, slurmctld and slurmd, each with its own
socket, ports, pid file, state and logs in a temporary folder, all on
127.0.0.1 (nothing leaves the machine, and nothing touches the system's own
munge or Slurm services, running or not).

    python3 tests/slurm/cluster_test.py --source SRC --octave OCTAVE_CLI --mex MEX_DIR

It installs the packages it needs (scripts/install-deps test-slurm), submits
the study with examples/slurm/submit.sh as an array of 4 tasks and its
merge, and checks that
  - before the controller runs, submit.sh says in one line that no
    controller answered, naming the host and port it tried, and leaves
    no output folder behind;
  - every task and the merge complete, and the merged result equals a serial
    run of the same study in one octave-cli bit for bit (responses,
    parameters, percentiles), and holds every share's parameters and
    responses at that share's place;
  - an array whose tasks fail (no plug-ins where LTISIM_MEX_DIR points)
    ends with its tasks FAILED, their logs naming the cause, and the merge
    cancelled instead of waiting forever.
It prints the serial run's time, the array's (submission to merge done) and
that of an array of empty tasks with its dependent job (the scheduler's own
share), and asserts nothing about them.

Runs as root only (it starts the daemons, which run jobs as the submitter);
otherwise it exits with status 77, which ctest reports as skipped. The
daemons it started are stopped by their process ids (TERM, then KILL), also
when a step fails or the test is interrupted; on a failure it prints the
tail of every log and keeps the folder.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
TASKS = 4
TRAJECTORIES = 4099     # shares of unequal sizes that cross the study's blocks of 1024
SEED = 11
# The node's memory as the cluster knows it (less than any test machine has,
# so that slurmd accepts it), and a partition with time and memory limits
# below it, under Slurm's default EnforcePartLimits=NO: there a request
# beyond the limits is accepted and pends for ever.
NODE_MB = 2000
LIMITED, LIMITED_MINUTES, LIMITED_MB = "short", 5, 1000
FINISHED = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "OUT_OF_MEMORY", "NODE_FAIL",
            "PREEMPTED", "BOOT_FAIL", "DEADLINE"}


class Failure(Exception):
    pass


def die_with_parent():
    """In a daemon before exec: TERM when this test's process ends, however."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Daemons:
    """The daemons this test started, each in the foreground as its child."""

    def __init__(self):
        self.started = []   # (name, process)

    def start(self, name, argv, env, log):
        with open(log, "ab") as out:
            process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.started.append((name, process))

    def check(self):
        for name, process in self.started:
            if process.poll() is not None:
                raise Failure(f"{name} (pid {process.pid}) exited with status {process.returncode}")

    def stop(self):
        for name, process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    print(f"{name} (pid {process.pid}) ignored TERM for 15 s: KILL")
                    process.kill()
                    process.wait(timeout=15)
        self.started.clear()


def wait_for(what, ready, timeout, daemons):
    """Polls ready() until it is true; fails after `timeout` seconds or when a daemon died."""
    end = time.monotonic() + timeout
    while True:
        daemons.check()
        if ready():
            return
        if time.monotonic() > end:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(0.1)


def run(argv, env, timeout, check=True):
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(argv)} exited with status {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result


def free_ports(count):
    """Ports that nothing listens on now: the system picks them for port 0."""
    sockets = [socket.socket() for _ in range(count)]
    try:
        for s in sockets:
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def cpus():
    """The CPUs this test may run on: the node's, so that slurmd finds at least those."""
    return len(os.sched_getaffinity(0))


def slurm_conf(work, host, ports, cpus):
    # batch_sched_delay=0: a batch job, the merge among them once the array
    # is done, is scheduled at the controller's next pass (within a second)
    # rather than up to 3 s later.
    return f"""\
ClusterName=ltisimtest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ports[0]}
SlurmdPort={ports[1]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={work}/munge.socket
StateSaveLocation={work}/state
SlurmdSpoolDir={work}/spool
SlurmctldPidFile={work}/slurmctld.pid
SlurmdPidFile={work}/slurmd.pid
SlurmctldLogFile={work}/slurmctld.log
SlurmdLogFile={work}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
KillWait=5
SchedulerParameters=batch_sched_delay=0
NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} RealMemory={NODE_MB} State=UNKNOWN
PartitionName=ltisim Nodes={host} Default=YES MaxTime=INFINITE State=UP
PartitionName={LIMITED} Nodes={host} MaxTime={LIMITED_MINUTES} MaxMemPerNode={LIMITED_MB} State=UP
"""


def check_no_controller(source, work, env):
    """submit.sh while the configured controller is not running yet: status
    1, one line that names what sbatch tried, and no output folder left."""
    out = os.path.join(work, "never", "out")
    result = run(submit_sh(source, "--tasks=2", f"--out={out}"), env, 120, check=False)
    lines = result.stderr.splitlines()
    host = socket.gethostname().split(".")[0]
    expected = f"submit.sh: no Slurm controller answered (tried {host}(127.0.0.1) port "
    if result.returncode != 1 or len(lines) != 1 or not lines[0].startswith(expected) \
            or f"from {env['SLURM_CONF']})" not in lines[0] or result.stdout:
        raise Failure(f"submit.sh without a controller: status {result.returncode}, "
                      f"stdout {result.stdout!r}, stderr {result.stderr!r}")
    if os.path.exists(os.path.join(work, "never")):
        raise Failure(f"submit.sh without a controller left {os.path.join(work, 'never')}")
    shown = run(submit_sh(source, "--help"), env, 30, check=False)
    wrong = run(submit_sh(source, "--task=2"), env, 30, check=False)
    if shown.returncode != 0 or "--merge-flags FLAGS" not in shown.stdout or shown.stderr or \
            wrong.returncode != 2 or not wrong.stderr.startswith("submit.sh: unknown option '--task'"):
        raise Failure(f"submit.sh --help: {shown.returncode} {shown.stderr!r}; --task=2: "
                      f"{wrong.returncode} {wrong.stderr!r}")


def status_from_files(source, out, env):
    """submit.sh --status where squeue has no answer (the controller's port
    moved to one nobody listens on; MessageTimeout=1 so that squeue gives
    up at once): from the shares, the result and the logs alone."""
    conf = env["SLURM_CONF"] + ".gone"
    with open(env["SLURM_CONF"]) as f, open(conf, "w") as g:
        g.write(re.sub(r"^SlurmctldPort=\d+", f"SlurmctldPort={free_ports(1)[0]}", f.read(),
                       flags=re.M) + "MessageTimeout=1\n")
    return run(submit_sh(source, "--status", out), dict(env, SLURM_CONF=conf), 120, check=False)


def start_cluster(source, work, env, daemons):
    key = os.path.join(work, "munge.key")
    fd = os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o400)
    with os.fdopen(fd, "wb") as f:
        f.write(os.urandom(1024))
    sock = os.path.join(work, "munge.socket")
    # --force: munged refuses to run as root without it.
    daemons.start("munged", ["munged", "--foreground", "--force", f"--socket={sock}",
                             f"--key-file={key}", f"--pid-file={work}/munged.pid",
                             f"--log-file={work}/munged.log", f"--seed-file={work}/munged.seed"],
                  env, os.path.join(work, "munged.out"))
    wait_for("munged's socket", lambda: os.path.exists(sock), 30, daemons)

    host = socket.gethostname().split(".")[0]
    for folder in ("state", "spool"):
        os.mkdir(os.path.join(work, folder))
    with open(env["SLURM_CONF"], "w") as f:
        f.write(slurm_conf(work, host, free_ports(2), cpus()))
    # slurmd sets up a cgroup plugin even when no plug-in of this cluster
    # uses cgroups, and the default one (autodetect) refuses to start where
    # no cgroup file system is mounted (a chroot, most containers); the v1
    # plug-in starts either way, and nothing here asks it for a cgroup.
    with open(os.path.join(work, "cgroup.conf"), "w") as f:
        f.write("CgroupPlugin=cgroup/v1\n")
    check_no_controller(source, work, env)
    daemons.start("slurmctld", ["slurmctld", "-D", "-c", "-f", env["SLURM_CONF"]], env,
                  os.path.join(work, "slurmctld.out"))
    wait_for("slurmctld answering", lambda: run(["scontrol", "ping"], env, 30, check=False)
             .stdout.find("is UP") >= 0, 60, daemons)
    daemons.start("slurmd", ["slurmd", "-D", "-N", host, "-f", env["SLURM_CONF"]], env,
                  os.path.join(work, "slurmd.out"))
    wait_for(f"node {host} idle", lambda: run(["sinfo", "-h", "-n", host, "-o", "%T"], env, 30,
                                             check=False).stdout.strip() == "idle", 60, daemons)


def submit_sh(source, *args):
    return [os.path.join(source, "examples", "slurm", "submit.sh"), *args]


def submit(source, out, env, jobs, *flags):
    """examples/slurm/submit.sh; the array's and the merge's job ids."""
    result = run(submit_sh(source, "--tasks", str(TASKS), "--trajectories", str(TRAJECTORIES),
                           "--seed", str(SEED), "--out", out, *(flags or ("--partition", "ltisim"))),
                 env, 60)
    print(result.stdout, end="")
    ids = [re.search(rf"^{what} job (\d+):", result.stdout, re.M) for what in ("array", "merge")]
    if not all(ids):
        raise Failure(f"submit.sh printed no job ids:\n{result.stdout}")
    jobs.extend(m.group(1) for m in ids)
    return jobs[-2], jobs[-1]


def states(ids, env):
    """Job (or array task) id -> state, for the jobs the controller still holds."""
    result = run(["squeue", "-h", "--states=all", "-j", ",".join(ids), "-o", "%i %T"],
                 env, 30, check=False)
    return dict(line.split() for line in result.stdout.splitlines() if len(line.split()) == 2)


def states_all(env, ids=None):
    """Like states(), for every job the controller holds (or those of ids)."""
    if ids is not None and not ids:
        return {}
    argv = ["squeue", "-h", "-r", "--states=all", "-o", "%F %T"]
    result = run(argv + (["-j", ",".join(ids)] if ids else []), env, 30)
    return dict(line.split() for line in result.stdout.splitlines() if len(line.split()) == 2)


def wait_done(array, merge, env, daemons, timeout):
    """Waits until the merge has finished; then the states of the array's tasks and the merge."""
    seen = {}

    def done():
        seen.clear()
        seen.update(states([array, merge], env))
        return seen.get(merge) in FINISHED

    wait_for(f"array job {array} and merge job {merge}", done, timeout, daemons)
    return seen


def octave(octave_cli, code, env, timeout):
    return run([octave_cli, "--no-gui", "--no-init-file", "--no-history", "--eval", code],
               env, timeout)


# Bit for bit: the merged result against the serial one, and every share
# inside the merged result at its place.
COMPARE = r"""
  m = load (fullfile (getenv ("MC_OUT"), "result.h5"));
  s = load (fullfile (getenv ("MC_SERIAL"), "result.h5"));
  bits = @(x) typecast (x(:), "uint64");
  same = @(a, b) isequal (size (a), size (b)) && all (bits (a) == bits (b));
  bad = {};
  for f = {"y", "k", "T", "tau", "t", "percentiles", "levels"}
    if (! same (m.(f{1}), s.(f{1})))
      bad{end+1} = sprintf ("%s differs from the serial run's", f{1});
    endif
  endfor
  if (! isequal (m.study, s.study))
    bad{end+1} = "the study's set-up differs from the serial run's";
  endif
  files = dir (fullfile (getenv ("MC_OUT"), "share-*.bin"));
  if (numel (files) != str2double (getenv ("MC_TASKS")))
    bad{end+1} = sprintf ("%d share files", numel (files));
  endif
  ranges = zeros (0, 2);
  for f = files(:).'
    p = load (fullfile (getenv ("MC_OUT"), f.name));
    j = p.first:p.last;
    ranges(end+1, :) = [p.first, p.last];
    if (! (same (m.k(j), p.k) && same (m.T(j), p.T) && same (m.tau(j), p.tau)
           && same (m.y(j, :), p.y)))
      bad{end+1} = sprintf ("%s is not in the result at trajectories %d to %d", f.name,
                            p.first, p.last);
    endif
  endfor
  ranges = sortrows (ranges);
  if (! (isequal (ranges, m.shares) && ranges(1) == 1 && ranges(end) == numel (m.k)
         && all (ranges(2:end, 1) == ranges(1:end-1, 2) + 1)))
    bad{end+1} = sprintf ("the shares [first, last] %s do not tile the study",
                          mat2str (ranges));
  endif
  printf ("%s\n", bad{:});
  exit (! isempty (bad));
"""


def check_failed_array(source, work, env, daemons, jobs):
    """Tasks that fail: FAILED, the cause in their logs, the merge cancelled."""
    out = os.path.join(work, "failing")
    bad = dict(env, LTISIM_MEX_DIR=os.path.join(work, "no-plugins"))
    os.mkdir(bad["LTISIM_MEX_DIR"])
    array, merge = submit(source, out, bad, jobs)
    seen = wait_done(array, merge, env, daemons, 120)
    problems = []
    tasks = {k: v for k, v in seen.items() if k.startswith(f"{array}_")}
    if sorted(tasks) != sorted(f"{array}_{i}" for i in range(1, TASKS + 1)) or \
            set(tasks.values()) != {"FAILED"}:
        problems.append(f"failing tasks ended as {tasks}, not all FAILED")
    if seen.get(merge) != "CANCELLED":
        problems.append(f"the merge after failed tasks ended {seen.get(merge)}, not CANCELLED")
    log = os.path.join(out, "logs", f"task-{array}_1.out")
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    if "LTISIM_MEX_DIR must name a folder holding lagsim.mex" not in text:
        problems.append(f"the failed task's log does not say why:\n{text}")
    if os.path.exists(os.path.join(out, "result.h5")):
        problems.append("a result was written after failed tasks")
    status = run(submit_sh(source, "--status", out), env, 60, check=False)
    lines = status.stdout.splitlines()[1:]
    if status.returncode != 1 or len(lines) != TASKS + 1 or not all(
            re.match(rf"task {i} \(job {array}_{i}\): failed \(NonZeroExitCode\): error: mcshare: "
                     r"LTISIM_MEX_DIR must name a folder holding lagsim\.mex, but .* holds none$", line)
            for i, line in enumerate(lines[:-1], 1)) or \
            not lines[-1].startswith(f"merge (job {merge}): cancelled"):
        problems.append(f"--status after failed tasks: status {status.returncode}:\n{status.stdout}"
                        f"{status.stderr}")
    status = status_from_files(source, out, env)
    lines = status.stdout.splitlines()[1:]
    if status.returncode != 1 or len(lines) != TASKS + 1 or not all(
            re.match(rf"task {i} \(job {array}_{i}\): failed: error: mcshare: LTISIM_MEX_DIR", line)
            for i, line in enumerate(lines[:-1], 1)) or \
            lines[-1] != f"merge (job {merge}): unknown: squeue does not answer, and it has left no log yet":
        problems.append(f"--status from the files after failed tasks: status {status.returncode}:\n"
                        f"{status.stdout}{status.stderr}")
    return problems


def refused_submission(source, work, env, args):
    """submit.sh refusing: its status, stderr and whether it submitted or left anything."""
    out = os.path.join(work, "refused", "out")
    before = set(states_all(env))
    result = run(submit_sh(source, "--tasks", "2", "--trajectories", "100", "--out", out, *args),
                 env, 60, check=False)
    new = set(states_all(env)) - before
    left = os.path.exists(os.path.join(work, "refused"))
    return result, new, left


def check_partition_limits(source, work, env):
    """A request beyond the partition's time or memory limits: refused in one
    line before anything is submitted, whichever job asks for it."""
    problems = []
    part = f"partition {LIMITED}'s"
    for args, said in [
            (["--partition", LIMITED, "--", "--time=30"],
             f"the tasks: --time=30 is beyond {part} MaxTime of 00:05:00, so it would never start"),
            ([f"--partition={LIMITED}", "--merge-flags=--mem=2G"],
             f"the merge: --mem=2G (2048 MB) is beyond {part} MaxMemPerNode of {LIMITED_MB} MB"),
            (["-p", LIMITED, "--task-flags", "--mem-per-cpu=600 -c 2"],
             f"the tasks: --mem-per-cpu=600 on 2 CPUs (1200 MB) is beyond {part} MaxMemPerNode"),
            (["--partition", LIMITED, "--merge-flags", "--time=1-0"],
             f"the merge: --time=1-0 is beyond {part} MaxTime")]:
        result, new, left = refused_submission(source, work, env, args)
        lines = result.stderr.splitlines()
        if result.returncode != 1 or len(lines) != 1 or \
                not lines[0].startswith(f"submit.sh: {said}") or result.stdout or new or left:
            problems.append(f"submit.sh {' '.join(args)}: status {result.returncode}, stdout "
                            f"{result.stdout!r}, stderr {result.stderr!r}, jobs {sorted(new)}, "
                            f"folder left: {left}")
    # A merge that sbatch refuses (more memory than the node has, which the
    # default partition does not limit): the array, held back until later,
    # is cancelled and nothing is left. (The controller keeps the refused
    # job's record as FAILED.)
    result, new, left = refused_submission(source, work, env,
                                           ["--task-flags=--begin=now+3600",
                                            "--merge-flags", f"--mem={NODE_MB + 1000}"])
    ended = states_all(env, new)
    array = min(new, key=int, default="")
    if result.returncode != 1 or "sbatch refused the merge job" not in result.stderr or \
            not result.stderr.strip().endswith(f"so array job {array} is cancelled") or left or \
            ended.get(array) != "CANCELLED" or not set(ended.values()) <= FINISHED:
        problems.append(f"a refused merge: status {result.returncode}, stderr {result.stderr!r}, "
                        f"jobs {ended}, folder left: {left}")
    return problems


def check_within_limits(source, octave_cli, work, env, daemons, jobs, calls):
    """Within the limits of the limited partition, with the merge's memory
    alone raised and --export=NONE: every job completes with the memory it
    asked for, --status says so, the merged result is the serial run's bit
    for bit, and the plot's text has its locale (no iconv warning)."""
    out = os.path.join(work, "limited")
    flags = ["--partition", LIMITED, "--task-flags=--mem=300", "--merge-flags", "--mem=900",
             "--", "--time=3"]
    # Without the environment the tasks get the login's PATH: only where
    # that finds the same octave-cli.
    if shutil.which("octave-cli", path=os.defpath + ":/usr/local/bin") == \
            os.path.realpath(octave_cli) or os.path.realpath(octave_cli) == "/usr/bin/octave-cli":
        flags.append("--export=NONE")
    else:
        print(f"--export=NONE not tried: {octave_cli} is not the login PATH's octave-cli")
    array, merge = submit(source, out, env, jobs, *flags)
    seen = wait_done(array, merge, env, daemons, 300)
    problems = []
    if set(seen.values()) != {"COMPLETED"} or len(seen) != TASKS + 1:
        return [f"within the limits the jobs ended {seen}"]
    for job, mb in [(f"{array}_1", 300), (merge, 900)]:
        shown = run(["scontrol", "show", "job", job], env, 30).stdout
        if f"MinMemoryNode={mb}M" not in shown or "TimeLimit=00:03:00" not in shown:
            problems.append(f"job {job} does not have {mb} MB and 3 minutes:\n{shown}")
    status = run(submit_sh(source, "--status", out), env, 60, check=False)
    lines = status.stdout.splitlines()[1:]
    if status.returncode != 0 or lines != [
            f"task {i} (job {array}_{i}): done: share-{i}.bin" for i in range(1, TASKS + 1)] + \
            [f"merge (job {merge}): done: result.h5"]:
        problems.append(f"--status of a finished study: {status.returncode}:\n{status.stdout}")
    log = tail(os.path.join(out, "logs", f"merge-{merge}.out"))
    if "iconv" in log:
        problems.append(f"the merge's plot had no locale:\n{log}")
    compared = run([octave_cli, "--no-gui", "--no-init-file", "--no-history", "--eval",
                    f'addpath (getenv ("MC_CODE")); {COMPARE}'], dict(calls, MC_OUT=out), 300,
                   check=False)
    if compared.returncode != 0:
        problems.append(f"within the limits: {compared.stdout}{compared.stderr}")
    return problems


def check_pending_status(source, work, env, jobs):
    """--status of a study that waits: each task pending with Slurm's reason,
    the merge on its dependency (status 3); once cancelled, status 1."""
    out = os.path.join(work, "later")
    array, merge = submit(source, out, env, jobs, "--task-flags=--begin=now+3600")
    expected = [f"task {i} (job {array}_{i}): pending (BeginTime)" for i in range(1, TASKS + 1)] + \
               [f"merge (job {merge}): pending (Dependency)"]
    problems = []
    end = time.monotonic() + 30    # the reason is None until the scheduler's next pass
    while True:
        status = run(submit_sh(source, "--status", out), env, 60, check=False)
        if status.stdout.splitlines()[1:] == expected or time.monotonic() > end:
            break
        time.sleep(0.5)
    if status.returncode != 3 or status.stdout.splitlines()[1:] != expected:
        problems.append(f"--status of a waiting study: {status.returncode}:\n{status.stdout}")
    run(["scancel", array, merge], env, 30)
    end = time.monotonic() + 30
    while time.monotonic() < end and not set(states([array, merge], env).values()) <= FINISHED:
        time.sleep(0.2)
    status = run(submit_sh(source, "--status", out), env, 60, check=False)
    if status.returncode != 1 or "cancelled" not in status.stdout.splitlines()[-1]:
        problems.append(f"--status of a cancelled study: {status.returncode}:\n{status.stdout}")
    return problems


def check_merge_only(source, out, env, daemons, jobs, calls, octave_cli):
    """The merge alone again (submit.sh --merge-only), its own flags: the same result."""
    for name in ("result.h5", "bands.png"):
        if os.path.exists(os.path.join(out, name)):
            os.unlink(os.path.join(out, name))
    result = run(submit_sh(source, "--merge-only", "--out", out, "--merge-flags=--mem=500"), env, 60)
    found = re.search(r"^merge job (\d+):", result.stdout, re.M)
    if not found:
        return [f"--merge-only printed no job id:\n{result.stdout}"]
    merge = found.group(1)
    jobs.append(merge)
    wait_for(f"merge job {merge}", lambda: states([merge], env).get(merge) in FINISHED, 120, daemons)
    compared = run([octave_cli, "--no-gui", "--no-init-file", "--no-history", "--eval",
                    f'addpath (getenv ("MC_CODE")); {COMPARE}'], calls, 300, check=False)
    status = run(submit_sh(source, "--status", out), env, 60, check=False)
    if states([merge], env).get(merge) != "COMPLETED" or compared.returncode != 0 or \
            status.returncode != 0 or f"merge (job {merge}): done" not in status.stdout:
        return [f"--merge-only: job {merge} {states([merge], env)}, {compared.stdout}, "
                f"status {status.returncode}:\n{status.stdout}"]
    return []


def check_full_disk(source, work, env, shares):
    """On a file system too small for what a job writes, a task and the merge
    each end with status 1 (never a signal) and a message that names the file
    and the file system's free space, and leave nothing behind but what was
    there: a tmpfs of 1 MB for a task's 3.9 MB share, one of 20 MiB holding
    the 15.8 MB of shares for the merge's result."""
    slurm = os.path.join(source, "examples", "slurm")
    task_env = dict(env, SLURM_ARRAY_TASK_ID="1", SLURM_ARRAY_TASK_COUNT=str(TASKS),
                    SLURM_ARRAY_TASK_MIN="1", SLURM_ARRAY_JOB_ID="1")
    problems = []
    for role, size, said in [
            ("task", "1m", r"error: mctask: cannot write {disk}/share-1\.bin: it cannot be read back "
                           r"\(.*\); [0-9.]+ (MB|bytes) of at least [0-9.]+ MB reached the file, which is removed; "
                           r"the file system of {disk} \(tmpfs, mounted on {disk}\) has .* free of 1\.0 MB$"),
            ("merge", "20m", r"error: mcmerge: cannot write {disk}/result\.h5: it needs at least [0-9.]+ MB, "
                             r"but the file system of {disk} \(tmpfs, mounted on {disk}\) has "
                             r"[0-9.]+ MB free of 21\.0 MB; nothing was written$")]:
        disk = tempfile.mkdtemp(prefix=f"full-{role}-", dir=work)
        run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", disk], None, 30)
        try:
            before = []
            if role == "merge":
                for name in sorted(os.listdir(shares)):
                    if name.startswith("share-"):
                        shutil.copy(os.path.join(shares, name), disk)
                before = sorted(os.listdir(disk))
                argv = [os.path.join(slurm, "job.sh"), "merge", slurm, disk, str(TRAJECTORIES),
                        str(SEED), str(TASKS)]
            else:
                argv = [os.path.join(slurm, "job.sh"), "task", slurm, disk, str(TRAJECTORIES),
                        str(SEED), env["LTISIM_MEX_DIR"]]
            result = run(argv, task_env, 300, check=False)
            lines = result.stderr.strip().splitlines()
            pattern = said.format(disk=re.escape(disk))
            left = sorted(os.listdir(disk))
            if result.returncode != 1 or not lines or not re.match(pattern, lines[-1]) or \
                    left != before or result.stdout:
                problems.append(f"the {role} on a full disk: status {result.returncode}, "
                                f"stdout {result.stdout!r}, stderr {result.stderr!r}, left {left}")
        finally:
            run(["umount", disk], None, 30)
            os.rmdir(disk)
    return problems


def stop_jobs(jobs, env):
    """Cancels this test's jobs and waits (a while at most) until none runs any more."""
    try:
        run(["scancel", *jobs], env, 30, check=False)
        end = time.monotonic() + 30
        while time.monotonic() < end and not set(states(jobs, env).values()) <= FINISHED:
            time.sleep(0.2)
    except (OSError, subprocess.TimeoutExpired) as e:
        print(f"cancelling the jobs: {e}")


def tail(path, lines=40):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError as e:
        return f"({e})\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--octave", required=True)
    parser.add_argument("--mex", required=True)
    args = parser.parse_args()

    if os.geteuid() != 0:
        print("skipped: the cluster test runs as root only (it starts munged, slurmctld and "
              "slurmd, which run the jobs as their submitter)")
        return SKIP
    # A TERM (a timeout's, say) ends the test through the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    run([os.path.join(args.source, "scripts", "install-deps"), "test-slurm"], None, 900)

    work = tempfile.mkdtemp(prefix="ltisim-slurm-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("SLURM_")}
    env.update(SLURM_CONF=os.path.join(work, "slurm.conf"), LTISIM_MEX_DIR=args.mex,
               PATH=os.path.dirname(os.path.abspath(args.octave)) + os.pathsep + env["PATH"])
    daemons = Daemons()
    jobs = []
    problems = []
    passed = False
    try:
        start_cluster(args.source, work, env, daemons)

        out = os.path.join(work, "out")
        started = time.monotonic()
        array, merge = submit(args.source, out, env, jobs)
        seen = wait_done(array, merge, env, daemons, 300)
        array_seconds = time.monotonic() - started
        if set(seen.values()) != {"COMPLETED"} or len(seen) != TASKS + 1:
            logs = os.path.join(out, "logs")
            raise Failure(f"the jobs ended {seen}; logs:\n" + "".join(
                f"== {name}\n{tail(os.path.join(logs, name))}" for name in sorted(os.listdir(logs))))

        serial = os.path.join(work, "serial")
        os.mkdir(serial)
        study = f'mcstudy ("trajectories", {TRAJECTORIES}, "seed", {SEED})'
        calls = dict(env, MC_CODE=os.path.join(args.source, "examples", "slurm"), MC_OUT=out,
                     MC_SERIAL=serial, MC_TASKS=str(TASKS))
        started = time.monotonic()
        octave(args.octave, f'addpath (getenv ("MC_CODE")); mcserial (getenv ("MC_SERIAL"), {study});',
               calls, 300)
        serial_seconds = time.monotonic() - started
        compared = octave(args.octave, f'addpath (getenv ("MC_CODE")); {COMPARE}', calls, 300)
        print(compared.stdout, end="")

        png = os.path.join(out, "bands.png")
        merge_log = tail(os.path.join(out, "logs", f"merge-{merge}.out"))
        if os.path.exists(png):
            with open(png, "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    problems.append("bands.png is not a PNG file")
        elif "mcmerge: no plot:" not in merge_log:
            problems.append(f"no bands.png, and the merge's log does not say why:\n{merge_log}")

        status = status_from_files(args.source, out, env)
        if status.returncode != 0 or status.stdout.splitlines()[1:] != [
                f"task {i} (job {array}_{i}): done: share-{i}.bin" for i in range(1, TASKS + 1)] + \
                [f"merge (job {merge}): done: result.h5"]:
            problems.append(f"--status from the files of a finished study: {status.returncode}:\n"
                            f"{status.stdout}{status.stderr}")
        problems += check_full_disk(args.source, work, env, out)
        problems += check_merge_only(args.source, out, env, daemons, jobs, calls, args.octave)
        problems += check_failed_array(args.source, work, env, daemons, jobs)
        problems += check_partition_limits(args.source, work, env)
        problems += check_within_limits(args.source, args.octave, work, env, daemons, jobs, calls)
        problems += check_pending_status(args.source, work, env, jobs)

        started = time.monotonic()
        empty = run(["sbatch", "--parsable", f"--array=1-{TASKS}", "--output=/dev/null",
                     "--wrap=true"], env, 30).stdout.strip()
        after = run(["sbatch", "--parsable", f"--dependency=afterok:{empty}", "--output=/dev/null",
                     "--wrap=true"], env, 30).stdout.strip()
        jobs += [empty, after]
        wait_done(empty, after, env, daemons, 120)
        empty_seconds = time.monotonic() - started

        print(f"study: {TRAJECTORIES} trajectories in {TASKS} tasks on {cpus()} CPUs")
        print(f"serial run (one octave-cli): {serial_seconds:.2f} s")
        print(f"array of {TASKS} tasks and the merge, submission to merge done: "
              f"{array_seconds:.2f} s")
        print(f"scheduler's own share (an array of {TASKS} empty tasks and a dependent "
              f"empty job): {empty_seconds:.2f} s")
        passed = not problems
    except Failure as e:
        problems.append(str(e))
    finally:
        if jobs:
            stop_jobs(jobs, env)
        daemons.stop()
        if not passed:
            for name in sorted(os.listdir(work)):
                if name.endswith((".out", ".log")):
                    print(f"== {name} (tail)\n{tail(os.path.join(work, name))}", end="")
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print("FAILED:", p)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
