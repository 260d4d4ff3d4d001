## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## outdir = demo_setup (): common set-up of the demos. Puts the plug-ins of
## the build beside this folder on the path (unless lagsim and odesim are
## already there), sends plots to PNG files through gnuplot, without a
## display, and returns the folder the pictures go to: build/examples under
## the repository root (docs/ keeps the README's copies).
function outdir = demo_setup ()
  here = fileparts (mfilename ("fullpath"));
  root = fileparts (here);
  if (exist ("lagsim") != 3 || exist ("odesim") != 3)
    addpath (fullfile (root, "build", "mex"));
  endif
  outdir = fullfile (root, "build", "examples");
  if (! exist (outdir, "dir"))
    mkdir (outdir);
  endif
  warning ("off", "Octave:gnuplot-graphics");
  warning ("off", "print:nogs");
  graphics_toolkit ("gnuplot");
endfunction
