// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of calls both plug-ins must refuse: every argument position
// of every call form holding each class and kind that is not a real, dense
// double array, arguments of four dimensions, pages where a call form has
// none or in different counts, and wrong argument and output counts. Each
// ends in an error whose message and identifier are printed; a valid call
// after the table shows the plug-in still answers.
#include <cstddef>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;

namespace golden {
namespace {

using ltisim::standalone::Array;

struct Kind {
    const char *name;
    Array (*make)();
};

// What no argument of either plug-in may be.
const Kind kinds[] = {
    {"char", [] { return make(mxCHAR_CLASS, {1, 3}); }},
    {"logical", [] { return make(mxLOGICAL_CLASS, {1, 1}); }},
    {"single", [] { return make(mxSINGLE_CLASS, {1, 1}); }},
    {"int8", [] { return make(mxINT8_CLASS, {1, 1}); }},
    {"uint64", [] { return make(mxUINT64_CLASS, {1, 1}); }},
    {"cell", [] { return make(mxCELL_CLASS, {1, 1}); }},
    {"struct", [] { return make(mxSTRUCT_CLASS, {1, 1}); }},
    {"function-handle", [] { return make(mxFUNCTION_CLASS, {1, 1}); }},
    {"complex", [] { return make(mxDOUBLE_CLASS, {1, 1}, mxCOMPLEX); }},
    {"sparse", [] { return make(mxDOUBLE_CLASS, {1, 1}, mxREAL, true, 1); }},
    {"empty-cell", [] { return make(mxCELL_CLASS, {0, 0}); }},
    {"four-dimensions", [] { return make(mxDOUBLE_CLASS, {1, 1, 2, 2}); }},
};

struct Form {
    std::string name;                  // the case names' prefix
    std::vector<const char *> names;   // of the arguments
    std::vector<Array> good;           // a valid call
    int nlhs;
};

std::vector<Array> replaced(std::vector<Array> args, std::size_t position, Array value)
{
    args[position] = std::move(value);
    return args;
}

// An array of rows x cols x pages of zeros.
Array paged(std::size_t rows, std::size_t cols, std::size_t pages)
{
    return make(mxDOUBLE_CLASS, {rows, cols, pages});
}

void run(Report &r, MexFunction entry, const Form &f,
         const std::vector<std::pair<std::string, std::vector<Array>>> &more,
         const std::vector<int> &short_counts, const std::vector<int> &too_many_outputs)
{
    for (std::size_t position = 0; position < f.good.size(); ++position)
        for (const Kind &k : kinds) {
            r.begin(f.name + "/arg" + std::to_string(position + 1) + "-" + f.names[position] + "-" +
                    k.name);
            show(r, call(entry, f.nlhs, replaced(f.good, position, k.make())));
        }
    for (const int count : short_counts) {
        r.begin(f.name + "/" + std::to_string(count) + "-arguments");
        show(r, call(entry, 1, std::vector<Array>(f.good.begin(), f.good.begin() + count)));
    }
    for (const int nlhs : too_many_outputs) {
        r.begin(f.name + "/" + std::to_string(nlhs) + "-outputs");
        show(r, call(entry, nlhs, f.good));
    }
    for (const auto &[name, args] : more) {
        r.begin(f.name + "/" + name);
        show(r, call(entry, f.nlhs, args));
    }
    r.begin(f.name + "/valid-call-after");
    show(r, call(entry, f.nlhs, f.good));
}

void lagsim_calls(Report &r, Random &rng, MexFunction entry)
{
    const Form nine{"malformed.lagsim",
                    {"A", "B", "Ad", "Bd", "h", "u", "t", "tau", "x0"},
                    {scalar(-1), scalar(1), scalar(rng.uniform(0.5, 0.7)),
                     scalar(rng.uniform(0.3, 0.5)), scalar(0.5), row({1, 1, 1, 1, 1}),
                     row({0, 1, 2, 3, 4}), scalar(1.5), scalar(0)},
                    2};
    run(r, entry, nine,
        {{"h-paged", replaced(nine.good, 4, paged(1, 1, 2))},
         {"t-paged", replaced(nine.good, 6, paged(1, 5, 2))},
         {"tau-paged-as-a-row", replaced(nine.good, 7, paged(1, 2, 2))},
         {"A-2-pages-u-3-pages",
          replaced(replaced(nine.good, 0, paged(1, 1, 2)), 5, paged(1, 5, 3))}},
        {0, 1, 2, 3, 4, 5}, {3, 8});

    const Form recurrence{"malformed.lagsim-recurrence",
                          {"A1", "B1", "A2", "B2", "u", "x0"},
                          {scalar(0.5), scalar(1), scalar(rng.uniform(1.5, 2.5)), scalar(0),
                           row({1, 1, 1}), scalar(1)},
                          1};
    run(r, entry, recurrence,
        {{"A1-2-pages-x0-3-pages",
          replaced(replaced(recurrence.good, 0, paged(1, 1, 2)), 5, paged(1, 1, 3))}},
        {}, {2});
}

void odesim_calls(Report &r, Random &rng, MexFunction entry)
{
    const Form eight{"malformed.odesim",
                     {"A", "B", "C", "D", "u", "t", "x0", "method"},
                     {matrix(2, 2, {-1, 0.5, 0, -2}), matrix(2, 1, {1, rng.uniform(0, 1)}),
                      matrix(1, 2, {1, 1}), scalar(0), column({0, 1, 2, 3}),
                      column({0, 0.5, 1, 1.5}), row({0.25, -0.5}), scalar(1)},
                     2};
    run(r, entry, eight,
        {{"t-paged", replaced(eight.good, 5, paged(4, 1, 2))},
         {"method-paged", replaced(eight.good, 7, paged(1, 1, 2))},
         {"A-2-pages-x0-3-pages",
          replaced(replaced(eight.good, 0, paged(2, 2, 2)), 6, paged(1, 2, 3))}},
        {0, 1, 2, 3, 4, 5, 6}, {3, 8});
}

}  // namespace

void malformed_cases(Report &r, const Entries &e)
{
    run_groups(r, e.lagsim, {{lagsim_calls, 0xBAD1A6}});
    run_groups(r, e.odesim, {{odesim_calls, 0xBAD0DE}});
}

}  // namespace golden
