// The entry and exit of the framework layer. The application's main routine
// calls FrameworkStartup once, after the toolbox layer is ready and before
// it makes any framework object, and FrameworkShutdown once at the very
// end. Start-up creates the framework's global services in a fixed order
// (block heap, memory manager, the program's resource file and the
// international managers, engine bridge, system object, file types,
// keyboard, fonts, cursor, tip and clipboard) and then lets the drawing,
// menu and text-editing layers set up through the hooks they registered
// beforehand; shutdown releases everything in its own fixed order, which is
// not simply the reverse. A creation that fails leaves its global null and
// start-up goes on; shutdown tests every global before deleting it.
#pragma once

#include "framework/core/HostParamBlock.h"

// What the start-up and the shutdown ask of the layers above the framework
// (drawing, menus, text editing). A step the layers leave to the null
// implementation does nothing.
class VFrameworkLayers {
public:
    // Each step, as the start-up check lists it.
    enum class Slot {
        kInitDrawingLayer,
        kCreateMenuObjectArray,
        kInstallMainWindowProc,
        kInitOleAndRichEdit,
        kInitQuickTime,
        kCreateSharedFrameTextEdit,
        kReleaseQuickTime,
        kFreeTextEditorOffscreen,
        kUnloadRichEdit,
        kRestoreMainWindowProc,
        kDeleteMenuObjects,
        kReleaseLooks,
        kDeleteSharedFrameTextEdit,
    };
    virtual ~VFrameworkLayers() = default;
    // Whether the layers take the slot's step themselves.
    virtual bool Fills(Slot slot) const = 0;

    // --- start-up, after the clipboard object ---
    // Look handlers, screen resolution, the blending routines.
    virtual void InitDrawingLayer() {}
    // The empty value array of the menu layer's shared objects.
    virtual void CreateMenuObjectArray() {}
    virtual void InstallMainWindowProc() {}
    virtual void InitOleAndRichEdit() {}
    // The picture layer's movie support; answers its version, 0 when none.
    virtual int32_t InitQuickTime() { return 0; }
    virtual void CreateSharedFrameTextEdit() {}
    // --- shutdown, before the framework's own objects go ---
    virtual void ReleaseQuickTime() {}
    virtual void FreeTextEditorOffscreen() {}
    virtual void UnloadRichEdit() {}
    virtual void RestoreMainWindowProc() {}
    virtual void DeleteMenuObjects() {}
    // Looks, shared icon, palette entries, blending routines, registry list.
    virtual void ReleaseLooks() {}
    virtual void DeleteSharedFrameTextEdit() {}
};
class NullFrameworkLayers final : public VFrameworkLayers {
public:
    bool Fills(Slot) const override { return false; }
};
// The layers must outlive their use; Reset returns to the null ones.
void SetFrameworkLayers(VFrameworkLayers& layers);
void ResetFrameworkLayers();

// startupDialect: the "ForceDialect" of the keyboard-mapping file, -2 when
// it sets none. A second call while the framework runs does nothing.
void FrameworkStartup(VHostEntryPoint hostEntryPoint, int32_t startupDialect);
// Nothing when start-up never ran.
void FrameworkShutdown();
bool IsFrameworkStarted();
