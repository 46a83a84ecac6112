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

UpperLayerHooks sUpperHooks;
const HookTableRegistration kUpperLayerHooksRegistration("UpperLayerHooks",
    [] { return AnyHookSet(sUpperHooks.start, sUpperHooks.stop); });

// The cached bitmaps follow the current language process's setting.
class ProcessBitmapCaching final : public BitmapCachingPolicy {
public:
    bool ProcessCachesBitmaps() override { return CurrentProcessCachesBitmaps(); }
};
ProcessBitmapCaching sBitmapCaching;

// --- the framework's steps for the layers above it ---

void InitDrawingLayer(void*)
{
    RegisterLookTableWithPaintingLayer();
    InitPaintingLayer();   // the look table, the resolution, picture drawing
    InstallPainterIconHooks();
}

int32_t InitPictureModule(void*)
{
    PictureModuleStartup();
    return int32_t(GetQuickTimeVersion());
}

void ReleasePictureModule(void*)
{
    PictureModuleShutdown();
}

// The offscreen bitmap the text editors over toolbox records share.
void FreeTextEditorBitmap(void*)
{
    FreeTextEditOffscreen();
}

void ReleaseDrawingLayer(void*)
{
    ReleaseLookHandlers();
    ResetIconBitmaps();
    UnregisterPictureDrawing();
    UnregisterLookTableWithPaintingLayer();
}

} // namespace

void SetUpperLayerHooks(const UpperLayerHooks& hooks)
{
    sUpperHooks = hooks;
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
    VFrameworkLayerHooks layers;
    layers.initDrawingLayer = &InitDrawingLayer;
    layers.initQuickTime = &InitPictureModule;
    layers.releaseQuickTime = &ReleasePictureModule;
    layers.freeTextEditorOffscreen = &FreeTextEditorBitmap;
    layers.releaseLooks = &ReleaseDrawingLayer;
    SetFrameworkLayerHooks(layers);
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
    if (sUpperHooks.start != nullptr)
        sUpperHooks.start(sUpperHooks.context);
}

void StopLayerServices()
{
    if (sUpperHooks.stop != nullptr)
        sUpperHooks.stop(sUpperHooks.context);
    DeleteResBitmapCache();
    ResetBitmapCachingPolicy();
    RemoveKeyboardManager();
    DisposePseudoResManager();
    TbSetShortageHooks({});
}

void StopLayersAfterFramework()
{
    UnregisterXmlKeyboardMapping();
    SetFrameworkLayerHooks({});
    SetFontServiceHooks({});
    RemoveTextEditMeasuring();
}
