// The look table (eight owned slots of platform look objects, 1 to 7 addressed
// by look number), the system palette cache, the web palette, the window-
// procedure setter and 8-bit colour widening. The shutdown releases all of it
// with ReleaseLooks. Higher layers answer through delegates they hand in;
// the null ones answer the defaults given below.
#pragma once

#include "framework/core/Forward.h"

#include <cstdint>

struct RGBColor;
struct TbPalette;
struct TbPaletteEntry;
template <typename T>
class VListOf;

constexpr int32_t kLookSlotCount = 8;
// The look number that stands in for any number outside 1 to 7, and the
// current look while the host has not said otherwise: the system look,
// which on this system draws in the classic Windows style (visual styles
// are absent).
constexpr int32_t kLookNumberSystem = 6;

// --- delegates ---

// The host's answer for the current platform look (1 to 7), a delegate the
// look wiring hands in. The null one answers kLookNumberSystem.
class PlatformLookSource {
public:
    virtual ~PlatformLookSource() = default;
    virtual int32_t PlatformLookNumber() = 0;
};
class NullPlatformLookSource final : public PlatformLookSource {
public:
    int32_t PlatformLookNumber() override { return kLookNumberSystem; }
};
// The source must outlive its use; Reset returns to the null one.
void SetPlatformLookSource(PlatformLookSource& source);
void ResetPlatformLookSource();
// The current platform look number.
int32_t GetPlatformLookNumber();

// The operations of look objects that the framework core asks, a delegate
// the window layer's look table hands in: the 24-bit colour (0xRRGGBB) of a
// standard colour index, and the font of a user-interface element (false
// when the look has none). The null one answers the framework's fixed
// colour table and no font.
class LookObjectAnswers {
public:
    virtual ~LookObjectAnswers() = default;
    virtual int32_t StandardColor(VObject* look, int16_t index) = 0;
    virtual bool Font(VObject* look, VObject* owner, int16_t element, VString* name, int16_t* size,
        int16_t* style, int16_t* face) = 0;
};
class NullLookObjectAnswers final : public LookObjectAnswers {
public:
    int32_t StandardColor(VObject* look, int16_t index) override;
    bool Font(VObject*, VObject*, int16_t, VString*, int16_t*, int16_t*, int16_t*) override { return false; }
};
// The answers must outlive their use; Reset returns to the null ones.
void SetLookObjectAnswers(LookObjectAnswers& answers);
void ResetLookObjectAnswers();
LookObjectAnswers& CurrentLookObjectAnswers();

// --- the look table ---

// Slot n for n from 1 to 7; slot kLookNumberSystem for any other n. Null
// when the slot is empty.
VObject* GetLookByNumber(int32_t n);
// The look of the current platform look number.
VObject* GetCurrentLook();
// Puts a look object into slot 0 to 7, deleting the one it held; the table
// owns it. False for a slot outside 0 to 7 (the caller keeps the object).
bool SetLookObject(int32_t slot, VObject* look);

// The shared icon object, owned; a new one deletes the previous.
void SetSharedIconObject(VObject* icon);
VObject* SharedIconObject();

// A run-time library the drawing code bound two routines from; ReleaseLooks
// hands the module to release and forgets the routines.
struct VLookLibrary {
    void* module;
    void (*release)(void* module);
    void* routines[2];
};
void SetLookLibrary(const VLookLibrary& library);
const VLookLibrary& LookLibrary();

// The registry list, owned: emptied (RemoveAll with keep false, so an owning
// list disposes its elements) and deleted by ReleaseLooks. A new list
// replaces the previous one, which is released the same way.
void SetRegistryList(VListOf<VObject*>* list);
VListOf<VObject*>* RegistryList();

// Deletes the eight look objects and the shared icon object, frees the
// system palette entries (the cache may then be filled again), releases the
// library and forgets its routines, empties and deletes the registry list.
void ReleaseLooks();

// --- palettes and colours ---

// Fills the system palette cache once, while its count is 0: the count
// becomes the device's colour count (-1 for a true-colour device, which
// ends there); otherwise the entries of the toolbox layer's palette are
// copied into a block when it has 1 to 256 of them, and the count becomes
// their number. A device with colours but no usable layer palette keeps its
// colour count and no entries.
void CacheSystemPalette(const void* deviceContext);
// 0 until cached, -1 for a device without a palette.
int16_t SystemPaletteCount();
// The cached entries (SystemPaletteCount of them), or null.
const TbPaletteEntry* SystemPaletteEntries();

// A new palette: the default palette's entries followed by the 216 colours
// of the cube (red, green and blue each 0, 51, 102, 153, 204, 255; red
// slowest, blue fastest; flags 0). Null when memory is short. The caller
// deletes it (TbDeletePalette).
TbPalette* CreateWebPalette();

// Sets the window's procedure (window-long index -4) and answers the
// previous one. The toolbox composites its windows inside the one frame
// and gives them no native window, so there is no window-long value to set:
// it answers null and sets nothing.
void* SetWindowProc(void* window, void* procedure);

// Each 8-bit component times 257 into out's 16-bit components.
void RGB8ToRGB16(uint8_t red, uint8_t green, uint8_t blue, RGBColor* out);
