// SPDX-License-Identifier: BSD-3-Clause
#include "common/gateway.h"

#include <cstddef>
#include <cstdio>
#include <exception>

#include "host/interrupt.h"
#include "ltisim/error.h"

using namespace ltisim::host_api;

namespace ltisim::gateway {
namespace {

// "an int8 array", "a sparse double array", "a complex single array", ...
void describe(const mxArray *array, char *text, std::size_t size)
{
    const char *name = mxGetClassName(array);
    const char *sparse = mxIsSparse(array) ? "sparse " : "";
    const char *complex = mxIsComplex(array) ? "complex " : "";
    const char lead = *sparse ? 's' : *complex ? 'c' : name[0];
    const bool vowel = lead == 'a' || lead == 'e' || lead == 'i' || lead == 'o';
    std::snprintf(text, size, "%s %s%s%s array", vowel ? "an" : "a", sparse, complex, name);
}

// The host's arguments as the checks see them, with the descriptions of
// those that are not real, dense, two-dimensional double arrays.
struct Arguments {
    Argument args[max_arguments];
    char kind[max_arguments][64];
    char dims[max_arguments][96];

    Arguments(int nrhs, const mxArray *prhs[])
    {
        for (int i = 0; i < nrhs && i < max_arguments; ++i) {
            const mxArray *array = prhs[i];
            Argument &a = args[i];
            a.rows = mxGetM(array);
            a.cols = mxGetN(array);
            if (!(mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array))) {
                describe(array, kind[i], sizeof kind[i]);
                a.other_kind = kind[i];
                continue;
            }
            const auto count = static_cast<std::size_t>(mxGetNumberOfDimensions(array));
            if (count > 2) {
                // "2 x 3 x 4", as far as it fits.
                const mwSize *size = mxGetDimensions(array);
                int used = 0;
                for (std::size_t d = 0; d < count && used < 80; ++d)
                    used += std::snprintf(
                        dims[i] + used, sizeof dims[i] - static_cast<std::size_t>(used),
                        d == 0 ? "%llu" : " x %llu", static_cast<unsigned long long>(size[d]));
                a.dimensions = dims[i];
                if (count > 3)
                    continue;
                // Pages: the checks read them where a module takes them.
                a.cols = static_cast<std::size_t>(size[1]);
                a.pages = static_cast<std::size_t>(size[2]);
                a.paged = true;
            }
            a.data = mxGetPr(array);
        }
    }
};

class MexHost : public CallHost {
public:
    MexHost()
    {
        // The empty plug-in's call in octave-cli (bench/short_calls.m).
        call_overhead = 5000.0;
        interrupt = Interrupt{[](void *) {
                                  ltisim::host::check_interrupt();
                                  return false;
                              },
                              nullptr};
    }

    void *take(std::size_t bytes) override
    {
        // Short calls of small systems take their few vectors from here.
        if (!local_taken_ && bytes <= sizeof local_) {
            local_taken_ = true;
            return local_;
        }
        try {
            return mxMalloc(bytes);
        } catch (const std::exception &) {
            return nullptr;  // the host's own failure, reported as the call's
        }
    }

    void give_back(void *block) override
    {
        if (block != local_)
            mxFree(block);
    }

    double *output(int slot, std::size_t rows, std::size_t cols, std::size_t pages) override
    {
        mxArray *array = nullptr;
        try {
            if (pages == 1) {
                array = mxCreateUninitNumericMatrix(
                    static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxDOUBLE_CLASS, mxREAL);
            } else {
                const mwSize size[3] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                                        static_cast<mwSize>(pages)};
                array = mxCreateUninitNumericArray(3, size, mxDOUBLE_CLASS, mxREAL);
            }
        } catch (const std::exception &) {
            array = nullptr;
        }
        if (array == nullptr)
            return nullptr;
        out_[slot] = array;
        return mxGetPr(array);  // null for an empty array, which is never written
    }

    void warn(const char *identifier, const char *message) override
    {
        mexWarnMsgIdAndTxt(identifier, "%s", message);
    }

    void store(mxArray *plhs[]) const
    {
        for (int slot = 0; slot < 2; ++slot)
            if (out_[slot] != nullptr)
                plhs[slot] = out_[slot];
    }

private:
    mxArray *out_[2] = {nullptr, nullptr};
    bool local_taken_ = false;
    alignas(64) unsigned char local_[4096];
};

}  // namespace

void run(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[], Call call)
{
    char identifier[64] = "";
    char message[1024] = "";
    {
        const Arguments given(nrhs, prhs);
        MexHost host;
        try {
            call(nlhs, nrhs, given.args, host);
            host.store(plhs);
            return;
        } catch (const Error &e) {
            std::snprintf(identifier, sizeof identifier, "%s", e.identifier().c_str());
            std::snprintf(message, sizeof message, "%s", e.message().c_str());
        }
    }
    mexErrMsgIdAndTxt(identifier, "%s", message);
}

}  // namespace ltisim::gateway
