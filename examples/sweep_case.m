## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{r} =} sweep_case (@var{p}, @var{cfg})
## Step response of one delayed second-order plant of a parameter sweep.
##
## @var{p} = [wn, zeta, tau]: the plant wn^2 e^(-tau s) / (s^2 + 2 zeta wn s
## + wn^2), driven by a unit step at t = 0 and simulated by lagsim from 0 to
## @code{@var{cfg}.tend} seconds, sampled @code{@var{cfg}.rate} times a
## second, with base step @code{@var{cfg}.h} (zohpair's exact pair; h
## divides the sampling interval and the delay, so the response is exact up
## to rounding). @var{cfg} holds only these scalars: it travels with the
## function handle to every worker.
##
## @var{r} is one row: [overshoot in %, peak time, 2% settling time, 10-90%
## rise time, then the response at every @code{@var{cfg}.keep}-th sample].
## A time that the run does not reach is Inf.
##
## This is the function that @code{sweep} hands to cellfun, parcellfun and
## netcellfun; it must be on the path of every process that runs it.
## @seealso{sweep, lagsim, zohpair}
## @end deftypefn

function r = sweep_case (p, cfg)
  wn = p(1);  zeta = p(2);  tau = p(3);
  A = [0, 1; -wn^2, -2 * zeta * wn];
  B = [0; wn^2];
  [Ad, Bd] = zohpair (A, B, cfg.h);
  t = (0:cfg.tend * cfg.rate) / cfg.rate;
  x = lagsim (A, B, Ad, Bd, cfg.h, ones (size (t)), t, tau, [0; 0]);
  y = x(1, :);

  [peak, k] = max (y);
  outside = find (abs (y - 1) > 0.02, 1, "last");
  t10 = time_at (t, find (y >= 0.1, 1));
  t90 = time_at (t, find (y >= 0.9, 1));
  if (isinf (t90))
    rise = Inf;
  else
    rise = t90 - t10;
  endif
  r = [100 * (peak - 1), t(k), time_at(t, outside + 1), rise, y(1:cfg.keep:end)];
endfunction

function s = time_at (t, k)
  if (isempty (k) || k > numel (t))
    s = Inf;
  else
    s = t(k);
  endif
endfunction
