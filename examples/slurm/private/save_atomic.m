## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## Saves the fields of struct s as the variables of file `file` in format
## `format` (an option of save), so that the file appears whole or not at
## all: written under a temporary name in the same folder (a dot file,
## which no reader looks for), then renamed, which replaces the name in one
## step.
function save_atomic (file, format, s, caller)
  [folder, name, ext] = fileparts (file);
  temporary = fullfile (folder, sprintf (".%s%s.%d.tmp", name, ext, getpid ()));
  try
    save (format, temporary, "-struct", "s");
  catch err
    if (exist (temporary, "file"))
      unlink (temporary);
    endif
    error ("%s: cannot write %s: %s", caller, file, err.message);
  end_try_catch
  [status, msg] = rename (temporary, file);
  if (status != 0)
    unlink (temporary);
    error ("%s: cannot rename %s to %s: %s", caller, temporary, file, msg);
  endif
endfunction
