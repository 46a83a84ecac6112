// Fuzz target: the program's drawing resources read from a resource file:
// the palette 'pltt' and a small-icon list 'SICN'. The first byte picks the
// resource, the rest is its data; the palette is loaded and asked for its
// entries and colours, the icons are drawn into an offscreen world.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/ui/DrawingHelpers.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kPalette = FourCC("pltt");
constexpr uint32_t kSmallIcons = FourCC("SICN");
constexpr int16_t kIconList = 300;

// One resource file for the whole run, its resources replaced each time.
int16_t ResourceFile()
{
    static int16_t ref = [] {
        if (gMemoryMgr == nullptr)
            gMemoryMgr = new VMemoryMgr_Mac();
        std::string path = "/tmp/kq-fuzz-drawresources-" + std::to_string(getpid());
        std::remove(path.c_str());
        TbCreateResFile(path.c_str());
        int16_t opened = TbOpenResFile(path.c_str());
        std::remove(path.c_str());   // the open file lives on
        return opened;
    }();
    return ref;
}

void Replace(uint32_t type, int16_t id, const uint8_t* data, size_t size)
{
    if (Handle old = TbGet1Resource(type, id)) {
        TbRemoveResource(old);
        TbDisposeHandle(old);
    }
    Handle fresh = nullptr;
    if (TbPtrToHand(data, &fresh, int32_t(size)) == 0)
        TbAddResource(fresh, type, id, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ResourceFile() <= 0 || size < 1 || size > 65536)
        return 0;
    TbUseResFile(ResourceFile());
    const bool palette = (data[0] & 1) == 0;
    if (palette) {
        Replace(kPalette, kProgramPaletteId, data + 1, size - 1);
        DisposePaletteResource();
        const int32_t count = GetPaletteResource();
        for (int32_t i = -1; i <= count + 1 && i < 300; ++i)
            (void)PaletteEntryToLong(i);   // only a crash or a leak counts
        (void)FindPaletteIndexOfColor(0x336699);   // only a crash or a leak counts
        (void)MatchPaletteIndex(RGBColor{0x3333, 0x6666, 0x9999});   // only a crash or a leak counts
        RGBColor colour;
        SetColorFromPaletteIndex(count / 2, &colour);
        DisposePaletteResource();
        return 0;
    }
    Replace(kSmallIcons, kIconList, data + 1, size - 1);
    GWorldPtr world = nullptr;
    if (TbNewGWorld(&world, 32, Rect{0, 0, 48, 48}, 0) != 0 || world == nullptr)
        return 0;
    GrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    TbGetGWorld(&savedPort, &savedDevice);
    TbSetGWorld(TbGWorldPort(world), nullptr);
    for (int16_t index = 0; index < 8; ++index)
        // Only a crash or a leak counts.
        (void)DrawSmallIcon(kIconList, index, Point{int16_t(16 + index), int16_t(16 + index)}, (index & 1) != 0);
    TbSetGWorld(savedPort, savedDevice);
    TbDisposeGWorld(world);
    return 0;
}
