// The one program of every fuzz target. Each target's source has its entry
// renamed at its compile (KqFuzzEntry_<name>, and KqFuzzInit_<name> for the
// few that set up once), and its sanitizer settings too; the build links
// fuzz_<name> to this program, which runs the target its name gives, or the
// one KQ_FUZZ_TARGET names.
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define KQ_FUZZ_ENTRY(name)                                                            \
    extern "C" int KqFuzzEntry_##name(const uint8_t* data, size_t size);              \
    extern "C" int KqFuzzInit_##name(int* argc, char*** argv) __attribute__((weak));  \
    extern "C" const char* KqFuzzLeaks_##name() __attribute__((weak));                \
    extern "C" const char* KqFuzzAsanOptions_##name() __attribute__((weak));
#include "FuzzEntries.inc"
#undef KQ_FUZZ_ENTRY

namespace {

struct FuzzEntry {
    const char* name;
    int (*run)(const uint8_t*, size_t);
    int (*init)(int*, char***);
    const char* (*leaks)();
    const char* (*asanOptions)();
};

const FuzzEntry kEntries[] = {
#define KQ_FUZZ_ENTRY(name) {#name, KqFuzzEntry_##name, KqFuzzInit_##name, KqFuzzLeaks_##name, KqFuzzAsanOptions_##name},
#include "FuzzEntries.inc"
#undef KQ_FUZZ_ENTRY
};

const FuzzEntry* sChosen = nullptr;

// The target a program name stands for: "fuzz_<name>", with or without a folder.
std::string TargetOfProgram(const char* program)
{
    std::string base = program != nullptr ? program : "";
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    if (base.rfind("fuzz_", 0) == 0)
        return base.substr(5);
    return {};
}

// The target this process runs, as the sanitizers start: before the C
// library has handed the program its arguments and before the address
// sanitizer's shadow exists, so read from the kernel's copy of the command
// line without instrumented memory access or any call the sanitizers
// intercept.
__attribute__((no_sanitize("address"))) bool SameText(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

__attribute__((no_sanitize("address"))) const FuzzEntry* EntryOfCommandLine()
{
    static char line[4096];
    const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const long got = syscall(SYS_read, fd, line, sizeof line - 1);
    syscall(SYS_close, fd);
    if (got <= 0)
        return nullptr;
    line[got] = '\0';
    const char* base = line;
    for (const char* c = line; *c != '\0'; ++c)
        if (*c == '/')
            base = c + 1;
    if (base[0] != 'f' || base[1] != 'u' || base[2] != 'z' || base[3] != 'z' || base[4] != '_')
        return nullptr;
    for (const FuzzEntry& entry : kEntries)
        if (SameText(base + 5, entry.name))
            return &entry;
    return nullptr;
}

} // namespace

// The targets' leak suppressions, all of them: each names a library's own
// leak.
extern "C" const char* __lsan_default_suppressions()
{
    // Kept in a fixed buffer: the leak checker may ask before anything else
    // of the program has started.
    static char all[4096];
    if (all[0] == '\0')
        for (const FuzzEntry& entry : kEntries)
            if (entry.leaks != nullptr) {
                const char* leaks = entry.leaks();
                if (std::strstr(all, leaks) == nullptr && std::strlen(all) + std::strlen(leaks) < sizeof all)
                    std::strcat(all, leaks);
            }
    return all;
}

// The running target's own address sanitizer options.
extern "C" __attribute__((no_sanitize("address"))) const char* __asan_default_options()
{
    const FuzzEntry* entry = EntryOfCommandLine();
    return entry != nullptr && entry->asanOptions != nullptr ? entry->asanOptions() : "";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::string name = TargetOfProgram(*argc > 0 ? (*argv)[0] : nullptr);
    if (const char* named = std::getenv("KQ_FUZZ_TARGET"); named != nullptr && *named != '\0')
        name = named;
    for (const FuzzEntry& entry : kEntries)
        if (name == entry.name)
            sChosen = &entry;
    if (sChosen == nullptr) {
        std::fprintf(stderr, "kq_fuzz_all: no fuzz target \"%s\"; run it as fuzz_<name> or with "
            "KQ_FUZZ_TARGET=<name>, one of:\n", name.c_str());
        for (const FuzzEntry& entry : kEntries)
            std::fprintf(stderr, "  %s\n", entry.name);
        std::exit(2);
    }
    return sChosen->init != nullptr ? sChosen->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return sChosen->run(data, size);
}
