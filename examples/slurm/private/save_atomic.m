## Copyright (C) 2026, the ltisim developers
## SPDX-License-Identifier: BSD-3-Clause

## Saves the fields of struct s as the variables of file `file` in format
## `format` (an option of save), so that the file appears whole or not at
## all: written under a temporary name in the same folder (a dot file,
## which no reader looks for), flushed to the disk, read back and compared
## with s, and only then renamed, which replaces the name in one step.
##
## The check after the write is what makes "whole" true: Octave's binary
## save does not report a failed write (a full disk gives a truncated file
## and no error), and a network file system may report one only when the
## data is flushed. On any shortfall the temporary is removed and the error
## says what reached the file and what the file system has left.
function save_atomic (file, format, s, caller)
  [folder, name, ext] = fileparts (file);
  temporary = fullfile (folder, sprintf (".%s%s.%d.tmp", name, ext, getpid ()));
  if (strcmp (format, "-hdf5"))
    ## Octave 7.3 crashes when it shuts down (a segmentation fault in
    ## H5close) after an HDF5 save of a struct failed, even once the error
    ## was caught; so a write that cannot fit is not begun. The file takes
    ## little more than its data, and a megabyte covers HDF5's own.
    if (disk_space (folder) < sizeof (s) + 1e6)
      error ("%s: cannot write %s: it needs at least %s, but %s; nothing was written",
             caller, file, amount (sizeof (s) + 1e6), free_space (folder));
    endif
  endif
  problem = "";
  try
    save (format, temporary, "-struct", "s");
  catch err
    problem = err.message;
  end_try_catch
  if (isempty (problem))
    ## fsync: errors that the file system holds back until the data is on
    ## the disk (quotas and full disks of NFS, say) come out here. A sync
    ## too old to take a file (coreutils before 8.24) only says so, and the
    ## read-back below still checks the file.
    [status, text] = system (["LC_ALL=C sync --data -- ", shell_quoted(temporary), " 2>&1"]);
    if (status != 0 && ! isempty (regexp (text, "error (syncing|opening)", "once")))
      problem = sprintf ("flushing it to the disk failed: %s", strtrim (text));
    endif
  endif
  if (isempty (problem))
    try
      back = load (temporary);
      if (! isequaln (back, s))
        problem = "what was read back differs from what was written";
      endif
      clear back;
    catch err
      problem = sprintf ("it cannot be read back (%s)", err.message);
    end_try_catch
  endif
  if (! isempty (problem))
    written = 0;
    info = dir (temporary);
    left = free_space (folder);    # before the temporary's bytes are given back
    if (! isempty (info))
      written = info.bytes;
      unlink (temporary);
    endif
    error ("%s: cannot write %s: %s; %s of at least %s reached the file, which is removed; %s",
           caller, file, problem, amount (written), amount (sizeof (s)), left);
  endif
  [status, msg] = rename (temporary, file);
  if (status != 0)
    unlink (temporary);
    error ("%s: cannot rename %s to %s: %s", caller, temporary, file, msg);
  endif
endfunction

## A byte count as a person reads it.
function text = amount (bytes)
  if (bytes >= 1e6)
    text = sprintf ("%.1f MB", bytes / 1e6);
  else
    text = sprintf ("%d bytes", bytes);
  endif
endfunction

## The bytes free and the size of the file system holding `folder`, from
## df (Inf and NaN where df cannot tell), and its device and mount point.
function [free, total, device, mount] = disk_space (folder)
  free = Inf;  total = NaN;  device = "";  mount = "";
  [status, out] = system (["df -P -B1 -- ", shell_quoted(folder), " 2>/dev/null"]);
  lines = strsplit (strtrim (out), "\n");
  fields = strsplit (strtrim (lines{end}));   # device, size, used, free, capacity, mount
  if (status == 0 && numel (lines) >= 2 && numel (fields) >= 6)
    free = str2double (fields{4});
    total = str2double (fields{2});
    device = fields{1};
    mount = strjoin (fields(6:end), " ");
  endif
endfunction

## What the file system holding `folder` has left, in words.
function text = free_space (folder)
  [free, total, device, mount] = disk_space (folder);
  if (isfinite (free))
    text = sprintf ("the file system of %s (%s, mounted on %s) has %s free of %s",
                    folder, device, mount, amount (free), amount (total));
  else
    text = sprintf ("df cannot tell the free space of %s", folder);
  endif
endfunction

## `text` as one word of a POSIX shell.
function q = shell_quoted (text)
  q = ["'", strrep(text, "'", "'\\''"), "'"];
endfunction
