/*
 * Keeps one manager per dialect and one converter per script, makes each on first request and
 * hands out counted references to them. InitIntlManager creates the program's root, whose
 * constructor publishes itself in gIntlManagerRoot; the free functions at the end forward to that
 * root and answer null or false without one. The root holds its own reference to each object it
 * stores, so callers give back just the references they were handed. Changing the current dialect
 * also switches the layout of the installed keyboard.
 */
#include "framework/core/VIntlManagerRoot.h"

#include "framework/core/VIntlConverterData.h"
#include "framework/core/VIntlMgr.h"
#include "platform/toolbox/HookRegistry.h"

#include <memory>

VIntlManagerRoot* gIntlManagerRoot = nullptr;

namespace {

// The root InitIntlManager made; its constructor sets gIntlManagerRoot.
std::unique_ptr<VIntlManagerRoot> sProgramRoot;

// A counted reference to the manager of dialect 0, for code without a string.
VIntlMgr* gDefaultIntlMgr = nullptr;

NullIntlKeyboard gNullKeyboard;
// This pointer always refers to some keyboard, so it is called without a null test.
VIntlKeyboard* gKeyboard = &gNullKeyboard;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kKeyboardSlotListed = (RegisterDelegateSlot("VIntlKeyboard",
    [](const void*) { return gKeyboard != &gNullKeyboard; }, nullptr), true);

int32_t MapKey(int32_t dialect)
{
    // Negative dialects share entry 0, the default manager: -1 gives 0, while 5 stays 5.
    return dialect < 0 ? 0 : dialect;
}

} // namespace

void SetIntlKeyboard(VIntlKeyboard& keyboard)
{
    // Only the address is kept, so the keyboard must outlive its use here or be taken out with
    // ResetIntlKeyboard.
    gKeyboard = &keyboard;
}

void ResetIntlKeyboard()
{
    gKeyboard = &gNullKeyboard;
}

// --- life ---

VIntlManagerRoot::VIntlManagerRoot(int32_t startupDialect)
{
    // Set before the default manager is initialised, so code reached from Init already finds this
    // root.
    gIntlManagerRoot = this;
    // The toolbox layer's system script is single-byte.
    fSystemScriptMultiByte = 0;
    fDefault = new VIntlMgr();
    if (fDefault->Init(startupDialect) == kIntlErrTableMissing)
        (void)fDefault->Init(kDialectEnglishUS);   // set up all the same, tables or not
    // fDefault and entry 0 of the map each hold a reference, matched by two releases in the
    // destructor. The manager is filed under 0 whatever startupDialect was.
    fDefault->Retain();
    fManagers[0] = fDefault;
}

VIntlManagerRoot::~VIntlManagerRoot()
{
    for (VIntlConverterData*& converter : fConverters) {
        if (converter != nullptr)
            converter->Release();
        // The slot is cleared, so a later ReleaseConverter finds nothing to release.
        converter = nullptr;
    }
    if (fCurrent != nullptr)
        fCurrent->Release();
    fCurrent = nullptr;
    if (fDefault != nullptr)
        fDefault->Release();
    fDefault = nullptr;
    for (auto& entry : fManagers) {
        if (entry.second != nullptr)
            entry.second->Release();
    }
    fManagers.clear();
    // Another root may have taken over the global since; its pointer is left alone.
    if (gIntlManagerRoot == this)
        gIntlManagerRoot = nullptr;
}

// --- managers ---

VIntlMgr* VIntlManagerRoot::GetIntlMgr(int32_t dialect)
{
    VIntlMgr*& slot = fManagers[MapKey(dialect)];
    if (slot == nullptr) {
        VIntlMgr* manager = new VIntlMgr();
        // The fallback manager is still filed under the requested dialect, so its Dialect() can
        // differ from its key and later requests get it without another try.
        if (manager->Init(MapKey(dialect)) == kIntlErrTableMissing && fDefault != nullptr)
            (void)manager->Init(fDefault->Dialect());   // set up all the same, tables or not
        slot = manager;
    }
    // This reference is the caller's, on top of the one the map keeps.
    slot->Retain();
    return slot;
}

VIntlMgr* VIntlManagerRoot::FindIntlMgr(int32_t dialect)
{
    // Unlike GetIntlMgr, this makes no manager and adds no map entry.
    auto it = fManagers.find(MapKey(dialect));
    if (it == fManagers.end() || it->second == nullptr)
        return nullptr;
    it->second->Retain();
    return it->second;
}

VIntlMgr* VIntlManagerRoot::GetCurrentIntlMgr()
{
    if (fCurrent != nullptr)
        fCurrent->Retain();
    return fCurrent;
}

bool VIntlManagerRoot::SetCurrentDialect(int32_t dialect, int32_t ignored)
{
    VIntlMgr* manager = GetIntlMgr(dialect);
    if (manager == nullptr)
        return false;
    // The new manager is retained before the old one is released, so choosing the same dialect
    // again cannot drop its last reference.
    if (fCurrent != nullptr)
        fCurrent->Release();
    fCurrent = manager;
    // The answer is the keyboard's; the current manager has changed even when it is false. The
    // manager's own dialect is passed, which may be the fallback.
    return gKeyboard->SwitchLayout(manager->Dialect());
}

// --- converters ---

VIntlConverterData* VIntlManagerRoot::GetConverterData(int32_t scriptIndex)
{
    if (scriptIndex < 0 || scriptIndex >= kConverterSlots)
        return nullptr;
    // A converter whose tables could not be loaded stays in its slot too, so the load is not
    // repeated.
    if (fConverters[scriptIndex] == nullptr)
        fConverters[scriptIndex] = new VIntlConverterData(scriptIndex);
    fConverters[scriptIndex]->Retain();
    return fConverters[scriptIndex];
}

bool VIntlManagerRoot::GetConverterDescriptor(int32_t scriptIndex, VConverterDescriptor* out)
{
    // The reference added here is the caller's, given back by ReleaseConverter.
    VIntlConverterData* converter = GetConverterData(scriptIndex);
    if (converter == nullptr)
        return false;
    // The pointers written to out stay good while the caller holds its reference.
    converter->GetDescriptor(out);
    return true;
}

void VIntlManagerRoot::ReleaseConverter(int32_t scriptIndex)
{
    if (scriptIndex < 0 || scriptIndex >= kConverterSlots)
        return;
    // The slot keeps its converter, so the root's own reference is never
    // given away: a surplus release cannot free a converter still in use.
    VIntlConverterData* converter = fConverters[scriptIndex];
    // With one descriptor handed out the count is 2: the first release brings it to 1 and a second
    // does nothing.
    if (converter != nullptr && converter->RefCount() > 1)
        converter->Release();
}

// --- questions by dialect ---

bool VIntlManagerRoot::IsDoubleByteScript(int32_t dialect)
{
    VIntlMgr* manager = GetIntlMgr(dialect);
    // The answer is taken before the temporary reference goes back. Asking can create the
    // dialect's manager.
    const bool result = manager->IsDoubleByte();
    manager->Release();
    return result;
}

bool VIntlManagerRoot::GetComplexScriptFlag(int32_t dialect)
{
    VIntlMgr* manager = GetIntlMgr(dialect);
    const bool result = manager->IsComplexScript();
    manager->Release();
    return result;
}

bool VIntlManagerRoot::GetRightToLeftFlag(int32_t dialect)
{
    VIntlMgr* manager = GetIntlMgr(dialect);
    const bool result = manager->IsRightToLeft();
    manager->Release();
    return result;
}

// --- keyboard ---

void VIntlManagerRoot::StartKeyboard()
{
    // The settings are loaded before SetCurrentDialect asks the keyboard for its first layout.
    gKeyboard->LoadSettings();
    SetCurrentDialect(kDialectStartup, 0);
}

bool VIntlManagerRoot::NoOpEvent(const void* record)
{
    return false;
}

bool VIntlManagerRoot::NoOpEvent2(const void* record, const void* other)
{
    return false;
}

// --- the program's managers ---

void InitIntlManager(int32_t startupDialect)
{
    // A root made directly counts too, and startupDialect is then ignored.
    if (gIntlManagerRoot != nullptr)
        return;
    sProgramRoot = std::make_unique<VIntlManagerRoot>(startupDialect);
    gDefaultIntlMgr = gIntlManagerRoot->GetIntlMgr(kDialectStartup);
}

void ShutdownIntlManager()
{
    // The default manager's extra reference goes first, then the root drops its own.
    if (gDefaultIntlMgr != nullptr)
        gDefaultIntlMgr->Release();
    gDefaultIntlMgr = nullptr;
    sProgramRoot.reset();
    gIntlManagerRoot = nullptr;
}

VIntlMgr* GetIntlMgr(int32_t dialect)
{
    return gIntlManagerRoot != nullptr ? gIntlManagerRoot->GetIntlMgr(dialect) : nullptr;
}

VIntlMgr* GetDefaultIntlMgr()
{
    // No reference is added here, unlike GetIntlMgr, so the caller must not release the result.
    return gDefaultIntlMgr;
}

VIntlMgr* GetCurrentIntlMgrGlobal()
{
    return gIntlManagerRoot != nullptr ? gIntlManagerRoot->GetCurrentIntlMgr() : nullptr;
}

bool IntlMgrFlag8(int32_t dialect)
{
    return gIntlManagerRoot != nullptr && gIntlManagerRoot->GetComplexScriptFlag(dialect);
}

bool IntlMgrFlag9(int32_t dialect)
{
    return gIntlManagerRoot != nullptr && gIntlManagerRoot->GetRightToLeftFlag(dialect);
}

bool IsDoubleByteDialect(int32_t dialect)
{
    return gIntlManagerRoot != nullptr && gIntlManagerRoot->IsDoubleByteScript(dialect);
}

int32_t SystemScript()
{
    // The toolbox layer's system script is Roman.
    return 0;
}

int32_t KeyboardScript()
{
    return 0;
}
