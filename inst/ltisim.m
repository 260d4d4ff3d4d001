## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% LTISIM  Package overview; exact response of linear systems with delays.
%
% Compiled simulators of linear time-invariant state-space systems, for
% scripts that call them many times (sweeps, Monte Carlo studies, long
% inputs). Every sum adds its terms in a fixed order without fused
% multiply-adds, so the results are the same bits on every platform.
%
%   ltisim   the exact response of an ss, tf or zpk model or {A, B, C, D},
%            a delay on every input and output, on any grid, zoh or foh
%   lagsim   a single-input plant whose input acts after a delay tau, by the
%            exact pair of a base step h (exact when h divides the grid)
%   odesim   x' = A x + B u, y = C x + D u, one RK4 step per sample, zoh or foh
%   zohpair  the exact zero-order-hold pair (Ad, Bd) of (A, B) for a step h
%   lagstep  a base step h that divides every interval of lagsim's grid
%
% Where to start. Any model, delays on its channels (samples in rows: u is
% L x m, t an L-vector):
%   t = (0:0.1:10)';  u = [ones(size (t)), sin(t)];
%   y = ltisim ({-eye(2), eye(2), [1 1; 0 1], zeros(2)}, u, t, [], ...
%               "InputDelay", [0.3 1.2]);
% A delayed plant the old way: lagstep picks h and its pair, lagsim
% simulates and reports the state tau late, X(:, k) = x(t(k) - tau):
%   t = 0:0.1:10;  [h, Ad, Bd] = lagstep (-1, 1, t, 0.3);
%   X = lagsim (-1, 1, Ad, Bd, h, ones (size (t)), t, 0.3, 0);
% Fourth-order RK4 with any numbers of states, inputs and outputs:
%   t = (0:0.5:2)';  y = odesim (0, 1, 1, 0, t, t, 0, 1)   % foh: t.^2 / 2
% Many trajectories in one call: give any per-trajectory argument a third
% dimension, one page per trajectory.
%
% Then: help lagsim, help odesim, demo lagsim, demo odesim, news ltisim.
%
% The function:
%
%   [y, tout, x] = ltisim (sys, u, t)
%   [y, tout, x] = ltisim (sys, u, t, x0)
%   [y, tout, x] = ltisim (sys, u, t, x0, name, value, ...)
%   ltisim (...)                        plots the response, one panel per output
%
% solves, exactly (to rounding),
%   x'(s) = A x(s) + B ud(s),   y(s) = C x(s) + D ud(s),   x(t(1)) = x0,
%   ud_j(s) = u_j(s - InputDelay(j)),   y(k, i) = y_i(t(k) - OutputDelay(i)),
% with the input held between samples ("zoh") or linear between them
% ("foh") and zero before t(1): a delayed input acts from t(1) +
% InputDelay(j) on, and an output sample before t(1) + OutputDelay(i) is 0.
% The grid merged from the sample times and every channel's shifted times
% is crossed sub-interval by sub-interval with the exact transition of each
% length (one Pade scaling and squaring per distinct length, the one of
% zohpair), so the answer does not depend on a step size; a shifted time
% that is not a double is rounded once, and that rounding is part of the
% input.
%
%   sys  a control package ss, tf or zpk model (pkg load control), continuous
%        or discrete, converted with the package's own ss (whose realization
%        then defines x), or a cell {A, B, C, D} (continuous time; the option
%        "Ts" makes it discrete)
%   u    L x m, row k the input at t(k) (one input: any vector of L values)
%   t    L non-decreasing times, any spacing (a discrete model: its own grid,
%        t(1) + (0:L-1) Ts; empty: that grid from 0)
%   x0   n initial states (default or empty: zeros)
%   "InputDelay"   a scalar for every input or m values, at least 0
%   "OutputDelay"  a scalar for every output or p values, at least 0
%   "Method"       "zoh" (the default) or "foh"
%   "Ts"           with a cell: the sample time of a discrete-time model
%
%   y     L x p, tout the column t(:), x L x n (x(k, :) the state at t(k))
%
% A discrete-time model (sample time Ts > 0) runs the recurrence
% x(k+1) = A x(k) + B ud(k), ud_j(k) = u_j(k - InputDelay(j)), its delays
% whole samples. A, B, C, D, u, x0 and the delays (1 x m x K, 1 x p x K)
% may carry K pages: page k of y and x is its own call to the bit.
%
% Errors, each with an identifier: ltisim:arguments, ltisim:model,
% ltisim:option, ltisim:class, ltisim:grid, and from the computation
% ltisim:size, ltisim:value, ltisim:pages, ltisim:memory,
% ltisim:interrupted. A delay longer than the whole grid warns
% (ltisim:delay): that channel never acts.
%
% See also: lagsim, odesim, zohpair, lagstep, lsim

function [y, tout, x] = ltisim (sys, u, t, x0, varargin)

  if (nargin < 2)
    error ("ltisim:arguments",
           "Invalid call to ltisim: expected ltisim (sys, u, t, x0, name, value, ...), but %s given",
           counted (nargin, "argument", true));
  endif
  if (nargin < 3)
    t = [];
  endif
  if (nargin < 4)
    x0 = [];
  endif

  ## The options.
  if (mod (numel (varargin), 2) != 0)
    error ("ltisim:option",
           "ltisim: options come in name, value pairs, but %s x0",
           counted (numel (varargin), "argument", false, "follow"));
  endif
  tin = [];  tout_delay = [];  method = 0;  Ts = [];
  for k = 1:2:numel (varargin)
    name = varargin{k};  value = varargin{k + 1};
    if (! (ischar (name) && isrow (name)))
      error ("ltisim:option", "ltisim: option names are strings, but argument %d is %s",
             k + 4, describe (name));
    endif
    switch (lower (name))
      case "inputdelay"
        tin = numbers ("InputDelay", value);
      case "outputdelay"
        tout_delay = numbers ("OutputDelay", value);
      case "method"
        if (! (ischar (value) && any (strcmpi (value, {"zoh", "foh"}))))
          error ("ltisim:option", "ltisim: Method must be \"zoh\" or \"foh\", but it is %s",
                 quoted (value));
        endif
        method = double (strcmpi (value, "foh"));
      case "ts"
        Ts = numbers ("Ts", value);
        if (! (isscalar (Ts) && isfinite (Ts) && Ts > 0))
          error ("ltisim:option",
                 "ltisim: Ts must be a positive finite sample time, but it is %s",
                 describe_value (Ts));
        endif
      otherwise
        error ("ltisim:option",
               "ltisim: unknown option \"%s\": the options are InputDelay, OutputDelay, Method and Ts",
               name);
    endswitch
  endfor

  ## The model.
  if (iscell (sys))
    if (numel (sys) != 4)
      error ("ltisim:model",
             "ltisim: a model cell holds {A, B, C, D}, but it has %s",
             counted (numel (sys), "element", false));
    endif
    names = {"A", "B", "C", "D"};
    for k = 1:4
      sys{k} = numbers (names{k}, sys{k});
    endfor
    [A, B, C, D] = deal (sys{:});
    if (isempty (Ts))
      Ts = 0;
    endif
  elseif (isobject (sys) && isa (sys, "lti"))
    if (! isempty (Ts))
      error ("ltisim:option",
             "ltisim: Ts belongs to the model itself; give the option only with a cell {A, B, C, D}");
    endif
    [A, B, C, D, Ts] = ssdata (ss (sys));
    if (Ts < 0)
      Ts = 1;   # a discrete model of unspecified sample time: one per sample
    endif
  elseif (isobject (sys))
    error ("ltisim:model",
           "ltisim: SYS must be a control package ss, tf or zpk model or a cell {A, B, C, D}, but it is a %s object",
           class (sys));
  else
    error ("ltisim:model",
           "ltisim: SYS must be a control package ss, tf or zpk model or a cell {A, B, C, D}, but it is %s",
           describe (sys));
  endif

  ## The input, the grid and the initial state.
  u = numbers ("u", u);
  t = numbers ("t", t);
  x0 = numbers ("x0", x0);
  if (columns (B) == 1 && isvector (u) && ndims (u) == 2)
    u = u(:);
  endif
  if (Ts > 0)
    L = rows (u);
    if (isempty (t))
      t = (0:L-1)' * Ts;
    elseif (numel (t) > 1 && any (abs (diff (t(:)) - Ts) > 1e-9 * max (Ts, max (abs (t(:))))))
      error ("ltisim:grid",
             "ltisim: a discrete-time model with sample time %s runs on its own grid, t(1) + (0:L-1)*%s, but t is not one",
             shortest (Ts), shortest (Ts));
    endif
  endif

  try
    if (nargout > 2)
      [y, x] = __ltisim__ (A, B, C, D, u, t, x0, tin, tout_delay, method, Ts);
    else
      y = __ltisim__ (A, B, C, D, u, t, x0, tin, tout_delay, method, Ts);
    endif
  catch err
    ## The computation's own identifier and message, as ltisim's.
    error (err.identifier, "%s", regexprep (err.message, "^__ltisim__: ", "ltisim: "));
  end_try_catch
  tout = t(:);

  if (nargout == 0)
    p = columns (y);
    for i = 1:p
      subplot (p, 1, i);
      if (Ts > 0)
        stairs (tout, y(:, i, 1));
      else
        plot (tout, y(:, i, 1));
      endif
      ylabel (sprintf ("y_%d", i));
      grid on;
    endfor
    xlabel ("Time");
    clear y;
  endif
endfunction

## A numeric argument as the computation takes it: real, full, double.
function v = numbers (name, v)
  if (! ((isnumeric (v) || islogical (v)) && isreal (v)))
    error ("ltisim:class", "ltisim: %s must be real numbers, but it is %s", name, describe (v));
  endif
  v = full (double (v));
endfunction

## "1 argument was", "3 arguments were" (given), or with a verb of its own.
function s = counted (count, word, given, verb)
  if (count != 1)
    word = [word "s"];
  endif
  s = sprintf ("%d %s", count, word);
  if (given)
    s = [s, ifelse(count == 1, " was", " were")];
  elseif (nargin > 3)
    s = [s, " ", verb, ifelse(count == 1, "s", "")];
  endif
endfunction

function r = ifelse (condition, a, b)
  if (condition)
    r = a;
  else
    r = b;
  endif
endfunction

function s = quoted (value)
  if (ischar (value) && isrow (value))
    s = ["\"" value "\""];
  else
    s = describe (value);
  endif
endfunction

function s = describe_value (v)
  if (isscalar (v))
    s = shortest (v);
  else
    s = describe (v);
  endif
endfunction

## The overview's functions are all there.
%!test
%! for name = {"ltisim", "lagsim", "odesim", "zohpair", "lagstep", "__ltisim__"}
%!   assert (any (exist (name{1}) == [2, 3]), name{1});
%! endfor

## Closed forms: a first-order lag with a delayed step, zoh; a double
## integrator with a delayed step to the bit, its output read late.
%!test
%! t = (0:0.1:5)';
%! [y, tout, x] = ltisim ({-2, 2, 1, 0}, ones (size (t)), t, [], "InputDelay", 0.35);
%! assert (tout, t);
%! assert (y, (t >= 0.35) .* (1 - exp (-2 * max (t - 0.35, 0))), 4e-15);
%! assert (x, y);
%! t = (0:0.25:3)';
%! y = ltisim ({[0 1; 0 0], [0; 1], [1 0], 0}, ones (size (t)), t, [0 0], ...
%!             "InputDelay", 0.5, "OutputDelay", 0.75);
%! s = max (t - 1.25, 0);
%! assert (y, s .^ 2 / 2);

## MIMO, a delay per channel, foh, an uneven grid: each output is the sum
## of its channels' own responses (superposition), each channel delayed.
%!test
%! A = [-1 0.5; -0.3 -2];  B = [1 0; 0.5 1];  C = [1 0; 0.2 1];  D = [0 0.1; 0 0];
%! t = cumsum ([0; 0.05 + 0.1 * rand(40, 1)]);
%! u = [sin(t), cos(2 * t)];
%! y = ltisim ({A, B, C, D}, u, t, [], "InputDelay", [0.3 0.7], "Method", "foh");
%! y1 = ltisim ({A, B(:, 1), C, D(:, 1)}, u(:, 1), t, [], "InputDelay", 0.3, "Method", "foh");
%! y2 = ltisim ({A, B(:, 2), C, D(:, 2)}, u(:, 2), t, [], "InputDelay", 0.7, "Method", "foh");
%! assert (y, y1 + y2, 1e-14);
%! assert (size (y), [41 2]);

## Discrete time: the plain recurrence, delays in samples.
%!test
%! A = [0.5 0.1; 0 0.8];  B = [1; 0.5];  C = [1 1];  D = 0.25;
%! u = (1:8)';  x0 = [1; -1];
%! [y, t] = ltisim ({A, B, C, D}, u, [], x0, "Ts", 0.5, "InputDelay", 2, "OutputDelay", 1);
%! assert (t, (0:7)' * 0.5);
%! x = x0;  yr = zeros (8, 1);
%! for k = 1:8
%!   ud = 0;
%!   if (k > 2)
%!     ud = u(k - 2);
%!   endif
%!   if (k < 8)
%!     yr(k + 1) = C * x + D * ud;
%!   endif
%!   x = A * x + B * ud;
%! endfor
%! assert (y, yr, 1e-15);

## Pages: page k is its own call to the bit.
%!test
%! t = (0:0.1:2)';  u = ones (21, 1);
%! A = cat (3, -1, -2, -3);  d = [0.15 0.25 0.35];
%! y = ltisim ({A, 1, 1, 0}, u, t, [], "InputDelay", reshape (d, 1, 1, 3));
%! for k = 1:3
%!   assert (y(:, :, k), ltisim ({A(k), 1, 1, 0}, u, t, [], "InputDelay", d(k)));
%! endfor

## Control package models: ss, tf and zpk, continuous and discrete, beside
## the package's own lsim where both are exact (no delay; its continuous
## lsim interpolates the input linearly, as foh does).
%!test
%! if (isempty (pkg ("list", "control")))
%!   return;
%! endif
%! pkg load control
%! t = (0:0.05:4)';  u = sin (3 * t);
%! G = tf ([1 3], [1 2 5]);
%! assert (ltisim (G, u, t, [], "Method", "foh"), lsim (G, u, t), 1e-12);
%! y = ltisim (G, u, t);
%! assert (ltisim (zpk (G), u, t), y, 1e-12);
%! assert (ltisim (ss (G), u, t), y, 1e-12);
%! Gd = c2d (ss (G), 0.05);
%! yd = ltisim (Gd, u, t);
%! assert (yd, lsim (Gd, u, t), 1e-12);
%! [yl, tl] = ltisim (G, u, t, [], "InputDelay", 0.5);
%! k = round (0.5 / 0.05);
%! assert (yl(k+1:end), y(1:end-k), 1e-12);
%! assert (yl(1:k), zeros (k, 1));

## Plots one panel per output, stairs for a discrete model.
%!test
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! hf = figure ("visible", "off");
%! unwind_protect
%!   ltisim ({-eye(2), eye(2), eye(2), zeros(2)}, ones (11, 2), (0:10)');
%!   assert (numel (findobj (hf, "type", "axes")), 2);
%!   clf (hf);
%!   ltisim ({0.5, 1, 1, 0}, ones (5, 1), [], [], "Ts", 1);
%!   assert (numel (findobj (hf, "type", "axes")), 1);
%! unwind_protect_cleanup
%!   close (hf);
%! end_unwind_protect

## Errors, each with an identifier and a message naming what was given.
%!test
%! calls = {
%!   @() ltisim (1), "ltisim:arguments", ...
%!   "Invalid call to ltisim: expected ltisim (sys, u, t, x0, name, value, ...), but 1 argument was given"
%!   @() ltisim ({1, 1, 1}, 1, 0), "ltisim:model", ...
%!   "ltisim: a model cell holds {A, B, C, D}, but it has 3 elements"
%!   @() ltisim ("s", 1, 0), "ltisim:model", ...
%!   "ltisim: SYS must be a control package ss, tf or zpk model or a cell {A, B, C, D}, but it is a 1x1 char"
%!   @() ltisim ({1, 1, 1, 0}, 1, 0, [], "Delay", 1), "ltisim:option", ...
%!   "ltisim: unknown option \"Delay\": the options are InputDelay, OutputDelay, Method and Ts"
%!   @() ltisim ({1, 1, 1, 0}, 1, 0, [], "Method"), "ltisim:option", ...
%!   "ltisim: options come in name, value pairs, but 1 argument follows x0"
%!   @() ltisim ({1, 1, 1, 0}, 1, 0, [], "Method", "rk4"), "ltisim:option", ...
%!   "ltisim: Method must be \"zoh\" or \"foh\", but it is \"rk4\""
%!   @() ltisim ({1, 1, 1, 0}, 1, 0, [], "Ts", -1), "ltisim:option", ...
%!   "ltisim: Ts must be a positive finite sample time, but it is -1"
%!   @() ltisim ({1i, 1, 1, 0}, 1, 0), "ltisim:class", ...
%!   "ltisim: A must be real numbers, but it is a 1x1 complex double"
%!   @() ltisim ({1, 1, 1, 0}, {1}, 0), "ltisim:class", ...
%!   "ltisim: u must be real numbers, but it is a 1x1 cell array"
%!   @() ltisim ({1, 1, 1, 0}, [1; 2; 3], [0; 1]), "ltisim:size", ...
%!   "ltisim: argument 5 (u) must be L x m = 2 x 1 (the times of t by the columns of B): 3 x 1 given"
%!   @() ltisim ({1, 1, 1, 0}, [1; 2], [1; 0]), "ltisim:value", ...
%!   "ltisim: argument 6 (t) must be non-decreasing: t(2) = 0 comes after t(1) = 1"
%!   @() ltisim ({1, 1, 1, 0}, [1; 2], [0; 1], [], "InputDelay", -1), "ltisim:value", ...
%!   "ltisim: argument 8 (InputDelay) must be finite and not negative: InputDelay(1) = -1"
%!   @() ltisim ({1, 1, 1, 0}, [1; 2], [0; 1], [], "Ts", 1, "InputDelay", 0.5), "ltisim:value", ...
%!   "ltisim: argument 8 (InputDelay) of a discrete-time model must be whole samples: InputDelay(1) = 0.5"
%!   @() ltisim ({1, 1, 1, 0}, [1; 2], [0; 2], [], "Ts", 1), "ltisim:grid", ...
%!   "ltisim: a discrete-time model with sample time 1 runs on its own grid, t(1) + (0:L-1)*1, but t is not one"};
%! for k = 1:rows (calls)
%!   err = [];
%!   try
%!     calls{k, 1} ();
%!   catch err
%!   end_try_catch
%!   assert (! isempty (err), "call %d: no error", k);
%!   assert ({k, err.identifier, err.message}, {k, calls{k, 2:3}});
%! endfor

## A delay longer than the whole grid warns, and that input never acts.
%!test
%! warning ("error", "ltisim:delay", "local");
%! err = [];
%! try
%!   ltisim ({-1, 1, 1, 0}, ones (5, 1), (0:4)', [], "InputDelay", 10);
%! catch err
%! end_try_catch
%! assert (err.identifier, "ltisim:delay");
%! assert (err.message, ["ltisim: InputDelay(1) = 10 is longer than the whole grid (4 from ", ...
%!                       "t(1) to t(L)): that input never acts"]);
%! warning ("off", "ltisim:delay", "local");
%! assert (ltisim ({-1, 1, 1, 0}, ones (5, 1), (0:4)', [], "InputDelay", 10), zeros (5, 1));
