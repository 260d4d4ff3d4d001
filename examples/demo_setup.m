## demo_setup: common set-up of the demos. Puts the plug-ins of the build
## beside this folder on the path (unless lagsim and odesim are already
## there) and sends plots to PNG files through gnuplot, without a display.
function demo_setup ()
  here = fileparts (mfilename ("fullpath"));
  if (exist ("lagsim") != 3 || exist ("odesim") != 3)
    addpath (fullfile (fileparts (here), "build", "mex"));
  endif
  warning ("off", "Octave:gnuplot-graphics");
  warning ("off", "print:nogs");
  graphics_toolkit ("gnuplot");
endfunction
