## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## The trajectories of share `index` of `count` in a study of K: contiguous,
## in order, and at most one trajectory longer than any other.
function [first, last] = share_range (K, index, count)
  first = floor ((index - 1) * K / count) + 1;
  last = floor (index * K / count);
endfunction
