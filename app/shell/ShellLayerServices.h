// The start of the program's own layers that the framework's start-up does
// not start by itself, and their stop: the font service, the painting layer
// with its look table, picture drawing and the colour icons' bitmaps, the
// picture module, the keyboard-mapping file and the keyboard manager, the
// memory-shortage handler, the pseudo resource manager, the resource bitmap cache and the processes'
// bitmap-caching flag. The layers
// above the shell (the language runtime and what stands on it) cannot be
// named from here; they hand in their start and stop as the UpperLayers.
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

// The layers above the shell, started last at start-up and stopped first
// at shutdown. The null ones have nothing to start or stop.
class UpperLayers {
public:
    virtual ~UpperLayers() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
class NullUpperLayers final : public UpperLayers {
public:
    void Start() override {}
    void Stop() override {}
};
// The layers must outlive their use; Reset returns to the null ones.
void SetUpperLayers(UpperLayers& layers);
void ResetUpperLayers();
// Whether the processes' bitmap-caching flag lets the current process share
// resource bitmaps (the main fiber always does).
bool CurrentProcessCachesBitmaps();
