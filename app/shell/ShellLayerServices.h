// The start of the program's own layers that the framework's start-up does
// not start by itself, and their stop: the font service, the painting layer
// with its look table, picture drawing and the colour icons' bitmaps, the
// picture module, the keyboard-mapping file and the keyboard manager, the
// memory-shortage handler, the pseudo resource manager, the resource bitmap cache and the processes'
// bitmap-caching flag. The layers
// above the shell (the language runtime and what stands on it) cannot be
// named from here; they register their start and stop in UpperLayerHooks.
// One thread.
#pragma once

#include <cstdint>

// Before FrameworkStartup: what the framework's start-up reads or runs (the
// font service, the drawing layer and the picture module as the
// framework's layer steps, the keyboard-mapping file). The start-up dialect
// the keyboard-mapping file forces (-2: none).
int32_t StartLayersBeforeFramework();
// After FrameworkStartup, and StopLayerServices before FrameworkShutdown.
void StartLayerServices();
void StopLayerServices();
// After FrameworkShutdown.
void StopLayersAfterFramework();

// The routines of the layers above the shell, run last at start-up and
// first at shutdown.
struct UpperLayerHooks {
    void (*start)(void* context) = nullptr;
    void (*stop)(void* context) = nullptr;
    void* context = nullptr;
};
void SetUpperLayerHooks(const UpperLayerHooks& hooks);
// Whether the processes' bitmap-caching flag lets the current process share
// resource bitmaps (the main fiber always does).
bool CurrentProcessCachesBitmaps();
