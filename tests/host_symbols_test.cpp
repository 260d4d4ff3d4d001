// SPDX-License-Identifier: BSD-3-Clause
// The standalone host beside a real host's library of the same operation
// names in one program (tests/fake_host_library.cpp defines mxGetM, mxCalloc,
// mexErrMsgTxt and the rest in C, as a host's libraries do): the program
// links, each side calls its own operations, and a simulator runs through
// the standalone host as ever.
#include <gtest/gtest.h>

#include <cstddef>

#include "host/standalone.h"

using namespace ltisim::standalone;

extern "C" std::size_t host_library_rows();

namespace {

void rows_of_first(int, mxArray *plhs[], int, const mxArray *prhs[])
{
    const mwSize dims[2] = {1, 1};
    plhs[0] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
    mxGetPr(plhs[0])[0] = static_cast<double>(mxGetM(prhs[0]));
}

TEST(StandaloneHost, OperationsDoNotClashWithAHostLibrary)
{
    EXPECT_EQ(host_library_rows(), 424242u + 434343u);
    const ltisim::standalone::CallResult r =
        ltisim::standalone::call(rows_of_first, 1, {ltisim::standalone::matrix(7, 2)});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].values(), std::vector<double>{7.0});
}

}  // namespace
