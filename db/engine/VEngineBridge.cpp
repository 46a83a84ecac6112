/*
 * Answers the framework's service calls by forwarding them to the engine that gEngine names,
 * testing the pointer at each forwarded call because the engine comes and goes. Without an engine,
 * time texts, the date window and host calls fall back to the base class's answers, while
 * resources and pictures give null. Tips go straight to the tip routine without that test.
 */
#include "db/engine/VEngineBridge.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineConversions.h"
#include "db/engine/VEngineTips.h"

#include "framework/files/VMacResFile.h"

// Constructor and destructor are defined here because the header only forward-declares VEngine,
// which unique_ptr must see complete to delete.
VEngineBridge::VEngineBridge() = default;

VEngineBridge::~VEngineBridge()
{
    StopBridge();
    // Uninstalls only itself, so services installed in its place stay.
    if (&EngineServices() == this)
        SetEngineServices(nullptr);
}

// --- life ---

void VEngineBridge::StartBridge(VHostEntryPoint entryPoint)
{
    fEngine = std::make_unique<VEngine>(entryPoint);
    // Published after the assignment: replacing an earlier engine runs its destructor, which
    // clears gEngine if it still names that engine.
    gEngine = fEngine.get();
}

void VEngineBridge::StopBridge()
{
    // The engine's destructor clears gEngine while it still names it.
    fEngine.reset();
}

bool VEngineBridge::HasHost() const
{
    return gEngine != nullptr && gEngine->HostEntryPoint() != nullptr;
}

bool VEngineBridge::AppToolbarShown() const
{
    uint8_t shown = 0;
    int16_t height = 0;
    if (gEngine != nullptr)
        gEngine->GetAppToolbarState(&shown, &height);
    return shown != 0;
}

// --- resources and conversions ---

VMacResFile* VEngineBridge::ResourceFile() const
{
    return gEngine != nullptr ? gEngine->GetResourceFile() : nullptr;
}

VResourceSource* VEngineBridge::Resources() const
{
    return ResourceFile();
}

int32_t VEngineBridge::TextToTime(const VValueSingle& text) const
{
    return gEngine != nullptr ? gEngine->TextToTime(text) : VEngineServices::TextToTime(text);
}

void VEngineBridge::RealToText(double value, const VValueSingle& format, VValueSingle& out) const
{
    // Without an engine out keeps its contents, just as when the engine answers an error.
    if (gEngine != nullptr)
        gEngine->RealToText(value, format, out);
}

void VEngineBridge::GetDateWindow(int32_t* pivot, int32_t* baseCentury) const
{
    if (gEngine != nullptr)
        gEngine->GetDateWindow(pivot, baseCentury);
    else
        VEngineServices::GetDateWindow(pivot, baseCentury);
}

void* VEngineBridge::QueryValue(int32_t value) const
{
    return gEngine != nullptr ? gEngine->QueryValue(value) : nullptr;
}

// --- host calls ---

int32_t VEngineBridge::CallHost(int16_t selector, HostParamBlock& block) const
{
    return gEngine != nullptr ? gEngine->CallHost(selector, block) : VEngineServices::CallHost(selector, block);
}

int16_t VEngineBridge::ShowTip(const VString& text, const VFrame* frame, const VPoint* point) const
{
    return HostShowTip(text, frame, point);
}

// --- pictures ---

NativeMetafile* VEngineBridge::PictToEmf(Handle picture) const
{
    return gEngine != nullptr ? gEngine->ConvertPictToEmf(picture) : nullptr;
}

NativeWinMetafile* VEngineBridge::PictToWmf(Handle picture) const
{
    return gEngine != nullptr ? gEngine->ConvertPictToWmf(picture) : nullptr;
}

Handle VEngineBridge::EmfToPicture(void* metafile) const
{
    // The kind tells the engine how to read the untyped pointer; a picture handle passed here
    // would be misread as a metafile.
    return gEngine != nullptr ? gEngine->ConvertPictureData(kConvertDataEmf, metafile) : nullptr;
}
