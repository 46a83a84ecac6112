// The single owner of the international managers: one VIntlMgr per dialect,
// created on first use, the shared converters (one per script index), the
// start-up (default) and current managers. InitIntlManager creates it and
// ShutdownIntlManager deletes it; managers and converters handed out carry
// a reference that the caller releases.
#pragma once

#include "framework/core/VObject.h"

#include <map>

class VIntlMgr;
class VIntlConverterData;
class VString;
struct VConverterDescriptor;

// What the root asks of the keyboard layer: switching the layout for a
// dialect and loading the keyboard settings. Without a keyboard layer,
// switching answers true and loading does nothing.
class VIntlKeyboard {
public:
    virtual ~VIntlKeyboard() = default;
    virtual bool SwitchLayout(int32_t dialect) = 0;
    virtual void LoadSettings() = 0;
};
class NullIntlKeyboard final : public VIntlKeyboard {
public:
    bool SwitchLayout(int32_t) override { return true; }
    void LoadSettings() override {}
};
// The keyboard must outlive its use; Reset returns to the null one.
void SetIntlKeyboard(VIntlKeyboard& keyboard);
void ResetIntlKeyboard();

class VIntlManagerRoot : public VObject {
public:
    explicit VIntlManagerRoot(int32_t startupDialect);
    ~VIntlManagerRoot() override;

    VIntlManagerRoot(const VIntlManagerRoot&) = delete;
    VIntlManagerRoot& operator=(const VIntlManagerRoot&) = delete;

    // The dialect's manager (created when needed) with an added reference.
    VIntlMgr* GetIntlMgr(int32_t dialect);
    // The dialect's manager with an added reference when one exists, else null.
    VIntlMgr* FindIntlMgr(int32_t dialect);
    // The current manager with an added reference, or null.
    VIntlMgr* GetCurrentIntlMgr();
    // False when no manager could be had; else the keyboard switch's answer.
    bool SetCurrentDialect(int32_t dialect, int32_t ignored);
    // The default manager, without an added reference.
    VIntlMgr* DefaultIntlMgr() const { return fDefault; }

    // The script's converter (created when needed) with an added reference;
    // null outside 0..16.
    VIntlConverterData* GetConverterData(int32_t scriptIndex);
    // Adds a reference to the script's converter for code outside and fills
    // its descriptor; false outside 0..16.
    bool GetConverterDescriptor(int32_t scriptIndex, VConverterDescriptor* out);
    // Drops one reference of the converter without emptying its slot.
    void ReleaseConverter(int32_t scriptIndex);

    bool IsDoubleByteScript(int32_t dialect);
    bool GetComplexScriptFlag(int32_t dialect);
    bool GetRightToLeftFlag(int32_t dialect);
    bool IsSystemScriptMultiByte() const { return fSystemScriptMultiByte != 0; }

    // Code or English name of the default dialect's language; true when the
    // string is not empty.
    bool LanguageCodeOfDialect(VString& out);
    bool LanguageNameOfDialect(VString& out);

    // Loads the keyboard settings and makes dialect 0 current.
    void StartKeyboard();
    bool NoOpEvent(const void* record);
    bool NoOpEvent2(const void* record, const void* other);

private:
    static constexpr int32_t kConverterSlots = 17;

    std::map<int32_t, VIntlMgr*> fManagers;
    VIntlMgr* fDefault = nullptr;
    VIntlMgr* fCurrent = nullptr;
    uint8_t fSystemScriptMultiByte = 0;
    VIntlConverterData* fConverters[kConverterSlots] = {};
};

// The one root; null outside InitIntlManager and ShutdownIntlManager.
extern VIntlManagerRoot* gIntlManagerRoot;
