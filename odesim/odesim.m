% ODESIM  Simulate a linear state-space system, one RK4 step per sample.
%
%   y = odesim (A, B, C, D, u, t, x0)
%   y = odesim (A, B, C, D, u, t, x0, method)
%
% Simulates x' = A x + B u, y = C x + D u from x(t(1)) = x0 over the
% sample times t and returns the output at every sample time. Each sampling
% interval [t(k), t(k+1)] is crossed by exactly one classical fourth-order
% Runge-Kutta step.
%
%   A       n x n state matrix (n may be 0)
%   B       n x m input matrix
%   C       p x n output matrix
%   D       p x m feedthrough matrix
%   u       L x m input samples, row k the input at t(k)
%   t       L x 1 sample times, a column (need not increase: a repeated
%           time is a zero step, a decreasing one steps backwards)
%   x0      1 x n initial state, a row
%   method  optional scalar choosing how the input varies between samples;
%           its value is truncated toward zero:
%             0 (any value with |method| < 1, and the default): zoh, the
%               input is held at u(k,:) across [t(k), t(k+1)];
%             any other value, NaN included: foh, the input goes linearly
%               from u(k,:) to u(k+1,:), the midpoint stages seeing
%               (u(k,:) + u(k+1,:)) / 2.
%   Arguments after the eighth are ignored.
%
%   y       L x p, row k the output C x(t(k)) + D u(k,:) at t(k). Only one
%           output is returned.
%
% All arguments are real double matrices. Results are bit-for-bit the same
% on every platform: every sum adds its terms in a fixed order, without
% fused multiply-adds.
%
% Errors, tested in this order, with the identifier to catch each by:
%   "Too many output arguments."                    odesim:tooManyOutputs
%   "Too few input arguments."                      odesim:tooFewInputs
%   "Argument method must be scalar, equal to 0 for zoh interpolation,
%    different from 0 for foh interpolation ."     odesim:method
%                                                   (method not 1 x 1)
%   "Wrong state-space representation."             odesim:stateSpace
%                                                   (A, B, C, D, u disagree)
%   "Wrong initial conditions vector dimentions."   odesim:initialConditions
%                                                   (x0 not 1 x n)
%   "Wrong sampling-time vector dimensions."        odesim:samplingTimes
%                                                   (t not L x 1)
% then a message naming the argument, what was expected and what was given:
% an argument that is not a real, dense double array (odesim:class: single,
% integer, logical, char, complex, sparse, cell, struct), an array of more
% than two dimensions (odesim:dimensions: refused, not read as a matrix of
% its first dimension by the product of the others), a dimension of 2^31
% or more, or a matrix of 2^32 elements or more (odesim:size: A, B, C, D,
% u, or the output y). A bad call never touches memory outside its
% arguments.
%
% Ctrl-C stops a long call within milliseconds and returns to the prompt;
% the interrupted call leaves no output, and the next call gives exactly
% the results it would have given anyway.
%
% Example (a single integrator driven by a ramp; foh integrates the ramp
% exactly, zoh lags by one sample's worth of input):
%   t = (0:0.5:2)';  u = t;
%   y_zoh = odesim (0, 1, 1, 0, u, t, 0)        % [0 0 0.25 0.75 1.5]'
%   y_foh = odesim (0, 1, 1, 0, u, t, 0, 1)     % [0 0.125 0.5 1.125 2]'
%
% See also: lagsim
