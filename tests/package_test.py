#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""The Octave package from tarball to uninstall, in a package prefix of its own.

  tests/package_test.py [--octave octave-cli] [--cmake cmake] [--work DIR] [--clone] [--keep]

1. `make package BUILD=<work>/build CMAKE=<cmake>` in the tree (or, with --clone, in a
   fresh clone of its HEAD): the last line printed is the tarball's path;
   the tarball holds ltisim/ with DESCRIPTION (this version), INDEX, NEWS,
   COPYING, post_install.m, src/ and inst/ (the help files as they are in
   the tree).
2. In octave-cli, with the package prefix and both package lists pointed
   into <work> (the user's own packages are never read or written):
   `pkg install -local` compiles the plug-ins.
3. In a new octave-cli, `pkg load ltisim`: each plug-in (lagsim, odesim
   and the internal __zohpair__ that zohpair calls) is the function
   called, with its help file in its folder; lagsim, odesim, zohpair and
   lagstep give known values, and a refusal of zohpair its message (written
   by the helpers in inst/private); `help` prints each plug-in's first help
   line; `test` passes every block of each function's file; `demo` runs
   every demo without a failure; `help ltisim`, the package's overview,
   has a line for each function, and calling ltisim says what it is;
   `lookfor` gives each function's whole first help line as its summary
   (not cut short) and `lookfor delay` lists lagsim; `news ltisim` has
   this version.
   The plug-ins pkg built hold no fused multiply-add
   (cmake/no_fma_check.cmake).
4. In a new octave-cli, `pkg uninstall` unloads the package and leaves the
   prefix empty.

Prints the time of each step. <work> (default: a new temporary folder) is
emptied first and removed at the end unless --keep or a failure.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent

# Known values (the examples of the help files): a first-order lag x' = -x + u(t - 1.5), unit
# step, base step 0.5 with its exact pair (e^-0.5, 1 - e^-0.5); and a single
# integrator driven by a ramp under foh, the trapezoidal rule, t^2 / 2.
VALUES = r"""
Ad = 0.6065306597126334;  Bd = 1 - Ad;
[X, U] = lagsim (-1, 1, Ad, Bd, 0.5, ones (1, 5), 0:4, 1.5, 0);
check (isequal (X, [0, 0, 0.3934693402873666, 0.7768698398515701, 0.9179150013761012]),
       "lagsim delayed step: X = %s", mat2str (X, 17));
check (isequal (U, [0; 0; 1; 1; 1]), "lagsim delayed step: U = %s", mat2str (U, 17));
y = odesim (0, 1, 1, 0, (0:0.5:2)', (0:0.5:2)', 0, 1);
check (isequal (y, [0; 0.125; 0.5; 1.125; 2]), "odesim foh ramp: y = %s", mat2str (y, 17));
[Ad, Bd] = zohpair (-1, 1, 0.5);
check (abs (Ad - exp (-0.5)) <= 4 * eps && abs (Bd - (1 - exp (-0.5))) <= 4 * eps,
       "zohpair (-1, 1, 0.5) = [%.17g, %.17g]", Ad, Bd);
try
  zohpair (-1, 1, -0.5);
  error ("zohpair (-1, 1, -0.5) was not refused");
catch err
  check (strcmp (err.identifier, "zohpair:value") && strcmp (err.message,
         "zohpair: H must be a positive finite scalar, but it is -0.5"),
         "zohpair (-1, 1, -0.5) refused with [%s] %s", err.identifier, err.message);
end_try_catch
## Binary sample times: the sampling interval itself, and zohpair's pair.
[h, Ad2, Bd2] = lagstep (-1, 1, 0:0.5:2, 0);
check (h == 0.5 && Ad2 == Ad && Bd2 == Bd, "lagstep (-1, 1, 0:0.5:2, 0) = %.17g", h);
"""


class Failure(Exception):
    pass


def octave_string(text):
    return "'" + str(text).replace("'", "''") + "'"


def run(command, *, cwd, env, timeout, stdin=None):
    """Runs COMMAND in a session of its own; its output (stdout and stderr)."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, start_new_session=True)
    try:
        output, _ = process.communicate(stdin, timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        raise Failure(f"{command[0]} ran for more than {timeout} s and was stopped:\n{output}")
    return process.returncode, output


def project_version(tree):
    match = re.search(r"project\(ltisim VERSION (\d+\.\d+\.\d+)",
                      (tree / "CMakeLists.txt").read_text())
    if not match:
        raise Failure("no project(ltisim VERSION ...) in CMakeLists.txt")
    return match.group(1)


def first_help_line(path):
    """The help's summary line, as `help` prints it: the first comment line
    after a leading copyright block (which help skips), without the comment
    sign."""
    lines = path.read_text().splitlines()
    if lines and "Copyright" in lines[0]:
        lines = lines[lines.index(""):]
    return next(line for line in lines if line.strip()).lstrip("%#").strip()


def check_tarball(tarball, tree, version):
    with tarfile.open(tarball) as archive:
        members = {m.name.rstrip("/"): m for m in archive.getmembers()}
        outside = [name for name in members if name != "ltisim" and not name.startswith("ltisim/")]
        if outside:
            raise Failure(f"{tarball}: entries outside ltisim/: {outside}")
        read = lambda name: archive.extractfile(members[name]).read()
        needed = ["DESCRIPTION", "INDEX", "NEWS", "COPYING", "post_install.m", "src/Makefile",
                  "src/sources.mk", "src/host/exports.map", "inst/lagsim.m", "inst/odesim.m",
                  "inst/__zohpair__.m", "inst/zohpair.m", "inst/lagstep.m", "inst/ltisim.m"]
        needed += [f"inst/private/{p.name}" for p in sorted((tree / "inst" / "private").glob("*.m"))]
        missing = [name for name in needed if "ltisim/" + name not in members]
        if missing:
            raise Failure(f"{tarball}: missing {missing}")
        description = read("ltisim/DESCRIPTION").decode()
        for field in [f"Name: ltisim", f"Version: {version}", "License: BSD-3-Clause",
                      "Depends: octave (>= 6.1.0)", "Author: the ltisim developers",
                      "Maintainer: the ltisim developers"]:
            if field not in description.splitlines():
                raise Failure(f"{tarball}: DESCRIPTION has no line '{field}':\n{description}")
        if f"ltisim {version}" not in read("ltisim/NEWS").decode():
            raise Failure(f"{tarball}: NEWS has no entry for ltisim {version}")
        copies = {"inst/lagsim.m": "lagsim/lagsim.m", "inst/odesim.m": "odesim/odesim.m",
                  "inst/__zohpair__.m": "lagsim/__zohpair__.m", "COPYING": "COPYING"}
        copies.update({name: name for name in needed
                       if name.startswith(("inst/zohpair", "inst/lagstep", "inst/ltisim",
                                           "inst/private/"))})
        for packaged, original in copies.items():
            if read("ltisim/" + packaged) != (tree / original).read_bytes():
                raise Failure(f"{tarball}: {packaged} differs from the tree's {original}")
    return len(members)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--octave", default="octave-cli")
    parser.add_argument("--cmake", default="cmake",
                        help="the cmake that assembles the package (default: the PATH's)")
    parser.add_argument("--work", type=Path)
    parser.add_argument("--clone", action="store_true",
                        help="package a fresh clone of the tree's HEAD, not the tree")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--timeout", type=float, default=1200,
                        help="seconds for each step (default 1200)")
    args = parser.parse_args()

    octave = shutil.which(args.octave)
    make = shutil.which("make")
    if not octave or not make:
        raise Failure(f"needs {args.octave} and make on the PATH")
    work = (args.work or Path(tempfile.mkdtemp(prefix="ltisim-package-"))).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix, home = work / "packages", work / "home"
    prefix.mkdir()
    home.mkdir()
    print(f"package_test: work folder {work}", flush=True)

    # No make jobserver or flags from a calling make, no display for the
    # demos' plots, and a home of our own for anything Octave might write.
    env = {k: v for k, v in os.environ.items()
           if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES",
                        "DISPLAY", "WAYLAND_DISPLAY")}
    octave_env = dict(env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                      XDG_DATA_HOME=str(home / ".local/share"),
                      XDG_CACHE_HOME=str(home / ".cache"))
    timings = []
    started = time.monotonic()

    def step(name, command, cwd, env, stdin=None):
        begin = time.monotonic()
        status, output = run(command, cwd=cwd, env=env, timeout=args.timeout, stdin=stdin)
        timings.append((name, time.monotonic() - begin))
        print(f"package_test: {name}: {timings[-1][1]:.1f} s", flush=True)
        return status, output

    tree = SOURCE
    if args.clone:
        tree = work / "clone"
        status, output = step("git clone", ["git", "clone", "--quiet", str(SOURCE), str(tree)],
                              work, env)
        if status != 0:
            raise Failure(f"git clone failed:\n{output}")
    version = project_version(tree)

    # 1. The tarball.
    status, output = step("make package",
                          [make, "--no-print-directory", "package", f"BUILD={work / 'build'}",
                           f"CMAKE={args.cmake}"],
                          tree, env)
    if status != 0:
        raise Failure(f"make package failed ({status}):\n{output}")
    tarball = Path(output.rstrip("\n").splitlines()[-1])
    expected = work / "build" / f"ltisim-{version}.tar.gz"
    if tarball != expected or not tarball.is_file():
        raise Failure(f"make package's last line is '{tarball}', not the tarball {expected}:\n"
                      f"{output}")
    count = check_tarball(tarball, tree, version)
    print(f"package_test: {tarball.name}: {tarball.stat().st_size} bytes, {count} entries")

    lists = (f"pkg ('local_list', {octave_string(work / 'local_packages')});\n"
             f"pkg ('global_list', {octave_string(work / 'global_packages')});\n")
    preamble = (
        "1;\n"
        "function check (ok, varargin)\n"
        "  if (! ok)\n"
        "    error (varargin{:});\n"
        "  endif\n"
        "endfunction\n"
        f"pkg ('prefix', {octave_string(prefix)}, {octave_string(prefix)});\n" + lists)
    cli = [octave, "--no-gui", "--no-init-file", "--no-site-file", "--no-history", "--quiet"]

    # 2. pkg install, which compiles the plug-ins.
    install = preamble + (
        f"pkg ('install', '-local', {octave_string(tarball)});\n"
        "installed = pkg ('list');\n"
        "check (numel (installed) == 1 && strcmp (installed{1}.name, 'ltisim')\n"
        f"       && strcmp (installed{{1}}.version, '{version}'), 'pkg list after install');\n"
        "printf ('package_test: installed in %s\\n', installed{1}.dir);\n"
        "exit (0);\n")
    status, output = step("pkg install", cli + ["--eval", install], work, octave_env)
    print(output, end="")
    if status != 0 or "package_test: installed" not in output:
        raise Failure(f"pkg install failed ({status})")

    # 3. A new session: load, call, help, test, demo.
    use = preamble + "pkg load ltisim\n" + f"prefix = {octave_string(prefix)};\n" + r"""
for name = {"lagsim", "odesim", "__zohpair__"}
  name = name{1};
  plugin = which (name);
  [folder, ~, ext] = fileparts (plugin);
  check (exist (name) == 3 && strcmp (ext, ".mex") && strncmp (plugin, prefix, numel (prefix)),
         "%s is %s (exist %d), not the package's plug-in", name, plugin, exist (name));
  help_file = file_in_loadpath ([name ".m"]);
  check (strcmp (help_file, fullfile (folder, [name ".m"])),
         "the help file of %s is %s, not beside %s", name, help_file, plugin);
endfor
for name = {"zohpair", "lagstep", "ltisim"}
  check (exist (name{1}) == 2 && strncmp (which (name{1}), prefix, numel (prefix)),
         "%s is %s", name{1}, which (name{1}));
endfor
""" + VALUES + "".join(
        f"text = evalc ('help {name}');\n"
        f"check (! isempty (strfind (text, {octave_string(line)})),\n"
        f"       'help {name} lacks its first line:\\n%s', text);\n"
        for name, line in [("lagsim", first_help_line(tree / "lagsim" / "lagsim.m")),
                           ("odesim", first_help_line(tree / "odesim" / "odesim.m")),
                           ("ltisim", first_help_line(tree / "inst" / "ltisim.m"))]) + r"""
## The overview names every function of the package, and calling it says
## what it is.
text = evalc ("help ltisim");
for name = {"lagsim", "odesim", "zohpair", "lagstep"}
  check (! isempty (regexp (text, ['\n +' name{1} ' +[a-z]'], "once")),
         "help ltisim has no line for %s:\n%s", name{1}, text);
endfor
try
  ltisim ();
  error ("ltisim () raised no error");
catch err
  check (strcmp (err.identifier, "ltisim:overview"), "ltisim () raised [%s] %s",
         err.identifier, err.message);
end_try_catch
## lookfor's summaries (the package's doc-cache, made by pkg install) are
## each function's whole first help line, not cut short.
[names, summaries] = lookfor ("-all", "ltisim");
for name = {"lagsim", "odesim", "zohpair", "lagstep", "ltisim"}
  k = find (strcmp (names, name{1}));
  check (isscalar (k), "lookfor ltisim -all lists %s %d times", name{1}, numel (k));
  line = strtrim (strsplit (get_help_text (name{1}), "\n"){1});
  check (strcmp (strtrim (summaries{k}), line),
         "lookfor's summary of %s is \"%s\", not its first help line \"%s\"", name{1},
         summaries{k}, line);
endfor
for name = {"lagsim", "odesim", "__zohpair__", "zohpair", "lagstep", "ltisim"}
  [passed, total] = test (name{1}, "quiet", stdout);
  printf ("package_test: test %s: %d of %d\n", name{1}, passed, total);
  check (total > 0 && passed == total, "test %s passes %d of %d", name{1}, passed, total);
endfor
## demo prints what each demo block runs, and "<name> example <k>: failed"
## for one that fails; read from the output below. (Not inside evalc: Octave
## 7.3 crashes running demo, with its prompts between demos, in evalc.)
for name = {"lagsim", "odesim"}
  [~, starts] = test (name{1}, "grabdemo");
  printf ("package_test: demo %s: %d demos\n", name{1}, numel (starts) - 1);
  demo (name{1});
endfor
text = evalc ("lookfor delay");
check (! isempty (regexp (text, '(^|\n)lagsim ')), "lookfor delay does not list lagsim:\n%s", text);
text = evalc ("news ltisim");
check (! isempty (strfind (text, "ltisim VERSION")), "news ltisim:\n%s", text);
printf ("package_test: plug-in %s\n", which ("lagsim"), which ("odesim"), which ("__zohpair__"));
printf ("package_test: all checks passed\n");
exit (0);
""".replace("VERSION", version)
    # Every demo but the last waits for Enter.
    status, output = step("pkg load, calls, help, test, demo", cli + ["--eval", use], work,
                          octave_env, stdin="\n" * 100)
    print(output, end="")
    if status != 0 or "package_test: all checks passed" not in output:
        raise Failure(f"the installed package failed its checks ({status})")
    for name, demos in re.findall(r"^package_test: demo (\w+): (\d+) demos$", output, re.M):
        # After the prompt between demos, on the same line.
        ran = re.findall(rf"\b{name} example (\d+):([^\n]*)", output)
        if [int(k) for k, _ in ran] != list(range(1, int(demos) + 1)) or \
                any(rest.strip() == "failed" for _, rest in ran):
            raise Failure(f"demo {name}: {demos} demos, ran {ran}")

    # The plug-ins pkg built hold no fused multiply-add, as the CMake build's.
    plugins = re.findall(r"^package_test: plug-in (.+)$", output, re.MULTILINE)
    objdump = shutil.which("objdump")
    if len(plugins) != 3 or not objdump:
        raise Failure(f"plug-ins {plugins}, objdump {objdump}")
    status, output = step("no fused multiply-add",
                          [args.cmake, f"-DOBJDUMP={objdump}", "-DFILES=" + ";".join(plugins), "-P",
                           str(SOURCE / "cmake" / "no_fma_check.cmake")], work, env)
    print(output, end="")
    if status != 0:
        raise Failure("fused multiply-adds in the package's plug-ins")

    # 4. A new session: pkg uninstall removes the package, files and all.
    uninstall = preamble + r"""
pkg load ltisim
check (exist ("lagsim") == 3 && exist ("zohpair") == 2 && exist ("lagstep") == 2,
       "ltisim loads no more");
pkg ("uninstall", "-local", "ltisim");
check (isempty (pkg ("list")), "pkg list after uninstall");
check (! exist ("lagsim") && ! exist ("odesim") && ! exist ("__zohpair__") && ! exist ("zohpair")
       && ! exist ("lagstep"),
       "a function of ltisim is still found after pkg uninstall");
printf ("package_test: uninstalled\n");
exit (0);
"""
    status, output = step("pkg uninstall", cli + ["--eval", uninstall], work, octave_env)
    print(output, end="")
    if status != 0 or "package_test: uninstalled" not in output:
        raise Failure(f"pkg uninstall failed ({status})")
    leftover = sorted(p.name for p in prefix.iterdir())
    if leftover:
        raise Failure(f"pkg uninstall left {leftover} in {prefix}")

    timings.append(("total", time.monotonic() - started))
    print("package_test: " + ", ".join(f"{name} {seconds:.1f} s" for name, seconds in timings))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"package_test: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
