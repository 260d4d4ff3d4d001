## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## A value as an error message shows it: a number in full, a string in
## quotes, anything else by its size and class.
function s = value_text (v)
  if ((isnumeric (v) || islogical (v)) && isscalar (v))
    s = num2str (v, 17);
  elseif (ischar (v) && rows (v) <= 1)
    s = ["\"", v, "\""];
  else
    s = sprintf ("a %s %s", strjoin (arrayfun (@num2str, size (v), "uniformoutput", false), " x "),
                 class (v));
  endif
endfunction
