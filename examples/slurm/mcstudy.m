## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{study} =} mcstudy ()
## @deftypefnx {} {@var{study} =} mcstudy (@var{name}, @var{value}, @dots{})
## The set-up of a Monte Carlo study of a delayed first-order plant that a Slurm job array runs in shares.
##
## The study simulates the unit-step response of
## @code{G(s) = k e^(-tau s) / (T s + 1)} for many plants whose gain k, time
## constant T and delay tau are uncertain:
##
## @itemize
## @item k normal, mean 2, standard deviation 0.2 (10 %);
## @item T lognormal, median 1.5 s, log standard deviation 0.25;
## @item tau lognormal, median 0.8 s, log standard deviation 0.15, rounded
## to the nearest multiple of the base step h = 1/256 s.
## @end itemize
##
## Each plant is @code{x' = -x / T + (k / T) u} with output y = x, sampled
## on @code{t = (0:480) / 32} (0 to 15 s every 1/32 s). The sample times,
## the delays and h are binary fractions, so h divides every interval of
## every plant's merged grid exactly and lagsim gives the exact zero-order
## hold response, with the closed-form pair of a first-order plant.
##
## Trajectory j's three normal draws depend on the seed and j alone: they
## come in blocks of 1024 trajectories, block b (trajectories
## @code{1024 b + 1} to @code{1024 (b + 1)}) drawn as one 3 x 1024 matrix
## from the generator seeded with @code{randn ("state", [seed, b])}. So any
## split of the study into shares gives the same trajectories bit for bit.
##
## Options, as name-value pairs:
##
## @table @code
## @item "trajectories"
## the number of trajectories K (default 100000).
## @item "seed"
## a whole number from 0 to 2^32 - 2 (default 42).
## @end table
##
## @var{study} is a struct: @code{trajectories}, @code{seed}, @code{block}
## (1024), @code{t} (1 x 481), @code{h}, and the distributions: @code{gain}
## [mean, standard deviation], @code{T} and @code{tau} [median, log standard
## deviation]. Shares of one study carry an equal struct; the merge refuses
## shares whose struct differs.
##
## @seealso{mcshare, mctask, mcmerge, mcserial}
## @end deftypefn

function study = mcstudy (varargin)
  opts = struct ("trajectories", 100000, "seed", 42);
  if (mod (numel (varargin), 2) != 0)
    error ("mcstudy: options come as name-value pairs, but %d arguments were given",
           numel (varargin));
  endif
  for k = 1:2:numel (varargin)
    name = varargin{k};
    if (! ischar (name) || ! isfield (opts, name))
      error ("mcstudy: options are trajectories and seed, but %s was given",
             value_text (name));
    endif
    opts.(name) = varargin{k+1};
  endfor
  K = opts.trajectories;
  if (! (isnumeric (K) && isreal (K) && isscalar (K) && K >= 1 && K == fix (K)
         && K < 2^31))
    error ("mcstudy: trajectories must be a whole number from 1 to 2^31 - 1, but it is %s",
           value_text (K));
  endif
  seed = opts.seed;
  ## The generator reduces each element of a state vector modulo 2^32 - 1.
  if (! (isnumeric (seed) && isreal (seed) && isscalar (seed) && seed >= 0
         && seed == fix (seed) && seed < 2^32 - 1))
    error ("mcstudy: seed must be a whole number from 0 to 2^32 - 2, but it is %s",
           value_text (seed));
  endif
  study = struct ("trajectories", double (K), "seed", double (seed), "block", 1024,
                  "t", (0:480) / 32, "h", 1 / 256, "gain", [2, 0.2], "T", [1.5, 0.25],
                  "tau", [0.8, 0.15]);
endfunction
