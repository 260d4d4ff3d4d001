// SPDX-License-Identifier: BSD-3-Clause
// Runs a MATLAB plug-in the way a host runs it: a Windows plug-in (.mexw64)
// against the host of host/windows (libmx.dll, libmex.dll and
// ltisim_host.dll, beside this program as a host's own libraries sit beside
// its executable), or on Linux a .mexa64 against the same host built as the
// stand-in installation's libmx.so and libmex.so (tests/matlab-stub):
//
//     plugin_driver <plug-in> <golden file> <release> <api>
//
//   1. load it; a Windows plug-in imports from libmx.dll, libmex.dll and
//      Windows' own KERNEL32.dll and msvcrt.dll only (no MinGW run-time DLL
//      a Windows machine would lack); the host operations it imports are
//      those of its API variant: the operations that take or give mwSize by
//      the entry point of <api> (<name>_730 or <name>_700), never by the
//      plain name or the other variant's, so that a host of the other
//      variant cannot bind them (docs/matlab.md);
//   2. it exports exactly mexFunction and mexfilerequiredapiversion, and the
//      latter reports <release> and <api>;
//   3. the golden cases of its module (lagsim or odesim, from the file's
//      name), called through its mexFunction, print the lines of the golden
//      file for those cases byte for byte: results, warnings, messages and
//      identifiers; an argument with a dimension of 2^31 is refused
//      cleanly, by a plug-in of API 700 as one its sizes cannot hold
//      (ltisim:api700);
//   4. the plug-in unloaded (FreeLibrary or dlclose, as a host's `clear mex`
//      does) and loaded again; an ensemble large enough to wake its worker
//      threads gives every page its own call's bits; unloaded and loaded
//      again, it gives the same bits (the unload may not hang; on Windows it
//      leaves the plug-in loaded while its workers live).
//
// Exit status 0 when all of it holds, 1 otherwise, 77 when LTISIM_SIMD names
// an instruction set this processor lacks (the plug-in would run another).
#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#endif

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

#if defined(_WIN32)
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}
#endif

#if defined(_WIN32)
using Module = HMODULE;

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
std::vector<std::string> exported_names(HMODULE module, unsigned long &functions)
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

Module open_module(const char *path) { return LoadLibraryA(path); }
bool close_module(Module module) { return FreeLibrary(module) != 0; }
bool is_loaded(const char *path) { return GetModuleHandleA(path) != nullptr; }
void *find(Module module, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(module, name));
}
void set_threads(const char *count) { _putenv_s("LTISIM_THREADS", count); }
[[noreturn]] void end_now() { TerminateProcess(GetCurrentProcess(), 1); std::abort(); }
// Windows pins a plug-in whose workers have started (common/pool.cpp).
constexpr bool pinned_by_workers = true;
#else
using Module = void *;

// The module's dynamic symbols, defined (`defined`) or imported.
std::vector<std::string> dynamic_symbols(Module module, bool defined)
{
    link_map *map = nullptr;
    dlinfo(module, RTLD_DI_LINKMAP, &map);
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    std::size_t count = 0;
    for (const ElfW(Dyn) *d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB)
            symbols = reinterpret_cast<const ElfW(Sym) *>(d->d_un.d_ptr);
        else if (d->d_tag == DT_STRTAB)
            names = reinterpret_cast<const char *>(d->d_un.d_ptr);
        else if (d->d_tag == DT_HASH)
            count = reinterpret_cast<const Elf32_Word *>(d->d_un.d_ptr)[1];
    }
    if (count == 0 && symbols != nullptr && names != nullptr)  // the strings follow the symbols
        count = static_cast<std::size_t>(reinterpret_cast<const ElfW(Sym) *>(names) - symbols);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < count; ++i) {
        const ElfW(Sym) &s = symbols[i];
        const int bind = ELF64_ST_BIND(s.st_info);
        if (s.st_name != 0 && (bind == STB_GLOBAL || bind == STB_WEAK) &&
            (s.st_shndx != SHN_UNDEF) == defined)
            result.emplace_back(names + s.st_name);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> exported_names(Module module, unsigned long &functions)
{
    std::vector<std::string> names = dynamic_symbols(module, true);
    functions = names.size();
    return names;
}

struct Imports {
    std::string library;
    std::vector<std::string> names;
};

// The symbols the module leaves to the libraries it needs (ELF names no
// library for each).
std::vector<Imports> imported(Module module)
{
    return {{"its libraries", dynamic_symbols(module, false)}};
}

int thread_count()
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    int count = 0;
    while (const dirent *e = readdir(tasks))
        count += e->d_name[0] != '.';
    closedir(tasks);
    return count;
}

std::string last_error()
{
    const char *text = dlerror();
    return text != nullptr ? text : "no error given";
}

Module open_module(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
bool close_module(Module module) { return dlclose(module) == 0; }
bool is_loaded(const char *path)
{
    Module m = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (m != nullptr)
        dlclose(m);
    return m != nullptr;
}
void *find(Module module, const char *name) { return dlsym(module, name); }
void set_threads(const char *count) { setenv("LTISIM_THREADS", count, 1); }
[[noreturn]] void end_now() { std::_Exit(1); }
// A Linux plug-in's workers end when it is unloaded (common/pool.cpp).
constexpr bool pinned_by_workers = false;
#endif

// A function the module exports, as a pointer of its type.
template <class Function>
Function symbol(Module module, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(find(module, name)));
}

struct Plugin {
    Module module = nullptr;
    MexFunction entry = nullptr;
};

Plugin load(const char *path)
{
    Plugin p;
    p.module = open_module(path);
    if (p.module == nullptr) {
        fail(std::string("loading ") + path + " failed, " + last_error() +
             " (are libmx and libmex where the loader finds them: beside plugin_driver.exe, "
             "or on LD_LIBRARY_PATH?)");
        return p;
    }
    p.entry = symbol<MexFunction>(p.module, "mexFunction");
    if (p.entry == nullptr)
        fail("no mexFunction");
    return p;
}

// The operations that take or give mwSize (tests/matlab-stub/mex.h): a
// plug-in reaches each through the entry point of its API variant, never
// through the plain name, which MATLAB's libraries keep with 32-bit sizes.
const char *const versioned[] = {"mxCreateNumericArray", "mxGetNumberOfDimensions",
                                 "mxGetDimensions"};

// 1: the host operations imported are those of the API variant `api`; the
// gateway reads argument dimensions through two of the versioned ones.
void check_variant(const std::vector<std::string> &names, unsigned api)
{
    const std::string own = api == 0x7000000 ? "_700" : "_730";
    const std::string other = api == 0x7000000 ? "_730" : "_700";
    const auto imports = [&](const std::string &name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const char *operation : versioned) {
        if (imports(operation))
            fail(std::string("imports the plain ") + operation +
                 ", which a host reads with 32-bit sizes whatever API the plug-in reports");
        if (imports(operation + other))
            fail("imports " + (operation + other) + ", an entry point of the other API variant");
    }
    for (const char *operation : {"mxGetNumberOfDimensions", "mxGetDimensions"})
        if (!imports(operation + own))
            fail("does not import " + (operation + own));
}

// 1 and 2: what the plug-in imports and exports, and the API it reports.
void check_binary(Module module, unsigned release, unsigned api)
{
    std::vector<std::string> host;
    for (const Imports &from : imported(module)) {
        std::string names;
        for (const std::string &n : from.names) {
            const bool operation = n.rfind("mx", 0) == 0 || n.rfind("mex", 0) == 0;
            if (operation)
                host.push_back(n);
#if !defined(_WIN32)
            if (!operation)
                continue;  // the C and C++ libraries' symbols, which ELF lists beside them
#endif
            names += " " + n;
        }
        std::printf("plugin_driver: imports from %s:%s\n", from.library.c_str(), names.c_str());
#if defined(_WIN32)
        const std::string library = lower(from.library);
        if (library != "libmx.dll" && library != "libmex.dll" && library != "kernel32.dll" &&
            library != "msvcrt.dll")
            fail("imports from " + from.library +
                 ", which is neither the host's (libmx.dll, libmex.dll) nor Windows' own "
                 "(KERNEL32.dll, msvcrt.dll)");
#endif
    }
    check_variant(host, api);
    unsigned long functions = 0;
    const std::vector<std::string> names = exported_names(module, functions);
    std::string list;
    for (const std::string &n : names)
        list += " " + n;
    std::printf("plugin_driver: exports%s (%lu functions)\n", list.c_str(), functions);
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
    {
        char expected[96];
        std::snprintf(expected, sizeof expected, "release 0x%X and API 0x%X", release, api);
        fail(std::string("mexfilerequiredapiversion must report ") + expected);
    }
}

// 3, last part: an argument of three dimensions, the last 2^31 (empty, so
// that no data is needed). The host narrows that dimension into the 32-bit
// size a plug-in of API 700 reads (host::dimensions_700); such a plug-in
// sees that it does not agree with the array's rows and columns, and
// refuses it (ltisim:api700). One of API 730 reads it whole, and its checks
// refuse it. (Matrices of 2^31 rows or columns are among the golden cases:
// mxGetM and mxGetN give size_t in both variants.)
void check_large_dimensions(MexFunction entry, unsigned api, const std::string &module)
{
    std::vector<Array> args;
    for (int i = 0; i < (module == "lagsim" ? 9 : 7); ++i)
        args.push_back(scalar(1.0));
    args[5] = make(mxDOUBLE_CLASS, {1, 0, std::size_t{1} << 31});
    const CallResult r = call(entry, 2, args);
    std::printf("plugin_driver: argument 6 of 1 x 0 x 2^31: %s (%s)\n",
                r.ok ? "accepted" : r.error.c_str(), r.error_id.c_str());
    const std::string refusal =
        "argument 6 is 1 x 0 in rows and columns, with a dimension over 2147483647: a plug-in of "
        "32-bit array sizes (API 700) reads arrays of at most 2147483647 rows, columns and pages";
    if (r.ok)
        fail("an argument with a dimension of 2^31 was accepted");
    else if (api == 0x7000000 && (r.error_id != "ltisim:api700" || r.error != refusal))
        fail("a plug-in of API 700 must refuse it as ltisim:api700: " + refusal);
    else if (api != 0x7000000 && r.error_id == "ltisim:api700")
        fail("a plug-in of API 730 refused it as one of API 700");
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

// 4, second half: FreeLibrary or dlclose, as a host unloads a plug-in, on a
// thread of its own, so that an unload that never returns is reported (and
// the process ended) instead of hanging.
bool unload(Module module)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool freed = false;
    std::thread unloader([&] {
        const bool ok = close_module(module);
        std::lock_guard<std::mutex> hold(lock);
        freed = ok;
        done = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> hold(lock);
    if (!finished.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) {
        std::printf("plugin_driver: FAILED: the unload did not return within 30 s: unloading "
                    "the plug-in hangs\n");
        std::fflush(stdout);
        end_now();
    }
    hold.unlock();
    unloader.join();
    if (!freed)
        fail("the unload failed, " + last_error());
    return freed;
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
    set_threads("3");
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
    check_large_dimensions(p.entry, api, module);

    // Unloaded and loaded again, as a host's `clear mex` and the next call
    // do: a plug-in whose workers have not started is unloaded; one whose
    // workers have stays loaded until the process ends (common/pool.cpp).
    const auto reload = [&](bool workers) {
        if (!unload(p.module))
            return false;
        const bool loaded = is_loaded(path);
        std::printf("plugin_driver: the unload returned; the plug-in is %s\n",
                    loaded ? "still loaded" : "unloaded");
        if (pinned_by_workers && loaded != workers)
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
