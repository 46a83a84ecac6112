// Fuzz target: form descriptions and font lists as they arrive from the
// structure. The first byte chooses: even, a stored description read into
// a form (bit 1: the form runtime keeps groups; bit 2: line heights measured
// with the real fonts, else taken from the sizes), whose objects are then
// walked, named, remapped and freed; odd, a form's font list. With bit 3
// set the bytes come from a server of the other byte order: they are
// converted first, in a block of exactly their size, as the client's
// resource layer converts them, and then converted back out.
#include "fuzz/FuzzSupport.h"

#include "framework/files/ByteSwapDescription.h"
#include "framework/files/StructureResourceConversion.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool sKeepGroups = false;

void Walk(FormObject* chain, int depth)
{
    for (FormObject* o = chain; o != nullptr; o = o->next) {
        unsigned char name[256];
        GetObjectName(nullptr, o, name, 255);
        (void)GetObjectCodeId(o);   // only a crash or a leak counts
        if (depth < 64)
            Walk(o->members, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        ready = true;
        (void)LoadByteSwapDescriptionsFromPath(KQ_BYTESWAP_PATH);   // only a crash or a leak counts
        std::atexit(UnloadByteSwapDescriptions);
    }
    if (size < 1 || size > (1u << 20))
        return 0;
    uint8_t mode = data[0];
    const uint8_t* rest = data + 1;
    int32_t restSize = int32_t(size - 1);
    std::unique_ptr<uint8_t[]> converted;
    if ((mode & 8) != 0) {
        converted.reset(new uint8_t[size_t(restSize) + 1]);
        std::memcpy(converted.get(), rest, size_t(restSize));
        const uint32_t type = (mode & 1) != 0 ? kFormFontListType : kFormDescriptionType;
        (void)SwapStructureResourceIn(true, type, restSize, converted.get());   // only a crash or a leak counts
        // Out and in again: the host bytes come back unchanged.
        std::vector<uint8_t> host(converted.get(), converted.get() + restSize);
        if (SwapStructureResourceOut(true, type, restSize, converted.get())
            && SwapStructureResourceIn(true, type, restSize, converted.get())
            && restSize > 0 && std::memcmp(host.data(), converted.get(), size_t(restSize)) != 0)
            std::abort();
        rest = converted.get();
    }

    if ((mode & 1) != 0) {
        std::vector<FormFontEntry> fonts;
        (void)ReadFormFontList(rest, restSize, &fonts);   // only a crash or a leak counts
        return 0;
    }
    sKeepGroups = (mode & 2) != 0;
    // The form runtime's answers: groups kept or not, lines measured or the
    // loader's own estimate.
    class FuzzFormLoader final : public NullFormLoaderDelegate {
    public:
        explicit FuzzFormLoader(bool measured) : fMeasured(measured) {}
        bool KeepsGroups() override { return sKeepGroups; }
        int16_t LineHeight(int16_t, int16_t size, uint8_t) override
        {
            return fMeasured ? int16_t(size + size / 4) : int16_t(0);
        }

    private:
        bool fMeasured;
    } hooks((mode & 4) == 0);
    SetFormLoaderDelegate(hooks);
    FormObject* form = nullptr;
    if (ReadFormDescription(rest, restSize, &form) == 0) {
        std::vector<FormFontEntry> fonts(2);
        fonts[0].storedNumber = 3;
        fonts[0].localNumber = 9;
        fonts[1].storedNumber = 0;
        fonts[1].localNumber = 1;
        RemapFormFonts(form, fonts);
        for (int16_t page = 0; page <= form->form->pageCount; ++page)
            Walk(GetFormPageObjects(form, page), 0);
        (void)GetFormPageObjects(form, 0);   // only a crash or a leak counts
        DisposeFormChain(&form);
    }
    ResetFormLoaderDelegate();
    return 0;
}
