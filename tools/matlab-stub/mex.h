// A stand-in for MATLAB's mex.h, used only to build the MATLAB plug-ins
// where no MATLAB is installed (tools/matlab-stub/CMakeLists.txt): the
// operations the modules call, declared as the standalone host declares
// them, with the array-size type of the API variant the build selects.
#pragma once

#include <cstddef>

#if !defined(MATLAB_MEX_FILE)
#error "a MATLAB plug-in is compiled with MATLAB_MEX_FILE"
#endif
#if defined(MX_COMPAT_32) && !defined(MX_COMPAT_64) && !defined(MATLAB_MEXCMD_RELEASE)
typedef int mwSize;  // API 700
#elif defined(MX_COMPAT_64) && !defined(MX_COMPAT_32) && defined(MATLAB_MEXCMD_RELEASE)
typedef std::size_t mwSize;  // API 730
#else
#error "expected MX_COMPAT_32 alone (API 700) or MX_COMPAT_64 with MATLAB_MEXCMD_RELEASE (API 730)"
#endif
#if !defined(DLL_EXPORT_SYM)
#error "the plug-in's exports are declared with DLL_EXPORT_SYM"
#endif

extern "C" {

typedef struct mxArray_tag mxArray;
typedef mwSize mwIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

std::size_t mxGetM(const mxArray *array);
std::size_t mxGetN(const mxArray *array);
double *mxGetPr(const mxArray *array);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID class_id,
                              mxComplexity flag);
void *mxCalloc(std::size_t n, std::size_t size);
void mxFree(void *ptr);
void mexErrMsgTxt(const char *message);
int mexPrintf(const char *format, ...);
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsSparse(const mxArray *array);
mxClassID mxGetClassID(const mxArray *array);
const char *mxGetClassName(const mxArray *array);
std::size_t mxGetNumberOfElements(const mxArray *array);

DLL_EXPORT_SYM void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // extern "C"
