## The demo of both plug-ins. Run from the repository root: make demo
here = fileparts (mfilename ("fullpath"));
## Plots are written as PNG files without a display, through gnuplot.
warning ("off", "Octave:gnuplot-graphics");
graphics_toolkit ("gnuplot");
warning ("off", "print:nogs");
run (fullfile (here, "lagsim_demo.m"));
