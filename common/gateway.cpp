// SPDX-License-Identifier: BSD-3-Clause
#include "common/gateway.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <limits>
#include <type_traits>

#include "host/interrupt.h"
#include "ltisim/error.h"

using namespace ltisim::host_api;

namespace ltisim::gateway {
namespace {

// Whether a dimension fits the host's array-size type: for a plug-in of
// API 700 (32-bit mwSize) at most 2147483647, which a dimension of an array
// it reads or creates may not exceed; always for 64-bit sizes.
bool fits(std::size_t dimension)
{
    if constexpr (sizeof(mwSize) < sizeof(std::size_t))
        return dimension <= static_cast<std::size_t>(std::numeric_limits<mwSize>::max());
    else
        return true;
}

// The dimensions mxCreateUninitNumericArray takes: size_t in MATLAB's
// interface, whatever its API variant, mwSize in Octave's.
template <class Count, class Dimension, class... Rest>
Dimension *dimensions_taken(mxArray *(*)(Count, Dimension *, Rest...));
using Dimension = std::remove_const_t<
    std::remove_pointer_t<decltype(dimensions_taken(mxCreateUninitNumericArray))>>;

// "argument 6 is 1 x 2147483648 in rows and columns, with a dimension over
// 2147483647: a plug-in of 32-bit array sizes (API 700) reads arrays of at
// most 2147483647 rows, columns and pages", or for an output "output 1
// would be 2 x 2147483648: ... creates arrays ..."
void too_large(char *text, std::size_t size, bool output, int position, std::size_t rows,
               std::size_t cols, std::size_t pages)
{
    char third[32] = "";
    if (pages != 1)
        std::snprintf(third, sizeof third, " x %llu", static_cast<unsigned long long>(pages));
    std::snprintf(text, size,
                  "%s %d %s %llu x %llu%s%s: a plug-in of 32-bit array sizes (API 700) %s arrays "
                  "of at most %d rows, columns and pages",
                  output ? "output" : "argument", position, output ? "would be" : "is",
                  static_cast<unsigned long long>(rows), static_cast<unsigned long long>(cols),
                  third, output ? "" : " in rows and columns, with a dimension over 2147483647",
                  output ? "creates" : "reads", std::numeric_limits<int>::max());
}

// "an int8 array", "a sparse double array", "a complex single array", ...
void describe(const mxArray *array, char *text, std::size_t size)
{
    const char *name = mxGetClassName(array);
    const char *sparse = mxIsSparse(array) ? "sparse " : "";
    const char *complex = mxIsComplex(array) ? "complex " : "";
    // The article depends on the first word printed, which is "sparse" if present, then "complex",
    // then the class name: "an int8 array", but "a sparse double array". The letter u is left out
    // of the vowels, so uint8 gets "a".
    const char lead = *sparse ? 's' : *complex ? 'c' : name[0];
    const bool vowel = lead == 'a' || lead == 'e' || lead == 'i' || lead == 'o';
    std::snprintf(text, size, "%s %s%s%s array", vowel ? "an" : "a", sparse, complex, name);
}

// Whether the dimensions a host gives (mxGetDimensions) agree with the rows
// and columns it gives (mxGetM, mxGetN: size_t in every API variant): for a
// plug-in of 32-bit sizes (API 700), they do not when the host has narrowed
// a dimension over 2147483647 into one.
bool agree(const mwSize *size, std::size_t count, std::size_t rows, std::size_t cols)
{
    if constexpr (sizeof(mwSize) < sizeof(std::size_t)) {
        std::size_t rest = 1;
        for (std::size_t d = 0; d < count; ++d) {
            if (static_cast<long long>(size[d]) < 0)
                return false;
            const auto n = static_cast<std::size_t>(size[d]);
            if (d == 0 ? n != rows : rest != 0 && n > cols / rest)
                return false;
            if (d > 0)
                rest *= n;
        }
        return rest == cols;
    } else {
        return true;
    }
}

// The host's arguments as the checks see them, with the descriptions of
// those that are not real, dense, two-dimensional double arrays, and the
// refusal of the first array whose dimensions the array-size type cannot
// hold (agree above); what it cannot hold in two dimensions the checks
// refuse anyway, from the rows and columns.
struct Arguments {
    Argument args[max_arguments];
    char kind[max_arguments][64];
    char dims[max_arguments][96];
    char refusal[256] = "";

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
                if (!agree(size, count, a.rows, a.cols)) {
                    if (!*refusal)
                        too_large(refusal, sizeof refusal, false, i + 1, a.rows, a.cols, 1);
                    continue;
                }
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
            // The local block is handed out once per call and is not reused after give_back, so
            // two small blocks never share it.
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
        // local_ is part of this object and did not come from mxMalloc, so it must not reach
        // mxFree.
        if (block != local_)
            mxFree(block);
    }

    double *output(int slot, std::size_t rows, std::size_t cols, std::size_t pages) override
    {
        if (!(fits(rows) && fits(cols) && fits(pages))) {
            char text[256];
            too_large(text, sizeof text, true, slot + 1, rows, cols, pages);
            throw Error("ltisim:api700", text);
        }
        mxArray *array = nullptr;
        try {
            if (pages == 1) {
                array = mxCreateUninitNumericMatrix(rows, cols, mxDOUBLE_CLASS, mxREAL);
            } else {
                Dimension size[3] = {static_cast<Dimension>(rows), static_cast<Dimension>(cols),
                                     static_cast<Dimension>(pages)};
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
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        mexWarnMsgIdAndTxt(identifier, "%s", message);
    }

    void store(mxArray *plhs[]) const
    {
        // A slot the call never filled leaves its plhs entry as it was.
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
            if (*given.refusal)
                throw Error("ltisim:api700", given.refusal);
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
