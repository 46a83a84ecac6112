// Fuzz target: the memory resource file. The input is a 'VRES' image in a
// memory handle, opened as the program opens one; every type and resource is
// walked (ids, names, sizes, data, string lists), a resource is added and
// the file updated, and the new image must open again with the same
// resources: no image may crash the reader, and an update loses nothing.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"
#include "framework/files/VMemResFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Resource = std::tuple<uint32_t, int16_t, std::string>;

constexpr uint32_t kAddedType = FourCC("FzZ!");

std::vector<Resource> Walk(VMemResFile& file)
{
    std::vector<Resource> all;
    VArrayLong* types = file.GetTypes();
    int32_t typeCount = types != nullptr ? types->GetCount() : 0;
    for (int32_t t = 1; t <= typeCount; ++t) {
        uint32_t type = uint32_t(types->GetLong(t));
        int16_t count = file.CountResources(type);
        for (int16_t i = 1; i <= count; ++i) {
            int16_t id = file.GetIndResourceID(type, i);
            VText name;
            file.GetResourceNameByID(&name, type, id);
            (void)file.GetResourceSizeByID(type, id);   // only a crash or a leak counts
            bool wasLoaded = false;
            Handle h = file.GetResource(type, id, &wasLoaded);
            std::string data;
            if (h != nullptr) {
                uint32_t size = file.GetResourceSize(h);
                if (const char* bytes = static_cast<const char*>(file.LockResource(h)))
                    data.assign(bytes, size);
                file.UnlockResource(h);
                file.ReleaseResource(h);
            }
            all.emplace_back(type, id, data);
        }
        delete file.GetResourceNames(type);
        delete file.GetResourceIDs(type);
        (void)file.UniqueID(type);   // only a crash or a leak counts
    }
    delete types;
    VText item;
    file.GetString(&item, 128, 1);
    file.GetString(&item, 128, 0);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    Handle image = gMemoryMgr->NewHandleFromData(data, uint32_t(size));
    if (image == nullptr)
        return 0;
    std::vector<Resource> before;
    bool updated = false;
    {
        VMemResFile file(image, /*create=*/false);
        if (file.ImageError() == 0 && file.IsOpen()) {
            before = Walk(file);
            static const char kAdded[] = "added by the fuzzer";
            int16_t id = file.AddResource(kAddedType, 1, nullptr, kAdded, sizeof kAdded);
            if (id != -1)
                before.emplace_back(kAddedType, id, std::string(kAdded, sizeof kAdded));
            updated = file.Update() == 0;
        }
        if (file.Close() != 0)
            updated = false;
    }
    if (updated) {
        VMemResFile again(image, /*create=*/false);
        if (again.ImageError() != 0 || !again.IsOpen()) {
            std::fprintf(stderr, "an updated memory resource image does not open (%d)\n", again.ImageError());
            std::abort();
        }
        std::vector<Resource> after = Walk(again);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        if (after != before) {
            std::fprintf(stderr, "resources changed by an update: %zu before, %zu after\n",
                before.size(), after.size());
            std::abort();
        }
    }
    gMemoryMgr->DisposeHandle(image);
    return 0;
}
