#include "app/shell/ShellLayerServices.h"

#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/VSystem.h"
#include "framework/files/PseudoResManager.h"
#include "framework/graphics/NativeFontService.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/PictureBridge.h"
#include "framework/graphics/PictureDrawing.h"
#include "framework/graphics/VCachedBitmap.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/intl/KeyboardMappingHooks.h"
#include "framework/intl/VKeyboardManager.h"
#include "framework/startup/FrameworkStartup.h"
#include "framework/ui/LookHandlerTable.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "process/LanguageProcess.h"
#include "xml/XmlKeyboardMappingHost.h"

namespace {

NullUpperLayers sNullUpper;
UpperLayers* sUpper = &sNullUpper;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kUpperSlotListed = (RegisterDelegateSlot("UpperLayers",
    [](const void*) { return sUpper != &sNullUpper; }, nullptr), true);

// The cached bitmaps follow the current language process's setting.
class ProcessBitmapCaching final : public BitmapCachingPolicy {
public:
    bool ProcessCachesBitmaps() override { return CurrentProcessCachesBitmaps(); }
};
ProcessBitmapCaching sBitmapCaching;

// --- the framework's steps for the layers above it ---

// The drawing layer, the movies and the text editors' offscreen; the menu
// layer's shared objects, the main window procedure and rich edit are the
// native framework's (none on this platform).
class ShellFrameworkLayers final : public VFrameworkLayers {
public:
    bool Fills(Slot slot) const override
    {
        return slot == Slot::kInitDrawingLayer || slot == Slot::kInitQuickTime || slot == Slot::kReleaseQuickTime
            || slot == Slot::kFreeTextEditorOffscreen || slot == Slot::kReleaseLooks;
    }
    void InitDrawingLayer() override
    {
        RegisterLookTableWithPaintingLayer();
        InitPaintingLayer();   // the look table, the resolution, picture drawing
        InstallPainterIconHooks();
    }
    int32_t InitQuickTime() override
    {
        PictureModuleStartup();
        return int32_t(GetQuickTimeVersion());
    }
    void ReleaseQuickTime() override { PictureModuleShutdown(); }
    // The offscreen bitmap the text editors over toolbox records share.
    void FreeTextEditorOffscreen() override { FreeTextEditOffscreen(); }
    void ReleaseLooks() override
    {
        ReleaseLookHandlers();
        ResetIconBitmaps();
        UnregisterPictureDrawing();
        UnregisterLookTableWithPaintingLayer();
    }
};
ShellFrameworkLayers sFrameworkLayers;

} // namespace

void SetUpperLayers(UpperLayers& layers)
{
    sUpper = &layers;
}

void ResetUpperLayers()
{
    sUpper = &sNullUpper;
}

bool CurrentProcessCachesBitmaps()
{
    const taskuser* context = CurrentLanguageContext();
    return context == nullptr || (context->bitmapCaching && !context->bitmapCachingSuspended);
}

int32_t StartLayersBeforeFramework()
{
    // The system object fills its font lists while the framework starts.
    InstallNativeFontService();
    // The styled text-edit records measure their characters in their fonts.
    InstallTextEditMeasuring();
    SetFrameworkLayers(sFrameworkLayers);
    // The keyboard-mapping file, and the dialect it forces on the framework.
    RegisterXmlKeyboardMapping();
    return ReadForceDialect();
}

void StartLayerServices()
{
    TbSetShortageHooks({&MemoryShortageHandler});
    // The pseudo resource files and the server resource cache.
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    InstallKeyboardManager();
    SetBitmapCachingPolicy(sBitmapCaching);
    CreateResBitmapCache();
    sUpper->Start();
}

void StopLayerServices()
{
    sUpper->Stop();
    DeleteResBitmapCache();
    ResetBitmapCachingPolicy();
    RemoveKeyboardManager();
    DisposePseudoResManager();
    TbSetShortageHooks({});
}

void StopLayersAfterFramework()
{
    UnregisterXmlKeyboardMapping();
    ResetFrameworkLayers();
    ResetFontService();
    RemoveTextEditMeasuring();
}
