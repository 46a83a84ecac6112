// Build tool: the program's converter files ('UCVT'), made the way the
// program's table tool makes them. The build first writes the project of the
// program's converters ("unicode.xml": one setting per script, from the
// script table and the code pages ICU serves), then has the table builder
// build that project and write one converter file per script into a folder,
// exactly as the tool does for a project it has opened, built and saved.
//
//   ucvtgen project <unicode.xml>
//   ucvtgen build <unicode.xml> <output folder> [--code-pages <folder>] [--diagnostics]
//
// --code-pages names the folder of the Mac code pages' mappings that ICU
// lacks (tools/ucvtgen/codepages.pl writes them from Perl's Encode).
#include "framework/core/IntlTables.h"
#include "framework/core/VMemoryMgr.h"
#include "platform/native/NativeCodePages.h"
#include "tools/ucvtgen/ConverterProject.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: ucvtgen project <unicode.xml>\n"
        "       ucvtgen build <unicode.xml> <output folder> [--code-pages <folder>] [--diagnostics]\n");
    return 2;
}

int Project(const char* path)
{
    std::string error;
    if (!WriteConverterProject(path, error)) {
        std::fprintf(stderr, "ucvtgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Build(const char* project, const char* folder, const char* codePages, bool verbose)
{
    std::vector<int32_t> written;
    std::string diagnostics;
    std::string error;
    if (codePages != nullptr && !LoadCodePageTables(codePages, error)) {
        std::fprintf(stderr, "ucvtgen: %s\n", error.c_str());
        return 1;
    }
    const bool ok = BuildConverterProject(project, folder, written, verbose ? &diagnostics : nullptr, error);
    if (verbose) {
        for (int32_t script : written) {
            const VScriptInfo* info = ScriptInfoAt(script);
            const int32_t mac = info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;
            std::printf("script %d (%s)%s\n", script, info->name,
                NativeCodePageIsStandIn(mac) ? " [Mac tables from a stand-in]" : "");
        }
        std::printf("%s", diagnostics.c_str());
    }
    if (!ok) {
        std::fprintf(stderr, "ucvtgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// <unicode.xml> <output folder> and the options.
int BuildWithOptions(int argc, char** argv)
{
    const char* codePages = nullptr;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--diagnostics") == 0)
            verbose = true;
        else if (std::strcmp(argv[i], "--code-pages") == 0 && i + 1 < argc)
            codePages = argv[++i];
        else
            return Usage();
    }
    return Build(argv[0], argv[1], codePages, verbose);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    gMemoryMgr = new VMemoryMgr_Mac();
    int result;
    if (std::strcmp(argv[1], "project") == 0 && argc == 3)
        result = Project(argv[2]);
    else if (std::strcmp(argv[1], "build") == 0 && argc >= 4)
        result = BuildWithOptions(argc - 2, argv + 2);
    else
        result = Usage();
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    return result;
}
