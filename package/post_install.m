## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## post_install (desc): run by `pkg install` once the package is in place.
##
## pkg puts the plug-ins' help files (lagsim.m, odesim.m, __zohpair__.m, from
## inst/) in the package folder DESC.dir, and the plug-ins (lagsim.mex,
## odesim.mex, __zohpair__.mex, built in src/) in an architecture folder that `pkg load` puts first on the path. Apart,
## neither works: `lagsim (...)` runs the plug-in but `help lagsim` says it
## is not documented, and with the help file's folder first on the path the
## comment-only file shadows the plug-in. In one folder the plug-in runs and
## `help` prints the file beside it; `test` and `demo` find the file's blocks
## on the path wherever it is. So each plug-in's help file moves to it.

function post_install (desc)

  ## The architecture folder, named as pkg names it.
  arch = [__octave_config_info__("canonical_host_type"), "-", ...
          __octave_config_info__("api_version")];
  archdir = fullfile (desc.archprefix, arch);

  plugins = dir (fullfile (archdir, "*.mex"));
  if (isempty (plugins))
    error ("ltisim: post_install: no plug-in (*.mex) in %s", archdir);
  endif

  for k = 1:numel (plugins)
    [~, name] = fileparts (plugins(k).name);
    help_file = fullfile (desc.dir, [name, ".m"]);
    if (! exist (help_file, "file"))
      error ("ltisim: post_install: no help file %s for %s", help_file,
             fullfile (archdir, plugins(k).name));
    endif
    [status, msg] = movefile (help_file, archdir);
    if (status != 1)
      error ("ltisim: post_install: cannot move %s to %s: %s", help_file,
             archdir, msg);
    endif
  endfor

endfunction
