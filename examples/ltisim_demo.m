## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The demo of the plug-ins: step responses with and without an input
## delay (lagsim), a two-input, two-output system under zoh and foh beside
## the control package's lsim (odesim), and a two-input, two-output plant
## with a delay on every channel (ltisim). Prints tables and writes
## lagsim_demo.png, odesim_demo.png and delays_demo.png into build/examples.
## Run from the repository root: make demo
here = fileparts (mfilename ("fullpath"));
run (fullfile (here, "lagsim_demo.m"));
run (fullfile (here, "odesim_demo.m"));
run (fullfile (here, "delays_demo.m"));
