// SPDX-License-Identifier: BSD-3-Clause
// The C++ API's results for the Python tests (tests/python/test_bits.py):
// reads one call from stdin, writes its results' bits to stdout.
//
//   in:   <function> [foh] then one operand per line: rows cols pages v...
//         (pages 0: one matrix shared by every page; values column-major,
//         as 16 hex digits of their bits); function is lagsim, recurrence,
//         odesim, zohpair or lagstep (A B t tau, and steps as a fifth);
//         a call with a paged operand runs the _pages form
//   out:  one result per line, the same way (X U; X; y x; Ad Bd; h Ad Bd), or
//         "error <identifier>"
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ltisim/lagsim.h"
#include "ltisim/lagstep.h"
#include "ltisim/odesim.h"
#include "ltisim/zohpair.h"

namespace {

struct Operand {
    std::size_t rows = 0, cols = 0, pages = 0;
    std::vector<double> v;
    ltisim::MatrixView m() const { return {v.data(), rows, cols}; }
    ltisim::PagesView p() const
    {
        return pages ? ltisim::PagesView(v.data(), rows, cols, pages) : ltisim::PagesView(m());
    }
    double scalar() const { return v.at(0); }
};

bool read(Operand &o)
{
    if (!(std::cin >> o.rows >> o.cols >> o.pages))
        return false;
    o.v.resize(o.rows * o.cols * (o.pages ? o.pages : 1));
    for (double &x : o.v) {
        std::string hex;
        std::cin >> hex;
        const std::uint64_t bits = std::stoull(hex, nullptr, 16);
        std::memcpy(&x, &bits, sizeof x);
    }
    return true;
}

void write(std::size_t rows, std::size_t cols, std::size_t pages, const std::vector<double> &v)
{
    std::printf("%zu %zu %zu", rows, cols, pages);
    for (double x : v) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        std::printf(" %016" PRIx64, bits);
    }
    std::printf("\n");
}
void write(const ltisim::Matrix &m) { write(m.rows, m.cols, 0, m.values); }
void write(const ltisim::Pages &p) { write(p.rows, p.cols, p.pages, p.values); }

}  // namespace

int main()
{
    std::string function, hold;
    std::cin >> function;
    if (function == "odesim")
        std::cin >> hold;
    std::vector<Operand> ops;
    for (Operand o; read(o);)
        ops.push_back(o);
    bool paged = false;
    for (const Operand &o : ops)
        paged = paged || o.pages;
    const auto &a = ops;
    try {
        if (function == "lagsim" && a.size() == 9 && !paged) {
            const auto r = ltisim::lagsim(a[0].m(), a[1].m(), a[2].m(), a[3].m(), a[4].scalar(),
                                          a[5].m(), a[6].m(), a[7].scalar(), a[8].m());
            write(r.X), write(r.U);
        } else if (function == "lagsim" && a.size() == 9) {
            const auto r =
                ltisim::lagsim_pages(a[0].p(), a[1].p(), a[2].p(), a[3].p(), a[4].scalar(),
                                     a[5].p(), a[6].m(), a[7].p(), a[8].p());
            write(r.X), write(r.U);
        } else if (function == "recurrence" && a.size() == 6 && !paged) {
            write(ltisim::lagsim_recurrence(a[0].m(), a[1].m(), a[2].m(), a[3].m(), a[4].m(),
                                            a[5].m())
                      .X);
        } else if (function == "recurrence" && a.size() == 6) {
            write(ltisim::lagsim_recurrence_pages(a[0].p(), a[1].p(), a[2].p(), a[3].p(), a[4].p(),
                                                  a[5].p())
                      .X);
        } else if (function == "odesim" && a.size() == 7) {
            const ltisim::Hold h = hold == "foh" ? ltisim::Hold::foh : ltisim::Hold::zoh;
            if (!paged) {
                const auto r = ltisim::odesim(a[0].m(), a[1].m(), a[2].m(), a[3].m(), a[4].m(),
                                              a[5].v, a[6].v, h, true);
                write(r.y), write(r.x);
            } else {
                const auto r = ltisim::odesim_pages(a[0].p(), a[1].p(), a[2].p(), a[3].p(),
                                                    a[4].p(), a[5].v, a[6].p(), h, true);
                write(r.y), write(r.x);
            }
        } else if (function == "zohpair" && a.size() == 3) {
            const auto r = ltisim::zohpair(a[0].m(), a[1].m(), a[2].scalar());
            write(r.Ad), write(r.Bd);
        } else if (function == "lagstep" && (a.size() == 4 || a.size() == 5)) {
            const auto r = a.size() == 4
                               ? ltisim::lagstep(a[0].m(), a[1].m(), a[2].m(), a[3].scalar())
                               : ltisim::lagstep(a[0].m(), a[1].m(), a[2].m(), a[3].scalar(),
                                                 static_cast<long long>(a[4].scalar()));
            write(ltisim::Matrix(1, 1, {r.h})), write(r.Ad), write(r.Bd);
        } else {
            std::fprintf(stderr, "api_driver: cannot read a call of %s with %zu operands\n",
                         function.c_str(), a.size());
            return 2;
        }
    } catch (const ltisim::Error &e) {
        std::printf("error %s\n", e.identifier().c_str());
    }
    return 0;
}
