// Fuzz target: the journal of a pseudo resource file's updates as an
// opening finds it beside its file (PseudoResJournal.h): a whole journal
// is applied to the file before it is read, anything else is ignored. The
// input is the journal; the file is a new one with a resource. Whatever the
// journal holds, the opening ends in a file it reads or in an error, and a
// file that opened closes.
#include "fuzz/FuzzSupport.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"

#include <cstdio>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    static const std::string path = FuzzScratchPath("journaled.res");
    std::remove(path.c_str());
    TbFSSpec spec{};
    const OSErr specErr = TbNativePathToFSSpec(path.c_str(), &spec);
    if (specErr != kTbNoErr && specErr != kTbFileNotFoundErr)
        return 0;
    {
        auto made = std::make_unique<CPseudoResFile>(spec, /*readOnly=*/false);
        if (!made->Create(FourCC("6+QK"), FourCC("LOCK")))
            return 0;
        static const char kText[] = "before the journal";
        (void)made->WriteResourceData(kText, int32_t(sizeof kText), FourCC("TEXT"), 128, 0);   // a seed without it still runs
        made->Close(/*update=*/true);
    }
    if (!FuzzWriteFile(path + "-journal", data, size))
        return 0;
    auto file = std::make_unique<CPseudoResFile>(spec, /*readOnly=*/false);
    file->UseJournal();
    if (!file->Open(/*acceptUnclosed=*/true))
        return 0;
    const int16_t types = file->CountTypes();
    for (int16_t t = 1; t <= types; ++t) {
        const uint32_t type = file->GetIndType(t);
        const int16_t count = file->CountResources(type, /*includeScrambled=*/true);
        for (int16_t i = 1; i <= count; ++i)
            (void)file->GetIndResource(type, i);   // only a crash or a leak counts
    }
    file->Close(/*update=*/true);
    return 0;
}
