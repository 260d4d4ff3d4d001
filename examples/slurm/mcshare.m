## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{share} =} mcshare (@var{study}, @var{first}, @var{last})
## Trajectories @var{first} to @var{last} of a Monte Carlo study, as one ensemble call of lagsim.
##
## @var{study} comes from @code{mcstudy}. The share draws only the blocks of
## 1024 trajectories it touches (each from the generator seeded with the
## study's seed and the block's index; the caller's generator state is
## restored afterwards), builds each plant's continuous and discrete pair as
## pages (1 x 1 x M arrays, a delay per page) and simulates all of its M
## trajectories in one lagsim call. The result does not depend on how the
## study is split: trajectory j is, to the bit, the same in every share that
## holds it.
##
## @var{share} is a struct with @code{first}, @code{last}, @code{y} (M x N,
## row i the response of trajectory @code{first + i - 1} at the study's
## times) and its parameters beside it, @code{k}, @code{T} and @code{tau}
## (M x 1 each).
##
## The plug-ins come from the folder named by the environment variable
## @env{LTISIM_MEX_DIR} when it is set, otherwise from the path or from the
## installed package (@code{pkg load ltisim}).
##
## @seealso{mcstudy, mctask, mcserial, lagsim}
## @end deftypefn

function share = mcshare (study, first, last)
  if (nargin != 3)
    print_usage ();
  endif
  K = study.trajectories;
  if (! (isnumeric (first) && isnumeric (last) && isscalar (first) && isscalar (last)
         && first >= 1 && first == fix (first) && last == fix (last)
         && last >= first && last <= K))
    error ("mcshare: first and last must be whole numbers with 1 <= first <= last <= %d, but they are %s and %s",
           K, value_text (first), value_text (last));
  endif
  load_plugins ();

  ## The draws: column i of z is trajectory first + i - 1's (z_k, z_T, z_tau).
  B = study.block;
  M = last - first + 1;
  z = zeros (3, M);
  previous = randn ("state");
  unwind_protect
    for b = floor ((first - 1) / B):floor ((last - 1) / B)
      randn ("state", [study.seed, b]);
      Z = randn (3, B);
      j = max (first, b * B + 1):min (last, (b + 1) * B);   # trajectories of block b
      z(:, j - first + 1) = Z(:, j - b * B);
    endfor
  unwind_protect_cleanup
    randn ("state", previous);
  end_unwind_protect
  gain = study.gain(1) + study.gain(2) * z(1, :);
  T = study.T(1) * exp (study.T(2) * z(2, :));
  h = study.h;
  tau = h * round (study.tau(1) * exp (study.tau(2) * z(3, :)) / h);

  ## Each plant's pair as pages, and one call for every trajectory of the share.
  a = reshape (-1 ./ T, 1, 1, M);
  b = reshape (gain ./ T, 1, 1, M);
  Ad = exp (a * h);
  Bd = b .* expm1 (a * h) ./ a;
  t = study.t;
  X = lagsim (a, b, Ad, Bd, h, ones (size (t)), t, reshape (tau, 1, 1, M), 0);
  share = struct ("first", first, "last", last, "y", reshape (X, numel (t), M).',
                  "k", gain.', "T", T.', "tau", tau.');
endfunction
