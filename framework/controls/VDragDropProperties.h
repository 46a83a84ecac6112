// The drag-and-drop properties of a frame: which flavours (named data
// kinds) it offers when dragged from and accepts when something is dropped
// on it, its drag-kind flags, and four parameters that the frame's drop
// test reads as the margins of its test rectangle. Everything lives in one
// contiguous properties block in native byte order (layout below), which
// form objects keep and plug-ins read; the object owns its block.
//
// Block: version (2 bytes, 1), four 32-bit parameters, the drag-kind flags
// (32-bit), capacity and count of entries (16-bit each), then the entries
// of 70 bytes: offered flag, accepted flag, name length (16-bit), the name
// in UTF-16 (at most 32 units), two reserved bytes. Layer: framework/controls.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

class VDragDropDragger;
class VString;

constexpr int16_t kDragPropertiesVersion = 1;
constexpr int32_t kDragPropertiesHeaderSize = 26;
constexpr int32_t kDragPropertiesEntrySize = 70;
constexpr int32_t kDragFlavorNameMax = 32;
// A block that is shorter than its header or its count of entries, or that
// has another version.
constexpr int16_t kDragPropertiesErrBadBlock = -50;

class VDragDropProperties : public VObject {
public:
    // An empty block with room for one entry.
    VDragDropProperties();
    // A copy of the block of size bytes, sized to its count of entries; an
    // empty block when it is not a whole properties block.
    VDragDropProperties(const uint8_t* block, int32_t size);
    ~VDragDropProperties() override;

    VDragDropProperties(const VDragDropProperties&) = delete;
    VDragDropProperties& operator=(const VDragDropProperties&) = delete;

    // --- drag kinds and parameters ---
    void AddDragFlags(uint32_t mask);
    void ClearDragFlags();
    uint32_t GetDragFlags() const;
    bool HasDragFlags(uint32_t mask) const;
    void GetParameters(int32_t* p1, int32_t* p2, int32_t* p3, int32_t* p4) const;
    void SetParameters(int32_t p1, int32_t p2, int32_t p3, int32_t p4);

    // --- flavours (names compared as the framework compares texts) ---
    // The 1-based index of the entry with the name, 0 when none.
    int32_t FindFlavor(const VString& name) const;
    // ORs the flags into the named entry, or appends an entry (the name cut
    // to 32 units), growing the block when it is full. False only when the
    // block cannot grow; it is then unchanged.
    bool AddFlavor(uint8_t offered, uint8_t accepted, const VString& name);
    uint8_t GetFirstFlag(const VString& name) const;
    uint8_t GetSecondFlag(const VString& name) const;
    // The entries offered (when first) or accepted (when second).
    int32_t CountFlavors(bool first, bool second) const;
    // Every offered (accepted) flavour loses that flag; an entry left
    // without a flag goes.
    void RemoveFirstFlavors();
    void RemoveAcceptedFlavors();
    // Removes the entry (1-based); the capacity stays.
    void RemoveFlavorAt(int32_t index);

    // Takes a copy of the block of size bytes: 0, or
    // kDragPropertiesErrBadBlock with the properties unchanged.
    [[nodiscard]] int16_t Replace(const uint8_t* block, int32_t size);

    // Whether these, a target's properties, take what the drag offers: the
    // drag's properties are its own or else its dragged frame's; the drag
    // kinds must share a bit, and an accepted flavour of these must be
    // offered by the drag.
    bool AcceptsDrag(VDragDropDragger* drag) const;

    // The block as it stands, for form objects and plug-ins.
    const uint8_t* GetData() const;
    int32_t GetDataSize() const;

private:
    int32_t Count() const;
    int32_t Capacity() const;
    uint8_t* Entry(int32_t index) const;   // 1-based
    bool EntryNameIs(int32_t index, const VString& name) const;
    // Room for one more entry; false when memory is short.
    bool Grow();
    void RemoveFlag(int32_t flagOffset);

    uint8_t* fBlock = nullptr;
};

// Lets frames ask their properties for the drop test (ControlsLayer.h):
// the margins are the four parameters, and properties without a drag kind
// are switched off. The program calls it at start-up; calling it again
// changes nothing.
void RegisterDragDropHooks();
void UnregisterDragDropHooks();
