// SPDX-License-Identifier: BSD-3-Clause
// Runs a Windows plug-in (.mexw64) the way a host runs it, against the host
// of host/windows (libmx.dll, libmex.dll and ltisim_host.dll, beside this
// program as a host's own libraries sit beside its executable):
//
//     plugin_driver <plug-in> <golden file> <release> <api>
//
//   1. LoadLibrary; the plug-in imports from libmx.dll, libmex.dll and
//      Windows' own KERNEL32.dll and msvcrt.dll only (no MinGW run-time DLL
//      a Windows machine would lack);
//   2. it exports exactly mexFunction and mexfilerequiredapiversion, and the
//      latter reports <release> and <api>;
//   3. the golden cases of its module (lagsim or odesim, from the file's
//      name), called through its mexFunction, print the lines of the golden
//      file for those cases byte for byte: results, warnings, messages and
//      identifiers;
//   4. the plug-in unloaded (FreeLibrary, as a host's `clear mex` does) and
//      loaded again; an ensemble large enough to wake its worker threads
//      gives every page its own call's bits; unloaded and loaded again, it
//      gives the same bits (the unload may not hang, and it leaves the
//      plug-in loaded while its workers live).
//
// Exit status 0 when all of it holds, 1 otherwise, 77 when LTISIM_SIMD names
// an instruction set this processor lacks (the plug-in would run another).
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/simd/isa.h"
#include "host/standalone.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;
using golden::page;
using golden::stack;

namespace {

bool failed = false;

void fail(const std::string &what)
{
    std::printf("plugin_driver: FAILED: %s\n", what.c_str());
    failed = true;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The headers of a loaded module's image.
class Image {
public:
    explicit Image(HMODULE module) : base_(reinterpret_cast<const unsigned char *>(module))
    {
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base_);
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base_ + dos->e_lfanew);
    }
    template <class T>
    const T *at(DWORD rva) const
    {
        return reinterpret_cast<const T *>(base_ + rva);
    }
    const IMAGE_DATA_DIRECTORY &directory(int entry) const
    {
        return nt_->OptionalHeader.DataDirectory[entry];
    }

private:
    const unsigned char *base_;
    const IMAGE_NT_HEADERS64 *nt_;
};

// The names the module exports, and how many functions it exports in all
// (by name or by ordinal alone).
std::vector<std::string> exported_names(HMODULE module, DWORD &functions)
{
    const Image image(module);
    const IMAGE_DATA_DIRECTORY &d = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    functions = 0;
    std::vector<std::string> names;
    if (d.VirtualAddress == 0)
        return names;
    const auto *e = image.at<IMAGE_EXPORT_DIRECTORY>(d.VirtualAddress);
    functions = e->NumberOfFunctions;
    const DWORD *name = image.at<DWORD>(e->AddressOfNames);
    for (DWORD i = 0; i < e->NumberOfNames; ++i)
        names.emplace_back(image.at<char>(name[i]));
    std::sort(names.begin(), names.end());
    return names;
}

struct Imports {
    std::string library;
    std::vector<std::string> names;
};

// The libraries the module imports from, and the names it imports from each.
std::vector<Imports> imported(HMODULE module)
{
    const Image image(module);
    const IMAGE_DATA_DIRECTORY &d = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    std::vector<Imports> all;
    if (d.VirtualAddress == 0)
        return all;
    for (const auto *i = image.at<IMAGE_IMPORT_DESCRIPTOR>(d.VirtualAddress); i->Name != 0; ++i) {
        Imports from{image.at<char>(i->Name), {}};
        const DWORD thunks = i->OriginalFirstThunk != 0 ? i->OriginalFirstThunk : i->FirstThunk;
        for (const auto *t = image.at<IMAGE_THUNK_DATA64>(thunks); t->u1.AddressOfData != 0; ++t)
            if (IMAGE_SNAP_BY_ORDINAL64(t->u1.Ordinal))
                from.names.push_back(std::string("ordinal-").append(
                    std::to_string(IMAGE_ORDINAL64(t->u1.Ordinal))));
            else
                from.names.emplace_back(
                    image.at<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(t->u1.AddressOfData))->Name);
        all.push_back(std::move(from));
    }
    return all;
}

// Threads of this process now.
int thread_count()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

std::string last_error()
{
    const DWORD code = GetLastError();
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return "error " + std::to_string(code) + (s.empty() ? "" : ": " + s);
}

// A function the module exports, as a pointer of its type.
template <class Function>
Function symbol(HMODULE module, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Plugin {
    HMODULE module = nullptr;
    MexFunction entry = nullptr;
};

Plugin load(const char *path)
{
    Plugin p;
    p.module = LoadLibraryA(path);
    if (p.module == nullptr) {
        fail(std::string("LoadLibrary(") + path + ") failed, " + last_error() +
             " (are libmx.dll and libmex.dll beside plugin_driver.exe?)");
        return p;
    }
    p.entry = symbol<MexFunction>(p.module, "mexFunction");
    if (p.entry == nullptr)
        fail("no mexFunction");
    return p;
}

// 1 and 2: what the plug-in imports and exports, and the API it reports.
void check_binary(HMODULE module, unsigned release, unsigned api)
{
    for (const Imports &from : imported(module)) {
        std::string names;
        for (const std::string &n : from.names)
            names += " " + n;
        std::printf("plugin_driver: imports from %s:%s\n", from.library.c_str(), names.c_str());
        const std::string library = lower(from.library);
        if (library != "libmx.dll" && library != "libmex.dll" && library != "kernel32.dll" &&
            library != "msvcrt.dll")
            fail("imports from " + from.library +
                 ", which is neither the host's (libmx.dll, libmex.dll) nor Windows' own "
                 "(KERNEL32.dll, msvcrt.dll)");
    }
    DWORD functions = 0;
    const std::vector<std::string> names = exported_names(module, functions);
    std::string list;
    for (const std::string &n : names)
        list += " " + n;
    std::printf("plugin_driver: exports%s (%lu functions)\n", list.c_str(),
                static_cast<unsigned long>(functions));
    if (names != std::vector<std::string>{"mexFunction", "mexfilerequiredapiversion"} ||
        functions != 2)
        fail("the exports must be exactly mexFunction and mexfilerequiredapiversion");

    using Version = void (*)(unsigned int *, unsigned int *);
    const auto version = symbol<Version>(module, "mexfilerequiredapiversion");
    if (version == nullptr)
        return;
    unsigned int got_release = 0, got_api = 0;
    version(&got_release, &got_api);
    std::printf("plugin_driver: mexfilerequiredapiversion: release 0x%X, API 0x%X\n", got_release,
                got_api);
    if (got_release != release || got_api != api)
        fail("mexfilerequiredapiversion must report release " + std::to_string(release) +
             " and API " + std::to_string(api));
}

// An ensemble of K pages, enough work to wake the workers: its arguments,
// and how many outputs it asks for.
struct Ensemble {
    std::vector<Array> args;
    int nlhs;
    std::size_t pages;
};

Ensemble ensemble(const std::string &module)
{
    golden::Random rng(0x3E3B1E);
    const std::size_t K = 96;
    if (module == "odesim") {
        const std::size_t n = 3, L = 4000;
        golden::Vec A = rng.vec(n * n * K, -0.3, 0.3), t(L);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t i = 0; i < n; ++i)
                A[k * n * n + i * n + i] -= 1.5;
        for (std::size_t i = 1; i < L; ++i)
            t[i] = t[i - 1] + rng.uniform(0.0, 0.01);
        return {{stack(n, n, K, A), stack(n, 1, K, rng.vec(n * K)), matrix(1, n, rng.vec(n)),
                 scalar(0.5), matrix(L, 1, rng.vec(L)), matrix(L, 1, t),
                 stack(1, n, K, rng.vec(n * K)), scalar(1)},
                2,
                K};
    }
    const std::size_t n = 2, N = 4000;
    golden::Vec t(N);
    for (std::size_t i = 1; i < N; ++i)
        t[i] = t[i - 1] + rng.uniform(0.05, 0.2);
    return {{stack(n, n, K, rng.vec(n * n * K)), stack(n, 1, K, rng.vec(n * K)),
             stack(n, n, K, rng.vec(n * n * K, -0.4, 0.4)), stack(n, 1, K, rng.vec(n * K)),
             scalar(0.0625), matrix(1, N, rng.vec(N)), matrix(1, N, t), scalar(0.3),
             stack(n, 1, K, rng.vec(n * K))},
            2,
            K};
}

// The bits of every output of a call, or its error.
std::vector<std::uint64_t> bits_of(const CallResult &c)
{
    std::vector<std::uint64_t> b;
    if (!c.ok) {
        fail("the ensemble failed: " + c.error);
        return b;
    }
    for (const Array &o : c.outputs)
        if (o)
            for (double v : o.values())
                b.push_back(std::bit_cast<std::uint64_t>(v));
    return b;
}

// 4, first half: the ensemble on the workers against each page's own call.
std::vector<std::uint64_t> run_ensemble(MexFunction entry, const Ensemble &e, bool starts_workers)
{
    const int before = thread_count();
    const CallResult whole = call(entry, e.nlhs, e.args);
    const int after = thread_count();
    std::printf("plugin_driver: ensemble of %zu pages: threads of this process %d before, %d "
                "after\n",
                e.pages, before, after);
    if (starts_workers && after <= before)
        fail("the ensemble started no worker threads");
    std::vector<std::uint64_t> bits = bits_of(whole);
    if (!whole.ok)
        return bits;
    std::size_t mismatched = 0;
    for (std::size_t k = 0; k < e.pages; ++k) {
        std::vector<Array> one;
        for (const Array &a : e.args)
            one.push_back(page(a, k));
        const CallResult single = call(entry, e.nlhs, one);
        if (!single.ok) {
            fail("page " + std::to_string(k) + " alone failed: " + single.error);
            return bits;
        }
        for (std::size_t o = 0; o < single.outputs.size(); ++o) {
            if (!single.outputs[o])
                continue;
            const std::size_t count = single.outputs[o].numel();
            const double *a = whole.outputs[o].data() + k * count, *b = single.outputs[o].data();
            for (std::size_t i = 0; i < count; ++i)
                mismatched += std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]);
        }
    }
    std::printf("plugin_driver: ensemble: %zu values differ from the pages' own calls\n",
                mismatched);
    if (mismatched != 0)
        fail("pages of the ensemble differ from their own calls");
    return bits;
}

// 4, second half: FreeLibrary, as a host unloads a plug-in, on a thread of
// its own, so that an unload that never returns is reported (and the
// process ended) instead of hanging.
bool unload(HMODULE module)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    BOOL freed = FALSE;
    std::thread unloader([&] {
        const BOOL ok = FreeLibrary(module);
        std::lock_guard<std::mutex> hold(lock);
        freed = ok;
        done = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> hold(lock);
    if (!finished.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) {
        std::printf("plugin_driver: FAILED: FreeLibrary did not return within 30 s: unloading "
                    "the plug-in hangs\n");
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    hold.unlock();
    unloader.join();
    if (!freed)
        fail("FreeLibrary failed, " + last_error());
    return freed != FALSE;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: plugin_driver <plug-in> <golden file> <release> <api>\n");
        return 2;
    }
    const char *path = argv[1];
    const unsigned release = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0));
    const unsigned api = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 0));
    std::string module = path;
    module = module.substr(module.find_last_of("/\\") + 1);
    module = module.substr(0, module.find('.'));
    if (module != "lagsim" && module != "odesim") {
        std::fprintf(stderr, "plugin_driver: %s is neither lagsim nor odesim\n", path);
        return 2;
    }
    // As the golden program: a set this processor lacks is skipped, since
    // the plug-in would run another one instead.
    if (const char *asked = std::getenv("LTISIM_SIMD")) {
        if (std::strcmp(asked, ltisim::simd::name(ltisim::simd::choose())) != 0) {
            std::printf("plugin_driver: instruction set %s not available here: skipped\n", asked);
            return 77;
        }
        std::printf("plugin_driver: kernels for %s\n", asked);
    }
    // Three threads for the ensembles, whatever the machine's core count.
    _putenv_s("LTISIM_THREADS", "3");
    const int threads = thread_count();

    Plugin p = load(path);
    if (p.entry == nullptr)
        return 1;
    check_binary(p.module, release, api);

    golden::Report report;
    golden::Entries entries;
    entries.routines = false;
    (module == "lagsim" ? entries.lagsim : entries.odesim) = p.entry;
    golden::all_cases(report, entries);
    if (!golden::check(report.lines(), argv[2],
                       [&](const std::string &line) { return golden::entry_line(line, module); }))
        fail("the golden cases of " + module + " differ");

    // Unloaded and loaded again, as a host's `clear mex` and the next call
    // do: a plug-in whose workers have not started is unloaded; one whose
    // workers have stays loaded until the process ends (common/pool.cpp).
    const auto reload = [&](bool workers) {
        if (!unload(p.module))
            return false;
        const bool loaded = GetModuleHandleA(path) != nullptr;
        std::printf("plugin_driver: FreeLibrary returned; the plug-in is %s\n",
                    loaded ? "still loaded" : "unloaded");
        if (loaded != workers)
            fail(workers ? "the plug-in was unloaded with its workers running"
                         : "the plug-in stayed loaded though no worker had started");
        p = load(path);
        return p.entry != nullptr;
    };
    if (thread_count() != threads)
        fail("the golden cases started threads");
    else if (!reload(false))
        return 1;

    const Ensemble e = ensemble(module);
    const std::vector<std::uint64_t> first = run_ensemble(p.entry, e, true);
    if (reload(true) && run_ensemble(p.entry, e, false) != first)
        fail("the plug-in loaded again gives other bits");
    std::printf("plugin_driver: %s %s\n", path, failed ? "FAILED" : "passed");
    return failed ? 1 : 0;
}
