#include "framework/startup/FrameworkStartup.h"

#include "framework/core/BlockHeap.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VCursor.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VTip.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/RuntimeServices.h"
#include "framework/files/SharedSegment.h"
#include "framework/files/VMacResFile.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbResources.h"

#include <iterator>
#include <memory>
#include <new>

namespace {

NullFrameworkLayers sNullLayers;
VFrameworkLayers* sLayers = &sNullLayers;
// Each step of the layers is listed with the program's delegate slots.
using LayerSlot = VFrameworkLayers::Slot;
constexpr LayerSlot kLayerSlots[] = {LayerSlot::kInitDrawingLayer, LayerSlot::kCreateMenuObjectArray,
    LayerSlot::kInstallMainWindowProc, LayerSlot::kInitOleAndRichEdit, LayerSlot::kInitQuickTime,
    LayerSlot::kCreateSharedFrameTextEdit, LayerSlot::kReleaseQuickTime, LayerSlot::kFreeTextEditorOffscreen,
    LayerSlot::kUnloadRichEdit, LayerSlot::kRestoreMainWindowProc, LayerSlot::kDeleteMenuObjects,
    LayerSlot::kReleaseLooks, LayerSlot::kDeleteSharedFrameTextEdit};
constexpr const char* kLayerSlotNames[] = {"VFrameworkLayers.initDrawingLayer",
    "VFrameworkLayers.createMenuObjectArray", "VFrameworkLayers.installMainWindowProc",
    "VFrameworkLayers.initOleAndRichEdit", "VFrameworkLayers.initQuickTime",
    "VFrameworkLayers.createSharedFrameTextEdit", "VFrameworkLayers.releaseQuickTime",
    "VFrameworkLayers.freeTextEditorOffscreen", "VFrameworkLayers.unloadRichEdit",
    "VFrameworkLayers.restoreMainWindowProc", "VFrameworkLayers.deleteMenuObjects",
    "VFrameworkLayers.releaseLooks", "VFrameworkLayers.deleteSharedFrameTextEdit"};
const bool kLayerSlotsListed = RegisterDelegateSlots(kLayerSlotNames, kLayerSlots,
    [](const void* slot) { return sLayers->Fills(*static_cast<const LayerSlot*>(slot)); });
bool sStarted = false;
// What the start-up made itself and the shutdown therefore undoes. The
// globals are the services' public names; these are their owners, each
// reset by the shutdown in its fixed place while its global still names it.
std::unique_ptr<VBlockHeap> sBlockHeap;
std::unique_ptr<VMemoryMgr> sMemoryMgr;
std::unique_ptr<VSystem> sSystem;
std::unique_ptr<VCursor> sCursor;
std::unique_ptr<VTip> sTip;
std::unique_ptr<VClipScrap> sClipScrap;
int16_t sProgramResFile = -1;

// Makes a service, keeps it in its owner and publishes it in its global.
template <typename T, typename... Args>
void Create(std::unique_ptr<T>& owner, T*& global, Args&&... args)
{
    owner = std::make_unique<T>(std::forward<Args>(args)...);
    global = owner.get();
}

// Releases a service the start-up made; its global names it until its
// destructor has run.
template <typename T>
void Release(std::unique_ptr<T>& owner, T*& global)
{
    owner.reset();
    global = nullptr;
}

// One step of the start-up or the shutdown: a failure (memory refused)
// leaves the step undone and the sequence goes on.
template <typename Step>
void RunStep(Step step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
    }
}

// --- the hooks the foundation's lower units read ---

void BooleanTextHook(bool value, VString& out, void*)
{
    if (gSystem != nullptr)
        gSystem->GetBooleanText(out, value);
    else
        out.FromAnsiCString(value ? "True" : "False");
}

int32_t TextToTimeHook(const VValueSingle& text, void*)
{
    return EngineServices().TextToTime(text);
}

void RealToTextHook(double value, const VValueSingle& format, VValueSingle& out, void*)
{
    EngineServices().RealToText(value, format, out);
}

void DateWindowHook(int32_t* pivot, int32_t* baseCentury, void*)
{
    EngineServices().GetDateWindow(pivot, baseCentury);
}

uint32_t ExtensionForTypeHook(uint32_t type, void*)
{
    return gSystem != nullptr ? gSystem->GetExtensionForType(type) : 0;
}

uint32_t TypeForExtensionHook(uint32_t extension, void*)
{
    return gSystem != nullptr ? gSystem->GetTypeForExtension(extension) : 0;
}

uint32_t AliasForTypeHook(uint32_t type, void*)
{
    return gSystem != nullptr ? gSystem->GetAliasForType(type) : 0;
}

bool TypeFlagHook(uint32_t type, void*)
{
    return gSystem != nullptr && gSystem->GetTypeFlag(type);
}

uint32_t ExtensionCodeOfNameHook(const VString& name, void*)
{
    return VSystem::ExtensionCodeOfName(name);
}

class SystemFileTypes final : public FileTypeAnswers {
public:
    uint32_t ExtensionForType(uint32_t type) override { return ExtensionForTypeHook(type, nullptr); }
    uint32_t TypeForExtension(uint32_t extension) override { return TypeForExtensionHook(extension, nullptr); }
    uint32_t AliasForType(uint32_t type) override { return AliasForTypeHook(type, nullptr); }
    bool TypeFlag(uint32_t type) override { return TypeFlagHook(type, nullptr); }
    uint32_t ExtensionCodeOfName(const VString& name) override { return ExtensionCodeOfNameHook(name, nullptr); }
};
SystemFileTypes sSystemFileTypes;

// The system object's answers for the file layer, its locale and boolean
// texts for the text forms, and the engine's conversions when an engine
// answers them.
void RegisterServiceHooks()
{
    // The memory manager reads named shared memory segments through it.
    InstallSharedSegmentLoader();
    if (gSystem != nullptr) {
        SetFileTypeAnswers(sSystemFileTypes);

        VSystemTextLocale locale;
        gSystem->GetTextLocale(&locale);
        SetSystemTextLocale(&locale);
    }
    VTextFormHooks textForms{};
    if (gSystem != nullptr)
        textForms.booleanText = BooleanTextHook;
    if (EngineServices().HasHost()) {
        textForms.textToTime = TextToTimeHook;
        textForms.realToText = RealToTextHook;
        textForms.dateWindow = DateWindowHook;
    }
    SetTextFormHooks(textForms);
}

void UnregisterServiceHooks()
{
    SetTextFormHooks(VTextFormHooks{});
    SetSystemTextLocale(nullptr);
    ResetFileTypeAnswers();
}

} // namespace

void SetFrameworkLayers(VFrameworkLayers& layers)
{
    sLayers = &layers;
}

void ResetFrameworkLayers()
{
    sLayers = &sNullLayers;
}

bool IsFrameworkStarted()
{
    return sStarted;
}

void FrameworkStartup(VHostEntryPoint hostEntryPoint, int32_t startupDialect)
{
    if (sStarted)
        return;
    sStarted = true;
    static class : public FrameworkShutdownHandler {
        void ShutDown() override { FrameworkShutdown(); }
    } sShutdownHandler;
    SetFrameworkShutdownHandler(sShutdownHandler);

    // 1. The block heap, with its first chunk.
    RunStep([] {
        Create(sBlockHeap, gBlockHeap);
        gBlockHeap->Init();
    });
    // 2. The memory manager (the one already made is kept, not replaced).
    RunStep([] {
        if (gMemoryMgr == nullptr) {
            sMemoryMgr = std::make_unique<VMemoryMgr_Mac>();
            gMemoryMgr = sMemoryMgr.get();
        }
    });
    // 3. The host entry point; the program's resource file, whose tables
    // the international managers read, opened with the framework's
    // converter attached.
    gHostEntryPoint = hostEntryPoint;
    sProgramResFile = OpenProgramResourceFile();
    // 4. The international managers.
    RunStep([startupDialect] { InitIntlManager(startupDialect); });
    // 5. The engine bridge, which takes the framework's current resource
    // file; it lies above the framework, which starts it through the
    // engine services the program installed.
    RunStep([hostEntryPoint] { EngineServices().StartBridge(hostEntryPoint); });
    // 6. The system object.
    RunStep([] { Create(sSystem, gSystem); });
    // 7. The file-type table.
    RunStep([] {
        if (gSystem != nullptr)
            gSystem->LoadFileTypes(FrameworkResourceFile());
    });
    // 8. The keyboard settings; dialect 0 becomes current.
    RunStep([] {
        if (gIntlManagerRoot != nullptr)
            gIntlManagerRoot->StartKeyboard();
    });
    // 9. The font lists.
    RunStep([] {
        if (gSystem != nullptr)
            gSystem->FillFontLists();
    });
    // 10. Cursor, tip and clipboard.
    RunStep([] { Create(sCursor, gCursor); });
    RunStep([] { Create(sTip, gTip); });
    RunStep([] { Create(sClipScrap, gClipScrap); });
    RunStep(RegisterServiceHooks);
    // 11 to 16. The layers above: drawing, menus, text editing, movies.
    RunStep([] { sLayers->InitDrawingLayer(); });
    RunStep([] { sLayers->CreateMenuObjectArray(); });
    RunStep([] { sLayers->InstallMainWindowProc(); });
    RunStep([] { sLayers->InitOleAndRichEdit(); });
    RunStep([] { gQuickTimeVersion = sLayers->InitQuickTime(); });
    RunStep([] { sLayers->CreateSharedFrameTextEdit(); });

    gFrameworkStartedMarker = kFrameworkStartedMarker;
}

void FrameworkShutdown()
{
    if (!sStarted)
        return;
    gFrameworkStartedMarker = 0;

    // 1 to 7. The layers above.
    RunStep([] { sLayers->ReleaseQuickTime(); });
    gQuickTimeVersion = 0;
    RunStep([] { sLayers->FreeTextEditorOffscreen(); });
    RunStep([] { sLayers->UnloadRichEdit(); });
    RunStep([] { sLayers->RestoreMainWindowProc(); });
    RunStep([] { sLayers->DeleteMenuObjects(); });
    RunStep([] { sLayers->ReleaseLooks(); });
    RunStep([] { sLayers->DeleteSharedFrameTextEdit(); });

    // 8. Clipboard, tip, cursor, the engine bridge, the system object.
    UnregisterServiceHooks();
    Release(sClipScrap, gClipScrap);
    Release(sTip, gTip);
    Release(sCursor, gCursor);
    RunStep([] { EngineServices().StopBridge(); });
    Release(sSystem, gSystem);

    // 9. The international managers; then the program's resource file
    // that the start-up opened.
    ShutdownIntlManager();
    if (sProgramResFile != -1)
        TbCloseResFile(sProgramResFile);
    sProgramResFile = -1;
    gHostEntryPoint = nullptr;

    // 10. The memory manager.
    if (sMemoryMgr != nullptr)
        Release(sMemoryMgr, gMemoryMgr);

    // 11. The block heap, last.
    if (gBlockHeap != nullptr) {
        gBlockHeap->ReleaseAll();
        Release(sBlockHeap, gBlockHeap);
    }
    sStarted = false;
}
