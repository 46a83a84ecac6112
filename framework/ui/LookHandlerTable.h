// The look table: seven look handlers by look kind 1 to 7, each its own
// object, kept in the framework's look table (framework/util/LookTable.h,
// slots 1 to 7), through which the painter and the framework's colour and
// font functions reach them: LookTable::Create registers the look-object
// hooks that turn those questions into GetColor and GetFont of the handler.
// Created once by the painting layer's start-up, released at shutdown.
#pragma once

#include <cstdint>

class VLookHandler;
class VObject;
class VPainter;
class VString;

class LookTable {
public:
    static constexpr int32_t kFirstKind = 1;
    static constexpr int32_t kLastKind = 7;

    // Fills every empty entry (1 Mac, 2 and 3 Windows, 4 and 5 Platinum,
    // 6 XP on operating-system codes 7 and 8 and Windows before them, 7
    // Mac) and registers the look-object hooks. Entries already present
    // are kept, so a second call changes nothing.
    static void Create();
    // The entry of a kind; kinds outside 1 to 7 give entry 6. Null while
    // the entry is empty or holds no look handler.
    static VLookHandler* Entry(int32_t kind);
    // The handler kind 6 gets on an operating-system version code.
    static bool UsesXPLook(int32_t osVersionCode);
};

// The LookTable entry of the look kind (kinds outside 1 to 7: entry 6).
VLookHandler* GetLookHandler(int32_t kind);
// The entry of the look kind that the host reports for the application.
VLookHandler* GetCurrentLookHandler();
// Deletes the look handlers with the painter start-up's other globals
// (ReleaseLooks: the system palette, the bound blending library, the
// registry list) and removes the look-object hooks.
void ReleaseLookHandlers();

// Lets the painting layer's start-up (InitPaintingLayer) build the table;
// Unregister takes that back.
void RegisterLookTableWithPaintingLayer();
void UnregisterLookTableWithPaintingLayer();

// The look object as a handler (null for anything else): what the
// painter's look element drawing calls.
VLookHandler* LookHandlerOf(VObject* look);
// Draws the element with the look object's handler; false when the object
// is no handler.
bool DrawLookElementWith(VObject* look, VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra);
