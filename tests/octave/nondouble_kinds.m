## kinds = nondouble_kinds ()
##
## Every kind of argument but a real, dense double array, for the
## malformed-call tests of both plug-ins: column 1 turns a double value into
## one of that kind and the same size, column 2 is how the plug-ins describe
## it in their messages.
function kinds = nondouble_kinds ()
  kinds = {@single, "a single array"; @int8, "an int8 array"; @uint8, "a uint8 array"
           @int16, "an int16 array"; @uint16, "a uint16 array"; @int32, "an int32 array"
           @uint32, "a uint32 array"; @int64, "an int64 array"; @uint64, "a uint64 array"
           @(v) v != 0, "a logical array"; @(v) char (v + 66), "a char array"
           @(v) v + 1i, "a complex double array"; @sparse, "a sparse double array"
           @(v) sparse (v + 1i), "a sparse complex double array"; @num2cell, "a cell array"
           @(v) repmat (struct ("v", 0), size (v)), "a struct array"};
endfunction
