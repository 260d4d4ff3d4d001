% LAGSIM  Simulate a single-input plant whose input acts after a time delay.
%
%   [X, U] = lagsim (A, B, Ad, Bd, h, u, t, tau, x0)
%   X = lagsim (A1, B1, A2, B2, u, x0)
%
% Delayed-input form (nine arguments). Simulates x' = A x + B u(t - tau)
% from x(t(1)) = x0, with u held constant between sample times (zero-order
% hold), and returns the state at every sample time.
%
%   A    n x n continuous state matrix
%   B    n continuous input coefficients (row or column)
%   Ad   n x n transition matrix for one base step h, expm(A*h)
%   Bd   n input coefficients for one base step h, the integral of
%        expm(A*s)*B for s from 0 to h
%   h    base step, positive and finite (first element used)
%   u    input samples, at least N values; u(k) is held from t(k) to t(k+1)
%   t    N sample times, finite and non-decreasing (row or column; of a
%        matrix with several rows the first column is used)
%   tau  input delay, zero or positive (first element used)
%   x0   n initial-state values
%
%   X    n x N, column k the state reported at t(k)
%   U    N x 1, U(k) the input value applied at t(k) (only when requested)
%
% Each sampling interval dt is crossed by fix(dt/h) whole base steps (the
% quotient truncated toward zero) taken exactly with (Ad, Bd), then one
% explicit Euler step of (A, B) over the remainder dt - fix(dt/h)*h; choose
% h to divide the sampling intervals for exact results.
%
% With tau > 0 the undelayed system is simulated on the input's own time
% axis, over the sample times merged with the shifted times t(k) - tau, and
% sample k reports the state reached at t(k) - tau. A shifted time within
% 1e-6 of a sample time counts as that sample time. Samples with
% t(k) < tau have no delayed state: their columns of X and entries of U
% are zero. The grid must start no later than the first shifted time.
%
% Two-stage recurrence (six arguments, or any count but nine from six up;
% the first six are read). For k = 1..N, with z = x0 at the start:
%   z = A1*z + B1*u(k);  X(:,k) = z;  z = A2*z + B2*u(k);
%   A1, A2 n x n; B1, B2, x0 n values; u N samples. X is n x N.
%
% Results are bit-for-bit the same on every platform: every sum adds its
% terms in a fixed order, without fused multiply-adds.
%
% Errors, each with an identifier to catch it by:
%   "Time delay is too large" (lagsim:delayTooLarge) when no sample time is
%     at or after tau: also when tau is NaN, and tested before the other
%     checks of values, so it is the message for a negative delay on a grid
%     of times all below it, or for times that run out (or turn NaN) before
%     reaching tau;
%   otherwise a message naming the argument, what was expected and what
%   was given: lagsim:class (not a real, dense double array),
%   lagsim:dimensions (more than two dimensions: refused, not read as a
%   matrix), lagsim:size (a shape or count), lagsim:value (h not positive
%   and finite, t not finite and non-decreasing, a negative delay, a grid
%   that starts after the first shifted time), lagsim:steps (the limit on
%   whole steps, or, with a delay, a merged grid that steps back by h or
%   more: where sample times lie closer together than the merge tolerance
%   1e-6, the merged grid can step back by up to 1e-6, and each step back
%   must be shorter than h), lagsim:memory, lagsim:outputs and
%   lagsim:arguments. Errors of the recurrence form name that form, so that
%   a call meant for nine arguments shows how it was read. A bad call never
%   touches memory outside its arguments.
%
% Ctrl-C stops a long call within milliseconds and returns to the prompt;
% the interrupted call leaves no output, and the next call gives exactly
% the results it would have given anyway.
%
% Limits and memory: at most 46340 states; at most 2^24 whole base steps in
% one interval (a bound on time: the tables are built by stepping through
% the powers of Ad up to the longest interval); and at most 2 GiB of working
% memory besides the arguments and outputs. That memory is one table entry
% of (n^2 + n) doubles for each distinct whole-step count of the grid (a
% uniform grid has one to three, however long its intervals), two more while
% the tables are built, and 16 bytes per sample time (52 with a delay).
%
% Example (first-order lag, unit step delayed by 1.5):
%   a = -1; b = 1; h = 0.5;
%   Ad = expm(a*h); Bd = (Ad - 1) / a * b;
%   t = 0:4; u = ones(1, 5);
%   [X, U] = lagsim (a, b, Ad, Bd, h, u, t, 1.5, 0)
%   % X = [0 0 0.3935 0.7769 0.9179], U = [0 0 1 1 1]'
%
% See also: odesim
