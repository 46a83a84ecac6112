// The plug-in layer's side of the plug-in areas of forms: the area
// properties block (FillAreaProperties), the initialisation of a form's area
// (InitPluginAreaObject: the extended initialisation 602 and 607 for a
// plug-in that declares it, then event 16), and the host entry point's
// operations on the areas of the current form: their drag-and-drop
// properties (524, 525), those of any other object under a point (536) and
// the area's own-focus byte (597). The form runtime stands below this layer:
// the composition root finds the areas for it through FormAreaAccess.
// Layer: plugins. One thread.
#pragma once

#include "plugins/ExternalWindows.h"

#include "framework/core/HostParamBlock.h"

#include <cstdint>
#include <vector>

class VPlugInNotifierList;

// What the properties block says of an area's description.
struct AreaDescriptionFacts {
    int16_t font = 0;
    uint8_t alignment = 0;
    int16_t size = 0;
    uint8_t style = 0;
    int32_t foreColor = 0;
    int32_t backColor = 0;
    const std::vector<uint8_t>* savedData = nullptr;
    bool draggable = false;
    bool dragFlag1024 = false;
    int16_t lookId = 0;
    // The window the area draws in (its number stands for the port).
    uint32_t windowNumber = 0;
};

// The block: version 1542, the description's facts, the saved data's
// address and size, the caller's bytes 24 to 29 left 0, the look (0: the
// looks are not objects a plug-in may hold here), the drag bytes, the port
// fields (the window's number for a window port; native window and device
// context 0, which a plug-in cannot use here).
void FillAreaProperties(const AreaDescriptionFacts& facts, uint8_t block[kAreaPropertiesSize]);

// Initialises the area of a form: for a plug-in that declares the extended
// initialisation (interface level 0x600 and above), 602 with the properties
// block and, when answered 2304, 607; then, unless answered 1536, event 16
// with message, modifiers, when and where.h given, where.v the variable
// kind. The block travels at a 32-bit address (the area event record's
// message), with the saved data behind it.
void InitPluginAreaObject(PluginAreaTarget* area, const AreaDescriptionFacts& facts, uint8_t variableKind,
    int32_t message, int16_t modifiers, int32_t when, int16_t whereH);

// Initialises an area of a list form's rows for the row whose record is
// loaded: event 16 whose message is the properties block at its 32-bit
// address (byte 25 clear; 0 when no block can be placed there), modifiers
// 0, when as given, where (0, 1).
void InitPluginRowArea(PluginAreaTarget* area, const AreaDescriptionFacts& facts, int32_t when);

// The largest drag-and-drop properties object a plug-in may hand over.
constexpr int32_t kAreaDragPropertiesMax = 4096;
// Whether the bytes are a drag-and-drop properties block the host takes:
// a whole block of version 1 (VDragDropProperties), at most the limit.
bool AcceptAreaDragProperties(const uint8_t* bytes, int32_t size);

// The areas of the current form, as the composition root finds them (the
// running dialog's form, else the process's input form, page by page, by
// the area reference, its private data).
class FormAreaAccess {
public:
    virtual ~FormAreaAccess() = default;
    // False when the form has no area of that reference.
    virtual bool GetDragProperties(int32_t areaReference, std::vector<uint8_t>* out) = 0;
    virtual bool SetDragProperties(int32_t areaReference, const std::vector<uint8_t>& bytes) = 0;
    virtual bool SetOwnFocus(int32_t areaReference, bool on) = 0;
    // The area's change watches: *list the area's list (null: none); false
    // when the form has no area of that reference. SetWatches gives the
    // area the list (taken over; null: none), the one before deleted.
    virtual bool FindWatches(int32_t, VPlugInNotifierList** list)
    {
        *list = nullptr;
        return false;
    }
    virtual void SetWatches(int32_t, VPlugInNotifierList* list);
    // The drag-and-drop properties of the object other than a plug-in area
    // whose rectangle holds the point (window coordinates); false when no
    // object holds it.
    virtual bool ObjectDragPropertiesAt(Point point, std::vector<uint8_t>* out) = 0;
    // A drag out of the area being called, from the press (its mouse-down
    // event's point, from the area's top left) with the
    // drag data word: false when no form area is being called or the button
    // was released before the mouse moved; *received the drag record the
    // drop left with its receiver (empty: nothing was dropped).
    virtual bool StartAreaDrag(Point, int32_t, std::vector<uint8_t>* received)
    {
        received->clear();
        return false;
    }
};
void SetFormAreaAccess(FormAreaAccess* access);
FormAreaAccess* CurrentFormAreaAccess();

void HostSetAreaDragPropertiesCall(HostParamBlock& block);
void HostGetAreaDragPropertiesCall(HostParamBlock& block);
void HostObjectDragPropertiesCall(HostParamBlock& block);
void HostSetAreaOwnFocusCall(HostParamBlock& block);
// 180: a drag out of the area: the mouse-down event record (16 bytes) at
// pointer, the drag data word param2. pointer comes back as a new handle
// holding the drag record the drop left with its receiver (null when
// nothing was dropped).
void HostStartAreaDragCall(HostParamBlock& block);
