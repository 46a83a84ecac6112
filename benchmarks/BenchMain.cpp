// The benchmarks' main: brings the framework up as the program does (block
// heap, memory manager, the program's resource file in the toolbox chain,
// the international managers for English, US, the engine bridge), runs the
// benchmarks, then shuts the framework down.
#include "db/engine/VEngineBridge.h"
#include "framework/core/VIntlConverterData.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/startup/FrameworkStartup.h"

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    SetConverterFolder(KQ_CONVERTER_DIR);
    SetProgramResourceFile(KQ_PROGRAM_RESOURCE_FILE);
    static VEngineBridge engineBridge;
    SetEngineServices(&engineBridge);
    FrameworkStartup(nullptr, kDialectEnglishUS);
    // The conversions and the text order go through the default manager;
    // without it they would measure the stand-in paths.
    VIntlMgr* manager = GetDefaultIntlMgr();
    if (gMemoryMgr == nullptr || manager == nullptr || manager->Converter() == nullptr) {
        std::fprintf(stderr, "kq_benchmarks: the framework did not start (converters in %s, resources %s)\n",
            KQ_CONVERTER_DIR, KQ_PROGRAM_RESOURCE_FILE);
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FrameworkShutdown();
    return 0;
}
