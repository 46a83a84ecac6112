// What the framework asks of the engine bridge, which lies above it (in the
// database client layer): the bridge's life over the framework's start-up
// and shutdown, the framework's current resource file, the text-form
// conversions the engine answers, the host's tip, picture conversions and
// plain host calls for the window layer. The framework reaches it from
// routines that have no object at hand, so one implementation is installed
// for the whole program by its composition root; until then (and in tests
// of the framework alone) the null implementation below answers, as an
// engine without an entry point would. Installed objects are not owned: the
// installer keeps its object alive until it installs another or null.
#pragma once

#include "framework/core/HostParamBlock.h"

class VFrame;
class VMacResFile;
class VResourceSource;
class VPoint;
class VString;
class VValueSingle;
struct NativeMetafile;
struct NativeWinMetafile;

class VEngineServices {
public:
    VEngineServices() = default;
    virtual ~VEngineServices() = default;
    VEngineServices(const VEngineServices&) = delete;
    VEngineServices& operator=(const VEngineServices&) = delete;

    // --- life, run by the framework's start-up and shutdown ---
    // Makes the bridge over the entry point (null: none yet); no bridge by
    // default.
    virtual void StartBridge(VHostEntryPoint entryPoint) {}
    // Releases the bridge StartBridge made.
    virtual void StopBridge() {}
    // A bridge exists and has an entry point to call; false by default.
    virtual bool HasHost() const { return false; }

    // --- resources ---
    // The framework's current resource file; null by default.
    virtual VMacResFile* ResourceFile() const { return nullptr; }
    // The same file as the core reads it, through its resource interface.
    virtual VResourceSource* Resources() const { return nullptr; }

    // --- conversions of the text forms ---
    // Seconds of a time text; 0 by default.
    virtual int32_t TextToTime(const VValueSingle& text) const { return 0; }
    // The value laid into the format, assigned to out; out is left alone
    // by default.
    virtual void RealToText(double value, const VValueSingle& format, VValueSingle& out) const {}
    // The century window; both 0 (none set) by default.
    virtual void GetDateWindow(int32_t* pivot, int32_t* baseCentury) const;
    // The engine's answer to a query of the system object; null by default.
    virtual void* QueryValue(int32_t value) const { return nullptr; }

    // --- host calls ---
    // One call of the host entry point; by default the block's error
    // becomes kHostErrUnknownSelector and 0 is answered.
    virtual int32_t CallHost(int16_t selector, HostParamBlock& block) const;
    // The text as the frame's tip, the point (may be null) in frame
    // coordinates; the host's error, kHostErrUnknownSelector by default.
    virtual int16_t ShowTip(const VString& text, const VFrame* frame, const VPoint* point) const
    {
        return kHostErrUnknownSelector;
    }
    // Whether the application shows a toolbar of its own (the host's
    // answer); false by default.
    virtual bool AppToolbarShown() const { return false; }

    // --- pictures (the caller owns every result; null by default) ---
    // A QuickDraw picture handle converted to an enhanced metafile or a
    // Windows metafile.
    virtual NativeMetafile* PictToEmf(Handle picture) const { return nullptr; }
    virtual NativeWinMetafile* PictToWmf(Handle picture) const { return nullptr; }
    // A new QuickDraw picture handle played from an enhanced metafile.
    virtual Handle EmfToPicture(void* metafile) const { return nullptr; }
};

// The installed services, or the null implementation.
VEngineServices& EngineServices();
// Installs the services (not owned); null restores the null implementation.
void SetEngineServices(VEngineServices* services);

// The framework's current resource file: EngineServices().ResourceFile().
VMacResFile* FrameworkResourceFile();
// The same file through the core's resource interface: EngineServices().Resources().
VResourceSource* FrameworkResources();
