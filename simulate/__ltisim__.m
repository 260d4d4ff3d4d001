## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% __LTISIM__  Internal: the arithmetic of ltisim, after ltisim's conversions.
%
%   [y, x] = __ltisim__ (A, B, C, D, u, t, x0, InputDelay, OutputDelay, method, Ts)
%
% A (n x n), B (n x m), C (p x n), D (p x m), u (L x m), t (L times), x0
% (n values or empty), the delays (empty, one value, or m and p values),
% method (0 zoh, 1 foh) and Ts (0 continuous time, else the sample time)
% are real full double arrays; A, B, C, D, u, x0 and the delays may hold
% pages. Every argument is checked, with messages that name it by its
% position here: call ltisim instead.
%
% See also: ltisim
