// The framework's clipboard object: the kinds of data the program exchanges
// through the clipboard (four-character codes; 'TEXT' and 'PICT' are
// registered at construction) and the clipboard's current contents, one
// block of data per kind. The display layer connects it to the desktop's
// clipboard later; until then the contents live in this object, so copy
// and paste work within the program. One exists from the framework start-up
// to its shutdown (gClipScrap).
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"

#include <map>
#include <vector>

constexpr uint32_t kClipKindText = FourCC("TEXT");
constexpr uint32_t kClipKindPicture = FourCC("PICT");

// Results of PutData.
constexpr int16_t kClipErrUnknownKind = -102;   // the kind was never registered
constexpr int16_t kClipErrBadData = -50;        // null data with a size, or a negative size

class VClipScrap : public VObject {
public:
    VClipScrap();
    ~VClipScrap() override;

    VClipScrap(const VClipScrap&) = delete;
    VClipScrap& operator=(const VClipScrap&) = delete;

    // Registering a kind twice does nothing.
    void RegisterKind(uint32_t kind);
    bool IsKindRegistered(uint32_t kind) const;
    int32_t CountKinds() const { return int32_t(fKinds.size()); }

    // Empties the clipboard.
    void Clear();
    // Adds (or replaces) the data of one kind; the other kinds stay, as the
    // several forms of one copied thing. kTbMemFullErr when memory is short.
    [[nodiscard]] int16_t PutData(uint32_t kind, const void* data, int32_t size);
    bool HasData(uint32_t kind) const;
    // A new handle with a copy of the kind's data; empty when the clipboard
    // holds none of the kind.
    OwnedHandle GetData(uint32_t kind) const;
    // Changes with every Clear and PutData.
    uint32_t GetChangeCount() const { return fChangeCount; }

private:
    std::vector<uint32_t> fKinds;
    std::map<uint32_t, std::vector<uint8_t>> fContents;
    uint32_t fChangeCount = 0;
};

extern VClipScrap* gClipScrap;
