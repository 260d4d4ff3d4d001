## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## s = describe (x): what x is, for a message: "a 2x3 double",
## "a 1x1 complex double", "a 0x0 cell array", ...

function s = describe (x)
  dims = strjoin (arrayfun (@num2str, size (x), "uniformoutput", false), "x");
  if (iscomplex (x))
    kind = sprintf ("complex %s", class (x));
  elseif (isnumeric (x) || islogical (x) || ischar (x))
    kind = class (x);
  else
    kind = sprintf ("%s array", class (x));
  endif
  s = sprintf ("a %s %s", dims, kind);
endfunction
