// Reading every resource of a file by type and id, per lookup, with files
// of 1,000, 10,000 and 50,000 resources of 100 bytes written by the
// program's own writers. No outside library does this job; the goal is
// under 1 us per lookup at 50,000 resources.
//   BM_ResourceLookup_Toolbox: toolbox resource files, opened on top of
//     the program's resource file and searched through the chain
//     (TbGetResource), as the program looks resources up. The format's
//     16-bit map offsets hold about 5,400 references per file, so larger
//     sets are spread over a chain of files of 5,000 each.
//   BM_ResourceLookup_Pseudo: the pseudo resource file through the pseudo
//     resource manager's chain (PseudoGetResource).
//   BM_ResourceLookup_Memory: the memory resource image (VMemResFile).
// Each iteration looks up every resource once. A first, untimed sweep loads
// every resource's data; the handles stay loaded, as the files keep them,
// so the timed sweeps measure the search alone.
#include "benchmarks/BenchSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/VMemResFile.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDataSize = 100;
constexpr uint32_t kFirstType = FourCC("BNCH");
constexpr uint32_t kSecondType = FourCC("BNCI");
// The pseudo file counts a type's entries in 16 bits: its resources are
// spread over two types of at most this many each.
constexpr int32_t kPseudoPerType = 25000;

struct Key {
    uint32_t type;
    int16_t id;
};

// One type, ids from -25,000 up (a 16-bit id holds 50,000 distinct values),
// leaving out -1, which the memory file takes as "any free id".
Key SingleTypeKey(int32_t i)
{
    int32_t id = i - 25000;
    if (id >= -1)
        ++id;
    return {kFirstType, int16_t(id)};
}

Key PseudoKey(int32_t i)
{
    return {i < kPseudoPerType ? kFirstType : kSecondType, int16_t(i % kPseudoPerType + 1)};
}

void FillData(char* data, int32_t i)
{
    for (int32_t b = 0; b < kDataSize; ++b)
        data[b] = char('A' + (i + b) % 26);
}

std::string PathOf(const char* kind, int32_t count)
{
    return bench::ScratchFolder() + "/" + kind + "-" + std::to_string(count);
}

// --- toolbox resource files ---

constexpr int32_t kToolboxPerFile = 5000;

// Resources first to first + count - 1, written by the toolbox writer; false
// when it failed.
bool WriteToolboxFile(const std::string& path, int32_t first, int32_t count)
{
    int16_t previous = TbCurResFile();
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    int16_t refNum = TbOpenResFile(path.c_str());
    if (refNum == -1)
        return false;
    bool ok = true;
    for (int32_t i = first; i < first + count && ok; ++i) {
        Handle h = TbNewHandle(kDataSize);
        ok = h != nullptr;
        if (ok) {
            FillData(*h, i);
            Key key = SingleTypeKey(i);
            TbAddResource(h, key.type, key.id, nullptr);
            ok = TbResError() == kTbNoErr;
        }
    }
    TbCloseResFile(refNum);
    ok = ok && TbResError() == kTbNoErr;
    TbUseResFile(previous);
    return ok;
}

// The files of one size, written once, in chain order from the oldest;
// empty when one failed.
std::vector<std::string> ToolboxFiles(int32_t count)
{
    static std::map<int32_t, std::vector<std::string>> made;
    auto it = made.find(count);
    if (it != made.end())
        return it->second;
    std::vector<std::string> paths;
    for (int32_t first = 0; first < count; first += kToolboxPerFile) {
        std::string path = PathOf("toolbox", count) + "-" + std::to_string(first / kToolboxPerFile);
        if (!WriteToolboxFile(path, first, std::min(kToolboxPerFile, count - first)))
            return made[count] = {};
        paths.push_back(path);
    }
    return made[count] = paths;
}

void BM_ResourceLookup_Toolbox(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    std::vector<std::string> paths = ToolboxFiles(count);
    int16_t previous = TbCurResFile();
    std::vector<int16_t> refNums;
    for (const std::string& path : paths) {
        int16_t refNum = TbOpenResFile(path.c_str());
        if (refNum == -1)
            break;
        refNums.push_back(refNum);
    }
    auto closeAll = [&] {
        for (auto it = refNums.rbegin(); it != refNums.rend(); ++it)
            TbCloseResFile(*it);
        TbUseResFile(previous);
    };
    if (paths.empty() || refNums.size() != paths.size()) {
        closeAll();
        state.SkipWithError("the toolbox resource files could not be written or opened");
        return;
    }
    auto sweep = [&] {
        bool all = true;
        for (int32_t i = 0; i < count; ++i) {
            Key key = SingleTypeKey(i);
            Handle h = TbGetResource(key.type, key.id);
            all = all && h != nullptr;
            benchmark::DoNotOptimize(h);
        }
        return all;
    };
    bool found = sweep();
    for (auto _ : state)
        found = sweep() && found;
    closeAll();
    if (!found)
        state.SkipWithError("a resource was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// --- pseudo resource file ---

TbFSSpec SpecOf(const std::string& path)
{
    TbFSSpec spec{};
    // A path that gives no spec leaves it empty: creating or opening fails.
    if (TbNativePathToFSSpec(path.c_str(), &spec) != 0)
        spec = TbFSSpec{};
    return spec;
}

std::string PseudoFile(int32_t count)
{
    static std::map<int32_t, std::string> made;
    auto it = made.find(count);
    if (it != made.end())
        return it->second;
    std::string path = PathOf("pseudo", count);
    TbFSSpec spec = SpecOf(path);
    int16_t refNum = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("LOCK"));
    if (refNum == 0)
        return made[count] = "";
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        Handle h = TbNewHandle(kDataSize);
        ok = h != nullptr;
        if (ok) {
            FillData(*h, i);
            Key key = PseudoKey(i);
            PseudoAddResource(OwnedHandle(h), key.type, key.id);
            ok = PseudoResError == kPseudoErrNone;
        }
    }
    PseudoCloseResFile(refNum, /*update=*/true);
    ok = ok && PseudoResError == kPseudoErrNone;
    return made[count] = ok ? path : "";
}

void BM_ResourceLookup_Pseudo(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    std::string path = PseudoFile(count);
    TbFSSpec spec = SpecOf(path);
    int16_t refNum = path.empty() ? 0 : PseudoOpenResFile(&spec, /*readOnly=*/true);
    if (refNum == 0) {
        state.SkipWithError("the pseudo resource file could not be written or opened");
        return;
    }
    auto sweep = [&] {
        bool all = true;
        for (int32_t i = 0; i < count; ++i) {
            Key key = PseudoKey(i);
            Handle h = PseudoGetResource(key.type, key.id, /*includeScrambled=*/false);
            all = all && h != nullptr;
            benchmark::DoNotOptimize(h);
        }
        return all;
    };
    bool found = sweep();
    for (auto _ : state)
        found = sweep() && found;
    PseudoCloseResFile(refNum, /*update=*/false);
    if (!found)
        state.SkipWithError("a resource was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// --- memory resource image ---

// The image a created memory file writes at its update; the caller owns it.
Handle MemoryImage(int32_t count)
{
    Handle image = gMemoryMgr->NewHandle(0, 0);
    if (image == nullptr)
        return nullptr;
    bool ok;
    {
        VMemResFile file(image, /*create=*/true);
        char data[kDataSize];
        ok = file.IsOpen();
        for (int32_t i = 0; i < count && ok; ++i) {
            FillData(data, i);
            Key key = SingleTypeKey(i);
            ok = file.AddResource(key.type, key.id, nullptr, data, kDataSize) == key.id;
        }
        ok = ok && file.Update() == 0;
    }
    if (!ok) {
        gMemoryMgr->DisposeHandle(image);
        return nullptr;
    }
    return image;
}

void BM_ResourceLookup_Memory(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    static std::map<int32_t, Handle> images;
    if (images.count(count) == 0)
        images[count] = MemoryImage(count);
    Handle image = images[count];
    if (image == nullptr) {
        state.SkipWithError("the memory resource image could not be written");
        return;
    }
    VMemResFile file(image, /*create=*/false);
    if (!file.IsOpen()) {
        state.SkipWithError("the memory resource image could not be read");
        return;
    }
    auto sweep = [&] {
        bool all = true;
        for (int32_t i = 0; i < count; ++i) {
            Key key = SingleTypeKey(i);
            Handle h = file.GetResource(key.type, key.id, nullptr);
            all = all && h != nullptr;
            benchmark::DoNotOptimize(h);
        }
        return all;
    };
    bool found = sweep();
    for (auto _ : state)
        found = sweep() && found;
    if (!found)
        state.SkipWithError("a resource was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void ResourceSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ResourceLookup_Toolbox)->Apply(ResourceSizes);
BENCHMARK(BM_ResourceLookup_Pseudo)->Apply(ResourceSizes);
BENCHMARK(BM_ResourceLookup_Memory)->Apply(ResourceSizes);
