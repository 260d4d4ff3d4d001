## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

% __ZOHPAIR__  Internal: the arithmetic of zohpair, after zohpair's checks.
%
%   [Ad, Bd] = __zohpair__ (A, B, h)
%
% A (n x n), B (n x m) and the scalar h are real full double arrays; Ad
% and Bd are the exact zero-order-hold pair by Pade scaling and squaring in
% a fixed order of operations. Values are not checked (finite, h > 0):
% call zohpair instead. A call with other classes or shapes is refused.
%
% See also: zohpair

## The pair of zohpair, whose checks come first.
%!test
%! A = [-1 0.5; 1.5 -0.25];  B = [1 0; -2 0.75];
%! [Ad, Bd] = __zohpair__ (A, B, 1);
%! [Ad2, Bd2] = zohpair (A, B, 1);
%! assert ({Ad, Bd}, {Ad2, Bd2});
%! assert (__zohpair__ (A, B, 1), Ad);
%! [Ad, Bd] = __zohpair__ (zeros (0, 0), zeros (0, 3), 1);
%! assert (size (Ad), [0 0]);
%! assert (size (Bd), [0 3]);

## What would take it outside its arguments is refused, and a failed call
## leaves the session working.
%!test
%! calls = {
%!   @() __zohpair__ (1, 1), "zohpair:arguments", ...
%!   "__zohpair__: expected 3 arguments (A, B, h), but 2 were given"
%!   @() __zohpair__ (ones (2, 3), ones (2, 1), 1), "zohpair:size", ...
%!   "__zohpair__: argument 1 (A) must be a square matrix: 2 x 3 given"
%!   @() __zohpair__ (eye (2), ones (3, 1), 1), "zohpair:size", ...
%!   "__zohpair__: argument 2 (B) must have as many rows as A (2): 3 x 1 given"
%!   @() __zohpair__ (1, 1, [1 2]), "zohpair:size", ...
%!   "__zohpair__: argument 3 (h) must be a scalar: 1 x 2 given"
%!   @() __zohpair__ (single (1), 1, 1), "zohpair:class", ...
%!   "__zohpair__: argument 1 (A) must be a real double array; a single array was given"
%!   @() __zohpair__ (1, sparse (1), 1), "zohpair:class", ...
%!   "__zohpair__: argument 2 (B) must be a real double array; a sparse double array was given"
%!   @() __zohpair__ (1, 1, 1i), "zohpair:class", ...
%!   "__zohpair__: argument 3 (h) must be a real double array; a complex double array was given"
%!   @() __zohpair__ ({1}, 1, 1), "zohpair:class", ...
%!   "__zohpair__: argument 1 (A) must be a real double array; a cell array was given"
%!   @() __zohpair__ (ones (2, 2, 2), 1, 1), "zohpair:dimensions", ...
%!   ["__zohpair__: argument 1 (A) must be a matrix (two dimensions): a 2 x 2 x 2 array ", ...
%!    "was given"]};
%! for k = 1:rows (calls)
%!   err = [];
%!   try
%!     calls{k, 1} ();
%!   catch err
%!   end_try_catch
%!   assert (! isempty (err), "refusal %d: no error", k);
%!   assert ({k, err.identifier, err.message}, {k, calls{k, 2:3}});
%! endfor
%! err = [];
%! try
%!   [a, b, c] = __zohpair__ (1, 1, 1);
%! catch err
%! end_try_catch
%! assert ({err.identifier, err.message}, {"zohpair:outputs", ...
%!         "__zohpair__: gives at most 2 outputs (Ad, Bd), but 3 were requested"});
