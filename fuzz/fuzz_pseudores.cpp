// Fuzz target: the pseudo resource file opener and its crash detection. The
// input is a pseudo resource file on disk. It is opened three ways: read-only
// refusing an unclosed file, writable through the manager as the program
// opens its files (the open bit set on disk, the map and space checked), and
// then walked (types, ids, names, data, the lists and the duplicate check);
// a resource is added and the file closed with an update. A file closed
// that way was closed properly: it must open again, even refusing unclosed
// files, and still hold what it held.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Entry = std::tuple<uint32_t, int16_t, std::string>;

constexpr uint32_t kAddedType = FourCC("FzZ!");

// Every resource of the file: type, id and data.
std::vector<Entry> Walk(CPseudoResFile* file)
{
    std::vector<Entry> all;
    int16_t types = file->CountTypes();
    for (int16_t t = 1; t <= types; ++t) {
        uint32_t type = file->GetIndType(t);
        int16_t count = file->CountResources(type, /*includeScrambled=*/true);
        for (int16_t i = 1; i <= count; ++i) {
            int16_t id = 0;
            uint16_t attributes = 0;
            file->GetIndResourceInfo(&id, type, i, &attributes);
            (void)file->GetResourceSize(type, id);   // only a crash or a leak counts
            (void)file->GetResourceStamp(type, id, true);   // only a crash or a leak counts
            unsigned char name[256] = {};
            (void)file->GetResourceName(type, id, name);   // only a crash or a leak counts
            Handle h = file->GetResource(type, id, /*includeScrambled=*/true);
            std::string data;
            if (h != nullptr && *h != nullptr)
                data.assign(*h, size_t(TbGetHandleSize(h)));
            all.emplace_back(type, id, data);
            if (h != nullptr)
                file->MakePurgeable(h);
        }
        (void)file->GetResourceNames(type);   // only a crash or a leak counts
        (void)file->GetResourceIDs(type);   // only a crash or a leak counts
        (void)file->UniqueID(type);   // only a crash or a leak counts
    }
    (void)file->GetResourceTypes();   // only a crash or a leak counts
    (void)file->ListResources();   // only a crash or a leak counts
    (void)file->FindDuplicateIDs(nullptr, nullptr);   // only a crash or a leak counts
    (void)file->CheckFile(nullptr, nullptr);   // only a crash or a leak counts
    file->PurgeLoadedData(255, 1 << 30);
    return all;
}

[[noreturn]] void Fail(const char* what, int16_t error)
{
    std::fprintf(stderr, "%s (error %d)\n", what, error);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    static const std::string path = FuzzScratchPath("input.res");
    if (!FuzzWriteFile(path, data, size))
        return 0;
    TbFSSpec spec{};
    if (TbNativePathToFSSpec(path.c_str(), &spec) != kTbNoErr)
        return 0;

    // Read-only, an unclosed file refused.
    auto strict = std::make_unique<CPseudoResFile>(spec, /*readOnly=*/true);
    if (strict->Open(/*acceptUnclosed=*/false)) {
        Walk(strict.get());
        strict->Close(/*update=*/false);
    }
    strict.reset();

    // Writable, as the program opens its files.
    int16_t ref = PseudoOpenResFile(&spec, /*readOnly=*/false);
    if (ref == 0)
        return 0;
    CPseudoResFile* file = PseudoFindResFile(ref);
    std::vector<Entry> before = Walk(file);
    bool readOnly = file->IsReadOnly();
    static const char kAdded[] = "added by the fuzzer";
    bool added = !readOnly
        && file->WriteResourceData(kAdded, int32_t(sizeof kAdded), kAddedType, 1, 0);
    if (added) {
        before.erase(std::remove_if(before.begin(), before.end(),
            [](const Entry& e) { return std::get<0>(e) == kAddedType && std::get<1>(e) == 1; }),
            before.end());
        before.emplace_back(kAddedType, 1, std::string(kAdded, sizeof kAdded));
    }
    bool updated = readOnly || file->UpdateFile();
    PseudoCloseResFile(ref, /*update=*/true);
    if (readOnly || !updated)
        return 0;

    // Closed properly: it opens again without the crash detection's refusal.
    auto again = std::make_unique<CPseudoResFile>(spec, /*readOnly=*/true);
    if (!again->Open(/*acceptUnclosed=*/false)) {
        int16_t err = PseudoResError;
        again.reset();
        Fail("a pseudo resource file closed after an update does not open again", err);
    }
    std::vector<Entry> after = Walk(again.get());
    again->Close(/*update=*/false);
    again.reset();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after)
        Fail("resources changed by updating and closing the file", 0);
    return 0;
}
