## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## cpu = cpu_per_call (run, seconds, loops)
##
## CPU seconds per call of run (calls), a loop of that many calls: the loop
## is sized to last at least `seconds` of CPU time, then run `loops` times,
## and the fastest counts (CPU time, so that other work on the machine
## counts as little as it can).

function cpu = cpu_per_call (run, seconds, loops)
  calls = 1;
  do
    c0 = cputime ();
    run (calls);
    spent = cputime () - c0;
    calls *= 2;
  until (spent >= seconds / 4)
  calls = max (1, ceil (calls / 2 * seconds / spent));
  cpu = Inf;
  for loop = 1:loops
    c0 = cputime ();
    run (calls);
    cpu = min (cpu, (cputime () - c0) / calls);
  endfor
endfunction
