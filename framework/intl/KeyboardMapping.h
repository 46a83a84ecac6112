// The keyboard-mapping preferences: one mapping entry per dialect
// (VKeyboardInfo, and VKeyboardInfo_old as the host's older settings object
// hands it), the settings the keyboard manager keeps (VKeyboardSettingsV2)
// and the host's older settings object (VKeyboardSettings), plus the text
// forms their fields take in "KeyboardMapping.xml". Settings own their
// entries and delete them with themselves.
#pragma once

#include "framework/core/VArrayListOf.h"
#include "framework/core/VText.h"

// The mapping modes of an entry.
constexpr int16_t kKeyboardMappingNone = 0;
constexpr int16_t kKeyboardMappingByName = 1;
constexpr int16_t kKeyboardMappingById = 2;

// Defaults of a new entry and of new settings.
constexpr int32_t kKeyboardDefaultDialect = -2;
constexpr int32_t kKeyboardSettingsVersion = 2;
constexpr int32_t kKeyboardSwitchingEnabled = 1;
constexpr int32_t kKeyboardSyncUnset = -1;

// The file, its namespace and its keys.
constexpr const char* kKeyboardMappingFileName = "KeyboardMapping.xml";
constexpr const char* kKeyboardMappingNamespace = "http://namespace/reserved/2004/keyboardmapping";
constexpr const char* kKeyboardMappingRootPath = "/KeyboardMapping";
constexpr const char* kKeyboardMappingVersionPath = "/KeyboardMapping/Version";
constexpr const char* kKeyboardMappingSwitchingPath = "/KeyboardMapping/Enable_Keyboard_Switching";
constexpr const char* kKeyboardMappingSyncPath = "/KeyboardMapping/KeyBoardSync";
constexpr const char* kKeyboardMappingListPath = "/KeyboardMapping/Mapping";
constexpr const char* kKeyboardMappingEntryName = "Keyboard";
constexpr const char* kKeyboardMappingForceDialect = "ForceDialect";

// One mapping entry: which keyboard goes with which dialect.
class VKeyboardInfo : public VObject {
public:
    VKeyboardInfo();
    VKeyboardInfo(const VKeyboardInfo& other);
    VKeyboardInfo& operator=(const VKeyboardInfo& other);

    const VText& KeyboardName() const { return fKeyboardName; }
    void SetKeyboardName(const VString& name) { fKeyboardName.FromString(name); }
    int32_t KeyboardId() const { return fKeyboardId; }
    void SetKeyboardId(int32_t id) { fKeyboardId = id; }
    int32_t DialectCode() const { return fDialectCode; }
    void SetDialectCode(int32_t dialect) { fDialectCode = dialect; }
    const VText& DialectName() const { return fDialectName; }
    void SetDialectName(const VString& name) { fDialectName.FromString(name); }
    int16_t MappingMode() const { return fMappingMode; }
    void SetMappingMode(int16_t mode) { fMappingMode = mode; }

private:
    VText fKeyboardName;
    int32_t fKeyboardId = 0;
    int32_t fDialectCode = kKeyboardDefaultDialect;
    VText fDialectName;
    int16_t fMappingMode = kKeyboardMappingNone;
};

// The same entry as the host's older settings object holds it.
class VKeyboardInfo_old : public VKeyboardInfo {
public:
    VKeyboardInfo_old() = default;
    VKeyboardInfo_old(const VKeyboardInfo_old& other) = default;
    explicit VKeyboardInfo_old(const VKeyboardInfo& other);
};

// The host's older settings object (version, switching flag, entries).
class VKeyboardSettings : public VObject {
public:
    VKeyboardSettings() = default;
    ~VKeyboardSettings() override;
    VKeyboardSettings(const VKeyboardSettings&) = delete;
    VKeyboardSettings& operator=(const VKeyboardSettings&) = delete;

    int32_t Version() const { return fVersion; }
    void SetVersion(int32_t version) { fVersion = version; }
    int32_t SwitchingEnabled() const { return fSwitchingEnabled; }
    void SetSwitchingEnabled(int32_t enabled) { fSwitchingEnabled = enabled; }
    // The list owns its entries.
    VArrayListPtrOf<VKeyboardInfo_old*>& Entries() { return fEntries; }
    const VArrayListPtrOf<VKeyboardInfo_old*>& Entries() const { return fEntries; }

private:
    int32_t fVersion = kKeyboardSettingsVersion;
    int32_t fSwitchingEnabled = kKeyboardSwitchingEnabled;
    VArrayListPtrOf<VKeyboardInfo_old*> fEntries;
};

// The settings the keyboard manager keeps and has written back.
class VKeyboardSettingsV2 : public VObject {
public:
    VKeyboardSettingsV2() = default;
    ~VKeyboardSettingsV2() override;
    VKeyboardSettingsV2(const VKeyboardSettingsV2&) = delete;
    VKeyboardSettingsV2& operator=(const VKeyboardSettingsV2&) = delete;

    // Version and switching flag, and a copy of every entry appended.
    void LoadFromSettings(const VKeyboardSettings& settings);
    // From a mapping handle (KeyboardMappingHandle.h): a version below 1
    // (or a handle that is not a whole mapping record) leaves everything as
    // it was; otherwise version, switching flag and sync are taken and every
    // entry the handle holds is appended.
    void LoadFromHandle(Handle mapping);

    int32_t Version() const { return fVersion; }
    void SetVersion(int32_t version) { fVersion = version; }
    int32_t SwitchingEnabled() const { return fSwitchingEnabled; }
    void SetSwitchingEnabled(int32_t enabled) { fSwitchingEnabled = enabled; }
    int32_t KeyboardSync() const { return fKeyboardSync; }
    void SetKeyboardSync(int32_t sync) { fKeyboardSync = sync; }
    // The list owns its entries.
    VArrayListPtrOf<VKeyboardInfo*>& Entries() { return fEntries; }
    const VArrayListPtrOf<VKeyboardInfo*>& Entries() const { return fEntries; }

private:
    int32_t fVersion = kKeyboardSettingsVersion;
    int32_t fSwitchingEnabled = kKeyboardSwitchingEnabled;
    int32_t fKeyboardSync = kKeyboardSyncUnset;
    VArrayListPtrOf<VKeyboardInfo*> fEntries;
};

// --- text forms in the file ---
// "None", "By Name" or "By ID"; false (and out untouched) for another value.
bool KeyboardMappingModeText(int16_t mode, VString& out);
// 1 for "By Name", 2 for "By ID" (either without regard to case), else 0.
int16_t KeyboardMappingModeOfText(const VString& text);
// The decimal integer at the start of the first 15 characters (an optional
// sign, then digits; 0 when there is none).
int32_t KeyboardMappingNumberOfText(const VString& text);
// The comment the file's root begins with: one line per dialect of the
// dialect table, in table order: name, " = ", language id, CR LF.
void KeyboardMappingComment(VString& out);
