## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## Puts lagsim on the path: from the folder that LTISIM_MEX_DIR names when it
## is set (a build's build/mex, which holds lagsim.mex), otherwise the one
## already on the path, otherwise the installed package.
function load_plugins ()
  folder = getenv ("LTISIM_MEX_DIR");
  if (! isempty (folder))
    if (! isfolder (folder))
      error ("mcshare: LTISIM_MEX_DIR must name a folder holding lagsim.mex, but there is no folder %s",
             folder);
    elseif (! exist (fullfile (folder, "lagsim.mex"), "file"))
      error ("mcshare: LTISIM_MEX_DIR must name a folder holding lagsim.mex, but %s holds none",
             folder);
    endif
    addpath (folder);
  elseif (exist ("lagsim") != 3)
    try
      pkg load ltisim;
    catch err
      error (["mcshare: no lagsim: set LTISIM_MEX_DIR to a folder holding lagsim.mex ", ...
              "(a build's build/mex), or install the ltisim package for pkg load ltisim ", ...
              "(pkg load ltisim said: %s)"], err.message);
    end_try_catch
  endif
endfunction
