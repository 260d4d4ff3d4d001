## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% LTISIM  Overview of the ltisim package: simulators of linear systems.
%
% Compiled simulators of linear time-invariant state-space systems, for
% scripts that call them many times (sweeps, Monte Carlo studies, long
% inputs). Every sum adds its terms in a fixed order without fused
% multiply-adds, so the results are the same bits on every platform.
%
%   lagsim   a single-input plant whose input acts after a delay tau, by the
%            exact pair of a base step h (exact when h divides the grid)
%   odesim   x' = A x + B u, y = C x + D u, one RK4 step per sample, zoh or foh
%   zohpair  the exact zero-order-hold pair (Ad, Bd) of (A, B) for a step h
%   lagstep  a base step h that divides every interval of lagsim's grid
%
% Where to start. A delayed plant: lagstep picks h and its pair, lagsim
% simulates and reports the state tau late, X(:, k) = x(t(k) - tau), zero
% before the first t(k) >= tau (help lagsim says why):
%   t = 0:0.1:10;  [h, Ad, Bd] = lagstep (-1, 1, t, 0.3);
%   X = lagsim (-1, 1, Ad, Bd, h, ones (size (t)), t, 0.3, 0);
% Any numbers of states, inputs and outputs (samples in rows: u is L x m,
% t an L x 1 column, x0 a 1 x n row):
%   t = (0:0.5:2)';  y = odesim (0, 1, 1, 0, t, t, 0, 1)   % foh: t.^2 / 2
% Many trajectories in one call: give any per-trajectory argument a third
% dimension, one page per trajectory.
%
% Then: help lagsim, help odesim, demo lagsim, demo odesim, news ltisim.
%
% Calling ltisim is an error: in this version it is this overview alone.
%
% See also: lagsim, odesim, zohpair, lagstep

function ltisim (varargin)
  error ("ltisim:overview",
         "ltisim: in this version ltisim is the package's overview, not a function: see help ltisim");
endfunction

%!error <^ltisim: in this version ltisim is the package's overview, not a function: see help ltisim$> ltisim ()
%!error id=ltisim:overview ltisim (-1, 1)

## Each function the overview names is there.
%!test
%! for name = {"lagsim", "odesim", "zohpair", "lagstep"}
%!   assert (any (exist (name{1}) == [2, 3]), name{1});
%! endfor
