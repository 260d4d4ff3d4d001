// SPDX-License-Identifier: BSD-3-Clause
// A C++ user's own MEX gateway that calls ltisim: the host's <mex.h> (here
// the stand-in of tests/matlab-stub) beside every public header, and names
// of its own at global scope that the headers must leave alone. Compiled
// only (tests/cpp_example/check.cmake): it shows that the public headers put
// nothing in the global namespace and need no host of their own.
#include <cstdio>
#include <span>

#include <mex.h>

#include <ltisim/lagsim_routines.h>
#include <ltisim/ltisim.h>
#include <ltisim/odesim_routines.h>

// Names a user's program may well have.
struct Matrix {
    double *data;
};
struct Error {
    int code;
};
using Warning = const char *;
static int lagsim = 0;
static int odesim = 0;

// y = user_gateway(A, B, C, D, u, t, x0): odesim on the host's arrays.
extern "C" void user_gateway(int, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 7)
        mexErrMsgIdAndTxt("user:arguments", "seven arguments");
    const auto view = [&](int i) {
        return ltisim::MatrixView(mxGetPr(prhs[i]), mxGetM(prhs[i]), mxGetN(prhs[i]));
    };
    const ltisim::MatrixView t = view(5), x0 = view(6);
    char identifier[64] = "", message[512] = "";
    try {
        const ltisim::OdesimResult r = ltisim::odesim(view(0), view(1), view(2), view(3), view(4),
                                                      std::span<const double>(t.data, t.size()),
                                                      std::span<const double>(x0.data, x0.size()));
        const mwSize dims[2] = {r.y.rows, r.y.cols};
        plhs[0] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
        double *y = mxGetPr(plhs[0]);
        for (std::size_t i = 0; i < r.y.values.size(); ++i)
            y[i] = r.y.values[i];
    } catch (const ltisim::Error &e) {
        std::snprintf(identifier, sizeof identifier, "%s", e.identifier().c_str());
        std::snprintf(message, sizeof message, "%s", e.message().c_str());
    }
    if (identifier[0] != '\0')
        mexErrMsgIdAndTxt(identifier, "%s", message);
    Matrix m{nullptr};
    Error e{lagsim + odesim};
    Warning w = "";
    (void)m;
    (void)e;
    (void)w;
}
