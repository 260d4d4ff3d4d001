## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## row = check_system (who, A, B): the checks of A and B that zohpair and
## lagstep share, each failure an error "WHO:<kind>" (class, size, value)
## whose message starts with "WHO: ".
##
## A is a real, finite, square matrix of n states (n may be 0); B a real,
## finite matrix with n rows, one column per input, or, for n > 1, a row of
## n values: a single input given as a row, as lagsim takes it. row is true
## in that case (the caller reads B as a column and gives back Bd as a row).

function row = check_system (who, A, B)

  if (! (isnumeric (A) && isreal (A)))
    fail (who, "class", "A must be a real square matrix, but it is %s", describe (A));
  elseif (! (ismatrix (A) && rows (A) == columns (A)))
    fail (who, "size", "A must be a real square matrix, but it is %s", describe (A));
  endif
  n = rows (A);
  if (n > 1)
    expected = sprintf ("as many rows as A (%d), or a row of %d values", n, n);
  else
    expected = sprintf ("as many rows as A (%d)", n);
  endif
  row = n > 1 && ismatrix (B) && rows (B) == 1 && columns (B) == n;
  if (! (isnumeric (B) && isreal (B)))
    fail (who, "class", "B must be a real matrix with %s, but it is %s", expected, describe (B));
  elseif (! (ismatrix (B) && (rows (B) == n || row)))
    fail (who, "size", "B must be a real matrix with %s, but it is %s", expected, describe (B));
  endif
  if (! all (isfinite (A(:))))
    fail (who, "value", "A must be finite, but it holds %s", first_nonfinite (A));
  endif
  if (! all (isfinite (B(:))))
    fail (who, "value", "B must be finite, but it holds %s", first_nonfinite (B));
  endif

endfunction

function fail (who, kind, fmt, varargin)
  error ([who, ":", kind], ["%s: ", fmt], who, varargin{:});
endfunction

## "Inf at (2,1)"
function s = first_nonfinite (x)
  [i, j] = find (! isfinite (x), 1);
  s = sprintf ("%s at (%d,%d)", shortest (full (x(i, j))), i, j);
endfunction
