## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## s = shortest (x): the double x as the messages of ltisim print numbers,
## the same text as the plug-ins give.
##
## "NaN", "Inf" and "-Inf"; a finite x with the fewest significant digits d
## (1 to 17) that read back as exactly x, in fixed notation when its
## decimal exponent e lies in -5 <= e < 17 (max (0, d-1-e) decimals),
## otherwise in exponent form:
##
##   0.1 -> "0.1"   10 -> "10"   1e-5 -> "0.00001"   -0 -> "-0"
##   0.09999999999999998 -> "0.09999999999999998"
##   1e-6 -> "1e-06"   1.5e20 -> "1.5e+20"

function s = shortest (x)

  x = double (x);
  if (isnan (x))
    s = "NaN";
  elseif (isinf (x))
    s = "Inf";
    if (x < 0)
      s = "-Inf";
    endif
  else
    for d = 1:17
      s = sprintf ("%.*e", d - 1, x);
      if (str2double (s) == x)
        break;
      endif
    endfor
    e = str2double (s(find (s == "e") + 1:end));
    if (e >= -5 && e < 17)
      s = sprintf ("%.*f", max (0, d - 1 - e), x);
    endif
  endif

endfunction
