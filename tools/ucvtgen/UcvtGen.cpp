// Build tool: writes the program's converter files ('UCVT'), one per script
// that has code pages, into the folder given as the only argument. The tables
// come from the system's code-page converters through the same builder the
// program's table tool uses, so the files are byte for byte what that tool
// writes for a dialect of the script with default options.
//
//   ucvtgen <output folder> [--diagnostics]
#include "framework/intl/IntlTables.h"
#include "framework/intl/UcvtBuilder.h"
#include "framework/intl/UcvtFormat.h"
#include "platform/native/NativeCodePages.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes through a temporary file renamed into place, so that an interrupted
// build never leaves a half-written converter for the program to find.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

int16_t KindOf(const std::vector<uint8_t>& table)
{
    return static_cast<int16_t>(UcvtRead16(table.data() + kUcvtTableKindOffset));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ucvtgen <output folder> [--diagnostics]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const bool verbose = argc > 2 && std::strcmp(argv[2], "--diagnostics") == 0;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "ucvtgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    for (int32_t script = 0; script < kScriptCount; ++script) {
        const VScriptInfo* info = ScriptInfoAt(script);
        if (info->windowsCodePage == 0 && info->macCodePage == 0)
            continue;   // a script no language uses
        // A script without a Mac code page keeps its Mac text in the Windows one.
        const int32_t macCodePage = info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;

        UcvtBuildOptions macOptions;
        macOptions.codePage = macCodePage;
        macOptions.entryMacCodePage = info->macCodePage;
        macOptions.macTables = true;
        UcvtBuildOptions winOptions;
        winOptions.codePage = info->windowsCodePage;
        winOptions.entryMacCodePage = info->macCodePage;

        std::string diagnostics;
        UcvtSideTables mac;
        UcvtSideTables windows;
        if (!BuildUcvtTables(macOptions, mac, verbose ? &diagnostics : nullptr)
            || !BuildUcvtTables(winOptions, windows, verbose ? &diagnostics : nullptr)) {
            std::fprintf(stderr, "ucvtgen: no converter for script %d (%s)\n", script, info->name);
            return 1;
        }
        // The program takes the kind of the whole converter from one table.
        if (KindOf(mac.fromUnicode) != KindOf(windows.fromUnicode)) {
            std::fprintf(stderr, "ucvtgen: script %d (%s) mixes single- and double-byte tables\n",
                script, info->name);
            return 1;
        }
        if (verbose) {
            std::printf("script %d (%s)%s\n%s", script, info->name,
                NativeCodePageIsStandIn(macCodePage) ? " [Mac tables from a stand-in]" : "",
                diagnostics.c_str());
        }
        const std::filesystem::path path = folder / (std::string(info->name) + ".uni");
        if (!WriteFile(path, UcvtFileImage(script, mac, windows))) {
            std::fprintf(stderr, "ucvtgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
