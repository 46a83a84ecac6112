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
// (drawing, menus, text editing). Each entry may be left unset: the step
// then does nothing.
struct VFrameworkLayerHooks {
    // --- start-up, after the clipboard object ---
    // Look handlers, screen resolution, the blending routines.
    void (*initDrawingLayer)(void* context) = nullptr;
    // The empty value array of the menu layer's shared objects.
    void (*createMenuObjectArray)(void* context) = nullptr;
    void (*installMainWindowProc)(void* context) = nullptr;
    void (*initOleAndRichEdit)(void* context) = nullptr;
    // The picture layer's movie support; answers its version, 0 when none.
    int32_t (*initQuickTime)(void* context) = nullptr;
    void (*createSharedFrameTextEdit)(void* context) = nullptr;
    // --- shutdown, before the framework's own objects go ---
    void (*releaseQuickTime)(void* context) = nullptr;
    void (*freeTextEditorOffscreen)(void* context) = nullptr;
    void (*unloadRichEdit)(void* context) = nullptr;
    void (*restoreMainWindowProc)(void* context) = nullptr;
    void (*deleteMenuObjects)(void* context) = nullptr;
    // Looks, shared icon, palette entries, blending routines, registry list.
    void (*releaseLooks)(void* context) = nullptr;
    void (*deleteSharedFrameTextEdit)(void* context) = nullptr;
    void* context = nullptr;
};
void SetFrameworkLayerHooks(const VFrameworkLayerHooks& hooks);

// startupDialect: the "ForceDialect" of the keyboard-mapping file, -2 when
// it sets none. A second call while the framework runs does nothing.
void FrameworkStartup(VHostEntryPoint hostEntryPoint, int32_t startupDialect);
// Nothing when start-up never ran.
void FrameworkShutdown();
bool IsFrameworkStarted();
