// SPDX-License-Identifier: BSD-3-Clause
// libmex.dll: the error, warning and printing operations a Windows plug-in
// imports, as C functions of the names and signatures host/mx_declarations.h
// gives them, each forwarding to the standalone host (ltisim_host.dll). An
// error ends the plug-in's call as the host's call ends it: by an exception
// that unwinds through the plug-in's frames to the host's caller. The
// exports are exactly those of libmex.def. The same source is the stand-in
// installation's libmex on Linux (tests/matlab-stub).
#include <cstdarg>

#include "host/standalone.h"

namespace host = ltisim::standalone;

extern "C" {

void mexErrMsgTxt(const char *message) { host::mexErrMsgTxt(message); }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        host::error_va(identifier, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
}

void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    host::warning_va(identifier, format, args);
    va_end(args);
}

int mexPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = host::print_va(format, args);
    va_end(args);
    return length;
}

}  // extern "C"
