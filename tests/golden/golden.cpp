// SPDX-License-Identifier: BSD-3-Clause
// The report of the golden cases, their generator, the runs of their
// groups and the comparison with a golden file.
#include "tests/golden/golden.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>

namespace golden {

std::string bits(double v)
{
    if (v != v)
        return "nan";
    auto b = std::bit_cast<std::uint64_t>(v);
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, b >>= 4)
        s[static_cast<std::size_t>(i)] = digits[b & 15u];
    return s;
}

void Report::head(const std::string &item) { lines_.append(name_).append(1, ' ').append(item); }

void Report::values(const std::string &item, const double *v, std::size_t count)
{
    constexpr std::size_t per_line = 8;
    std::size_t first = 0;
    do {
        head(item);
        lines_.append(1, '[').append(std::to_string(first)).append(1, ']');
        for (std::size_t i = first; i < count && i < first + per_line; ++i)
            lines_.append(1, ' ').append(bits(v[i]));
        lines_.append(1, '\n');
        first += per_line;
    } while (first < count);
}

void Report::ints(const std::string &item, const int *v, std::size_t count)
{
    head(item);
    lines_.append(" =");
    for (std::size_t i = 0; i < count; ++i)
        lines_.append(1, ' ').append(std::to_string(v[i]));
    lines_.append(1, '\n');
}

void Report::text(const std::string &item, const std::string &s)
{
    head(item);
    lines_.append(": ");
    for (char c : s) {
        if (c == '\n')
            lines_.append("\\n");
        else if (c == '\t')
            lines_.append("\\t");
        else if (c == '\\')
            lines_.append("\\\\");
        else
            lines_.append(1, c);
    }
    lines_.append(1, '\n');
}

std::uint64_t Random::next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform(double lo, double hi)
{
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
}

int Random::below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

Vec Random::vec(std::size_t count, double lo, double hi)
{
    Vec v(count);
    for (double &e : v)
        e = uniform(lo, hi);
    return v;
}

std::string dims(long long rows, long long cols)
{
    return std::to_string(rows) + "x" + std::to_string(cols);
}

std::size_t area(long long rows, long long cols)
{
    return rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)
                                : 0;
}

Vec block(std::size_t count) { return Vec(count + 1, sentinel); }

void run_groups(Report &r, std::initializer_list<Group> groups)
{
    for (const Group &g : groups) {
        Random rng(g.seed);
        g.run(r, rng);
    }
}

void run_groups(Report &r, MexFunction entry, std::initializer_list<EntryGroup> groups)
{
    if (entry == nullptr)
        return;
    for (const EntryGroup &g : groups) {
        Random rng(g.seed);
        g.run(r, rng, entry);
    }
}

ltisim::standalone::Array stack(std::size_t rows, std::size_t cols, std::size_t pages,
                                const Vec &values)
{
    using namespace ltisim::standalone;
    Array a = pages == 0 ? make(mxDOUBLE_CLASS, {rows, cols})
                         : make(mxDOUBLE_CLASS, {rows, cols, pages});
    double *d = a.data();
    for (std::size_t i = 0; i < values.size(); ++i)
        d[i] = values[i];
    return a;
}

ltisim::standalone::Array page(const ltisim::standalone::Array &a, std::size_t k)
{
    using namespace ltisim::standalone;
    if (mxGetNumberOfDimensions(a.get()) == 2)
        return a;
    const mwSize *size = mxGetDimensions(a.get());
    const std::size_t count = size[0] * size[1];
    return matrix(size[0], size[1], Vec(a.data() + k * count, a.data() + (k + 1) * count));
}

void show(Report &r, const ltisim::standalone::CallResult &c)
{
    const std::pair<bool, const char *> faults[] = {
        {c.modified_arguments, "wrote into an argument"},
        {c.stored_beyond_slots, "stored an output in a slot it was not given"},
        {c.error_after_store, "raised an error after storing an output"},
        {c.bad_frees != 0, "freed memory it did not take"},
    };
    for (const auto &[happened, what] : faults)
        if (happened)
            r.text("FAULT", what);
    for (const ltisim::standalone::Warning &w : c.warnings)
        r.text("warning", w.identifier + ": " + w.message);
    if (!c.ok) {
        r.text("error", c.error);
        r.text("identifier", c.error_id);
        return;
    }
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
        const std::string slot = "out" + std::to_string(i);
        if (!c.outputs[i])
            r.text(slot, "not stored");
        else
            r.values(slot + ":" +
                         dims(static_cast<long long>(c.outputs[i].rows()),
                              static_cast<long long>(c.outputs[i].cols())),
                     c.outputs[i].values());
    }
}

void all_cases(Report &r, const Entries &e)
{
    if (e.routines)
        lagsim_kernel_cases(r);
    lagsim_cases(r, e);
    odesim_cases(r, e);
    if (e.routines)
        zohpair_cases(r);
    // New parts go last: the lines before stay put.
    ensemble_cases(r, e);
    malformed_cases(r, e);
    if (e.routines)
        simulate_cases(r);
}

bool entry_line(const std::string &line, const std::string &module)
{
    const std::string group = line.substr(0, line.find('/'));
    return group == module + ".mexFunction" || group == "ensemble." + module ||
           group == "ensemble." + module + "-recurrence" || group == "malformed." + module ||
           group == "malformed." + module + "-recurrence";
}

bool check(const std::string &run, const char *path,
           const std::function<bool(const std::string &line)> &keep)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "ltisim_golden: cannot read " << path << "\n";
        return false;
    }
    long line = 0;  // of the golden file
    // The next line of the golden file that `keep` accepts.
    const auto wanted = [&](std::string &want) {
        while (std::getline(file, want)) {
            ++line;
            if (!want.empty() && want.back() == '\r')
                want.pop_back();  // a golden file checked out with CRLF line ends
            if (!keep || keep(want))
                return true;
        }
        return false;
    };
    std::istringstream ours(run);
    std::string want, got;
    for (long compared = 0;; ++compared) {
        const bool more_want = wanted(want);
        const bool more_got = static_cast<bool>(std::getline(ours, got));
        if (!more_want && !more_got) {
            std::cout << "ltisim_golden: identical to " << path << " (" << compared
                      << " lines)\n";
            return true;
        }
        if (more_want && more_got && want == got)
            continue;
        std::cout << "ltisim_golden: first difference from " << path << " at line "
                  << (more_want ? line : line + 1) << "\n  golden: "
                  << (more_want ? want : "(end of file)")
                  << "\n  this build: " << (more_got ? got : "(end of output)") << "\n";
        return false;
    }
}

}  // namespace golden
