// SPDX-License-Identifier: BSD-3-Clause
// Loads a built plug-in and checks what it exports: exactly mexFunction and
// mexfilerequiredapiversion, the latter reporting the expected release and
// API version.
//   plugin_exports <plugin> <release> <api>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// Names of the defined, globally visible symbols in the plug-in's dynamic
// symbol table.
std::set<std::string> exported(void *handle)
{
    link_map *map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    std::size_t count = 0;
    // The loader's link map leads to the dynamic array in memory, which DT_NULL ends. Its d_ptr
    // values are used directly as addresses, so this relies on the loader having relocated them in
    // place. Word 1 of a DT_HASH table is its chain count, which equals the number of symbols.
    for (const ElfW(Dyn) *d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB)
            symbols = reinterpret_cast<const ElfW(Sym) *>(d->d_un.d_ptr);
        else if (d->d_tag == DT_STRTAB)
            names = reinterpret_cast<const char *>(d->d_un.d_ptr);
        else if (d->d_tag == DT_HASH)
            count = reinterpret_cast<const Elf32_Word *>(d->d_un.d_ptr)[1];
    }
    // The distance between the tables is counted in whole symbols: with 24-byte entries, a string
    // table 192 bytes after the symbol table gives 8.
    if (count == 0 && symbols != nullptr &&
        names != nullptr)  // no DT_HASH: the string table follows the symbols
        count = static_cast<std::size_t>(reinterpret_cast<const ElfW(Sym) *>(names) - symbols);
    std::set<std::string> result;
    for (std::size_t i = 0; i < count; ++i) {
        const ElfW(Sym) &s = symbols[i];
        const int bind = ELF64_ST_BIND(s.st_info);
        // Undefined entries are imports, and the reserved entry 0 is dropped with them. Weak
        // definitions count because other modules can bind to them too.
        if (s.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) && s.st_name != 0)
            result.insert(names + s.st_name);
    }
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <plugin> <release> <api>\n", argv[0]);
        return 2;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call.
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    // Both checks run before returning, so one run reports every mismatch.
    int status = 0;
    const std::set<std::string> expected{"mexFunction", "mexfilerequiredapiversion"};
    const std::set<std::string> found = exported(handle);
    if (found != expected) {
        std::fprintf(stderr, "%s exports:", argv[1]);
        for (const std::string &name : found)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        status = 1;
    }
    using Version = void (*)(unsigned int *, unsigned int *);
    // Without this export both numbers stay 0 and are compared as such.
    auto version = reinterpret_cast<Version>(dlsym(handle, "mexfilerequiredapiversion"));
    unsigned int release = 0, api = 0;
    if (version != nullptr)
        version(&release, &api);
    // Base 0 takes the radix from the prefix: 0x10 and 16 are equal, 010 is 8.
    const unsigned long want_release = std::strtoul(argv[2], nullptr, 0);
    const unsigned long want_api = std::strtoul(argv[3], nullptr, 0);
    if (release != want_release || api != want_api) {
        std::fprintf(stderr, "%s reports release 0x%X and API 0x%X; expected 0x%lX and 0x%lX\n",
                     argv[1], release, api, want_release, want_api);
        status = 1;
    }
    return status;
}
