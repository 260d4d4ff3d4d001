## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The demo of both plug-ins: step responses with and without an input
## delay (lagsim), and a two-input, two-output system under zoh and foh
## beside the control package's lsim (odesim). Prints tables and writes
## lagsim_demo.png and odesim_demo.png into build/examples.
## Run from the repository root: make demo
here = fileparts (mfilename ("fullpath"));
run (fullfile (here, "lagsim_demo.m"));
run (fullfile (here, "odesim_demo.m"));
