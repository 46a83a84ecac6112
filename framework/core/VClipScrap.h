// The framework's clipboard object over the toolbox scrap (which the
// display layer ties to the clipboard outside the program): the flavours
// the program knows, in the order they were registered ('TEXT', then
// 'PICT', then any registered later), which of them the clipboard holds,
// and text put and taken in both its forms ('utxt' UTF-16 first, 'TEXT' in
// the Mac character set second). Putting adds to what the clipboard holds:
// callers Clear before putting a new set. One exists from the framework
// start-up to its shutdown (gClipScrap). One thread.
#pragma once

#include "framework/core/VScrap.h"

#include <vector>

class VString;

constexpr uint32_t kClipKindText = FourCC("TEXT");
constexpr uint32_t kClipKindPicture = FourCC("PICT");
constexpr uint32_t kClipKindUnicodeText = FourCC("utxt");   // UTF-16, machine order

class VClipScrap : public VScrap {
public:
    VClipScrap();
    ~VClipScrap() override;

    int32_t CountFlavors() override;
    bool HasFlavor(uint32_t type) override;
    OwnedHandle GetFlavorData(uint32_t type) override;
    int32_t GetFlavorSize(uint32_t type) override;
    bool PutFlavorData(uint32_t type, const void* data, int32_t size) override;

    // Empties the clipboard.
    void Clear();
    // Adds the type, or counts one more registration of it.
    void RegisterFlavor(uint32_t type);
    // How many times the type was registered; 0 when never.
    int32_t FlavorRegistrations(uint32_t type) const;
    // The n-th (from 1) registered flavour that the last CountFlavors found
    // present; 0 when there are fewer.
    uint32_t GetAvailableFlavor(int32_t n) const;
    // Puts the text as 'utxt' and then as 'TEXT'; false only when no handle
    // can be made for it.
    bool PutText(const VString& text);
    // The text of 'utxt', else of 'TEXT'; false (text left alone) when
    // neither is present.
    bool GetTextInto(VString& text);

private:
    struct Flavor {
        uint32_t type = 0;
        int16_t count = 0;
        bool present = false;
    };
    std::vector<Flavor> fFlavors;
};

extern VClipScrap* gClipScrap;
