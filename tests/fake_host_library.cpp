// SPDX-License-Identifier: BSD-3-Clause
// A stand-in for a real host's own library, loaded in the same process as
// the standalone host: the same operation names, with C linkage, as a host's
// libmx and libmex define them. Deliberately includes none of this project's
// headers.
#include <cstddef>

extern "C" {

std::size_t mxGetM(const void *) { return 424242; }
std::size_t mxGetN(const void *) { return 434343; }
void *mxCalloc(std::size_t, std::size_t) { return nullptr; }
void mxFree(void *) {}
void mexErrMsgTxt(const char *) {}
int mexPrintf(const char *, ...) { return -1; }

// What the host library's own code gets when it calls its operations.
std::size_t host_library_rows() { return mxGetM(nullptr) + mxGetN(nullptr); }

}  // extern "C"
