// The Database Properties as the dialog layer's form: its pages, switched by
// the page buttons on its left, the settings shown and read back as texts of
// its variables, the switches that enable the objects they govern, and the
// program's key capture, questions and alerts around it.
#include "app/shell/DatabasePropertiesDialog.h"
#include "app/shell/PropertiesAtPage.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/KeyCombinationDialog.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/StructureLooks.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"
#include "framework/core/TextCompare.h"
#include "framework/ui/VWindow.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"
#include "structure/FormObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kTabCharacter = 9;

// The page buttons, in page order.
constexpr const char* kPageButtons[kPropertiesPageCount] = {"pgGeneral", "pgIface", "pgNetwork", "pgSched", "pgStart",
    "pgMemory", "pgKeys", "pgAccess", "pgOptions", "pgWeb", "pgSoap", "pgMethods", "pgForms", "pgCompiler",
    "pgWebMore", "pgDesign", "pgBackup"};
// The form editor's seven display switches.
constexpr const char* kFormDisplayNames[kFormEditorDisplaySwitches] = {"fe_affichage_1", "fe_affichage_2",
    "fe_affichage_3", "fe_affichage_4", "fe_affichage_5", "fe_affichage_6", "fe_affichage_7"};
// The web server's context time-out that means none, in ticks.
constexpr int32_t kNoWebTimeout = 2147483646;
constexpr int32_t kTicksPerMinute = 3600;
// The Options page's switches, in the order of the header's switches.
constexpr const char* kHeaderSwitchNames[kHeaderSwitchCount] = {"bprinttitle", "bremember", "bintegre", "bautotrans",
    "bKQOPEN", "cbCanChangePassword", "cbUseGroupsForRadioButtons", "cbReloadFormWhilePrinting", "pictinfiles",
    "i_thermo", "pasdetrig", "cbCompatibleDialog", "oldstartproc", "hd_frame", "hd_pat", "w_back", "pictinback"};
// The keys page's rows: the key's name, its Set button and the stem of its
// modifier switches (numbered 1 to 3: Ctrl, Shift, Alt).
struct KeyRow {
    KeySetting which;
    const char* name;
    const char* button;
    const char* modifiers;
};
constexpr KeyRow kKeyRows[kKeySettingCount] = {{KeySetting::kAccept, "keyaccept", "Btnaccept", "accmod"},
    {KeySetting::kCancel, "keycancel", "Btncancel", "cmod"}, {KeySetting::kAddRow, "keyaddsub", "Btnaddsub", "addsubmod"}};
// The switches shown: the modifiers a key setting keeps (the control bit,
// which the Ctrl key here sets with the command bit, is never kept).
constexpr int32_t kKeyModifierSwitches = 3;
// The scheduler's three settings' lists.
constexpr const char* kSchedulerLists[3] = {"vscheduler_m", "vscheduler_s", "vscheduler_w"};
// The memory page: the automatic cache's check box, and the objects each
// of its modes shows: the labels whose names begin with the mode's stem
// and the entries they label. The cache the sizes shown give is shown in
// the new cache, under one of its two labels.
constexpr const char* kAutomaticCacheBox = "bCalCacheAuto";
struct CacheGroup {
    const char* labels;
    std::vector<const char*> entries;
};
const CacheGroup kAutomaticCacheGroup = {"cacheAuto@", {"cachemem", "mincachemem", "memSystemMini", "pourcentCache"}};
const CacheGroup kManualCacheGroup = {"manualCache@", {"wantedCache"}};
constexpr const char* kNewCache = "NouveauCache";
constexpr const char* kPhysicalMemory = "memoirePhysique";
constexpr const char* kCurrentCacheLabel = "cacheactuel";
constexpr const char* kRestartCacheLabel = "cacheRedemarage";
constexpr int64_t kMegabyte = 1 << 20;
// The Start-up page: the users' list and its order, a temporary folder of
// one's own and its Browse button.
constexpr const char* kListUsersBox = "blistuser";
constexpr const char* kSortedUsersBox = "sortedusers";
constexpr const char* kOwnTemporaryBox = "u_tempuser";
constexpr const char* kTemporaryBrowse = "tempbrowse";

void Report(const std::string& line)
{
    ReportLine(line);
}

int32_t NumberOf(const std::string& text, int32_t fallback)
{
    int64_t value = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            continue;   // other characters are skipped
        if (++digits > 9)
            return fallback;
        value = value * 10 + (c - '0');
    }
    return digits > 0 ? int32_t(value) : fallback;
}

std::string Hex(uint16_t word)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word);
    return text;
}

// A whole number typed (an optional minus and digits) within the bounds;
// anything else keeps the value.
int32_t BoundedOf(const std::string& text, int32_t low, int32_t high, int32_t fallback)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative)
        ++at;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] != ' '; ++at) {
        if (text[at] < '0' || text[at] > '9' || ++digits > 9)
            return fallback;
        value = value * 10 + (text[at] - '0');
    }
    if (digits == 0)
        return fallback;
    value = negative ? -value : value;
    return value >= low && value <= high ? int32_t(value) : fallback;
}

// The styles' names for the settings line, "/" between them.
std::string StyleNames(const std::vector<PropertyStyle>& styles)
{
    std::string names;
    for (const PropertyStyle& style : styles)
        names += (names.empty() ? "" : "/") + style.name;
    return names;
}

std::string Switch(bool on)
{
    return on ? "1" : "0";
}

// A switch typed as 1 or 0; anything else keeps the value.
void ReadSwitch(DialogRecord* record, const std::string& name, bool* value)
{
    const int32_t typed = NumberOf(GetDialogText(record, name), -1);
    if (typed == 0 || typed == 1)
        *value = typed == 1;
}

// A combination as the page and the key capture name it: "Ctrl+Shift+A".
std::string CombinationText(uint16_t keyWord, uint16_t modifiers)
{
    constexpr const char* kModifierNames[kKeyModifierSwitches] = {"Ctrl", "Shift", "Alt"};
    std::string text;
    for (int32_t i = 0; i < kKeyModifierSwitches; ++i)
        if ((modifiers & kKeyModifierBoxBits[i]) != 0)
            text += std::string(kModifierNames[i]) + "+";
    return text + FormatKeyName(keyWord);
}

// The keys page shown from the settings: each key's name and its switches.
void ShowKeySetting(DialogRecord* record, const KeyRow& row, KeySettings* keys)
{
    SetDialogText(record, row.name, FormatKeyName(*KeyWordOf(keys, row.which)));
    for (int32_t i = 0; i < kKeyModifierSwitches; ++i)
        SetDialogText(record, row.modifiers + std::to_string(i + 1),
            (*KeyModifiersOf(keys, row.which) & kKeyModifierBoxBits[i]) != 0 ? "1" : "0");
}

void ShowKeySettings(DialogRecord* record, KeySettings* keys)
{
    for (const KeyRow& row : kKeyRows)
        ShowKeySetting(record, row, keys);
}

// The switches as typed over the settings' modifiers (a switch that is not
// 1 or 0 keeps its bit).
void ReadKeySwitches(DialogRecord* record, KeySettings* keys)
{
    for (const KeyRow& row : kKeyRows) {
        uint16_t* modifiers = KeyModifiersOf(keys, row.which);
        for (int32_t i = 0; i < kKeyModifierSwitches; ++i) {
            const std::string typed = GetDialogText(record, row.modifiers + std::to_string(i + 1));
            if (typed == "1")
                *modifiers = uint16_t(*modifiers | kKeyModifierBoxBits[i]);
            else if (typed == "0")
                *modifiers = uint16_t(*modifiers & ~kKeyModifierBoxBits[i]);
        }
    }
}

std::string KeysText(KeySettings keys)
{
    std::string text;
    for (const KeyRow& row : kKeyRows)
        text += (text.empty() ? "" : " ")
            + CombinationText(*KeyWordOf(&keys, row.which), *KeyModifiersOf(&keys, row.which));
    return text;
}

// The method editor page: the pop-up of the syntax kinds, the switches of
// the faces of the kind shown (plain, then bold to shadow) and its colour.
constexpr const char* kSyntaxKinds = "vME_OKinds";
constexpr const char* kSyntaxColour = "vME_Color";
constexpr int32_t kFaceCount = 5;
constexpr const char* kFaceSwitches[kFaceCount + 1] = {"cbME_Face404", "cbME_Face405", "cbME_Face406", "cbME_Face407",
    "cbME_Face408", "cbME_Face409"};

void ShowSyntaxKindStyle(DialogRecord* record, const MethodEditorSettings& settings, int32_t kind)
{
    const uint16_t style = settings.styles[kind - 1];
    SetDialogText(record, kFaceSwitches[0], Switch(style == 0));
    for (int32_t face = 0; face < kFaceCount; ++face)
        SetDialogText(record, kFaceSwitches[face + 1], Switch((style & (1 << face)) != 0));
    SetDialogText(record, kSyntaxColour, std::to_string(settings.colours[kind - 1] + 1));
}

// What is typed for the kind shown, over its settings: Plain turned on
// makes the style plain, else the faces are those switched on (a switch
// that is not 1 or 0 keeps its face); a colour that is not a number keeps
// the colour (one outside 1 to 256 is kept as typed: the store refuses it).
void TakeSyntaxKindStyle(DialogRecord* record, MethodEditorSettings* settings, int32_t kind)
{
    uint16_t& style = settings->styles[kind - 1];
    bool plain = style == 0;
    ReadSwitch(record, kFaceSwitches[0], &plain);
    if (plain && style != 0) {
        style = 0;
    } else {
        for (int32_t face = 0; face < kFaceCount; ++face) {
            bool on = (style & (1 << face)) != 0;
            ReadSwitch(record, kFaceSwitches[face + 1], &on);
            style = on ? uint16_t(style | (1 << face)) : uint16_t(style & ~(1 << face));
        }
    }
    uint16_t& colour = settings->colours[kind - 1];
    colour = uint16_t(BoundedOf(GetDialogText(record, kSyntaxColour), 0, UINT16_MAX + 1, colour + 1) - 1);
}

// The web server's address list: every address (item 1), then the
// machine's own; a stored address the machine does not have follows them,
// so that it is shown as it is and kept.
constexpr const char* kAddressList = "ipaddrlist";
constexpr const char* kEveryAddress = "Every address";

uint32_t AddressOf(const uint8_t bytes[4])
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

std::vector<uint32_t> AddressChoices(const uint8_t stored[4])
{
    std::vector<uint32_t> addresses = FillIPAddressList();
    const uint32_t address = AddressOf(stored);
    if (address != 0 && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.push_back(address);
    return addresses;
}

void ShowAddressList(DialogRecord* record, const std::vector<uint32_t>& addresses, const uint8_t stored[4])
{
    std::vector<std::string> texts = {kEveryAddress};
    for (const uint32_t address : addresses) {
        const uint8_t bytes[4] = {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
        texts.push_back(ListenAddressText(bytes));
    }
    FillDialogArray(record, kAddressList, texts);
    SetDialogArraySelection(record, kAddressList, int16_t(IPAddressListPosition(addresses, AddressOf(stored))));
}

// The memory page's values as typed over the stored ones: sizes are taken
// as typed (the store refuses what does not fit), anything else keeps the
// stored value.
void ReadTypedMemory(DialogRecord* record, MemorySettings* typed)
{
    typed->automatic = GetDialogNumber(record, kAutomaticCacheBox) != 0;
    typed->fixedMB = BoundedOf(GetDialogText(record, "wantedCache"), INT32_MIN + 1, INT32_MAX, typed->fixedMB);
    typed->cacheMB = BoundedOf(GetDialogText(record, "cachemem"), INT32_MIN + 1, INT32_MAX, typed->cacheMB);
    typed->minimumMB = BoundedOf(GetDialogText(record, "mincachemem"), INT32_MIN + 1, INT32_MAX, typed->minimumMB);
    typed->systemMinimumMB =
        BoundedOf(GetDialogText(record, "memSystemMini"), INT32_MIN + 1, INT32_MAX, typed->systemMinimumMB);
    typed->percent = BoundedOf(GetDialogText(record, "pourcentCache"), INT32_MIN + 1, INT32_MAX, typed->percent);
    ReadSwitch(record, "bShowFlush", &typed->showFlush);
    ReadSwitch(record, "bLockMemory", &typed->lockMemory);
}

// The name of the variable an active object shows; empty for any other.
std::string VariableName(const FormObject* object)
{
    if (object == nullptr || object->kind != FormObjectKind::kActive)
        return std::string();
    unsigned char name[32];
    FormObjectName(object, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool IsEntry(const FormObject* object)
{
    return object != nullptr && object->kind == FormObjectKind::kActive && object->objectType == 0
        && object->block.size() > size_t(kActiveEntryByte) && object->block[kActiveEntryByte] != 0;
}

// The form: one page per group of settings; the typing and Tab stay on the
// page shown.
class PropertiesForm final : public ADialKQ, private DialogEventHandler {
public:
    PropertiesForm(int16_t page, std::vector<PropertyStyle>* styles, bool stylesReadOnly, KeySettings* keys,
        MethodEditorSettings* methodEditor, const MemorySettings& memory)
        : ADialKQ("Database Properties"), fPage(page), fStyles(styles), fStylesReadOnly(stylesReadOnly), fKeys(keys),
          fMethodEditor(methodEditor), fMemory(memory)
    {
    }
    int16_t Page() const { return fPage; }
    void SetBackupSettings(BackupSettings* settings, const BackupPageFiles& files)
    {
        fBackup = settings;
        fBackupHost = DefaultBackupPageActionHost();
        const size_t slash = files.structurePath.find_last_of('/');
        if (slash != std::string::npos) {
            fBackupHost.databaseFolder = files.structurePath.substr(0, slash + 1);
            fBackupHost.structureName = files.structurePath.substr(slash + 1);
        }
        fBackupHost.logFilePath = files.logFilePath;
    }
    int32_t SyntaxKind() const { return fSyntaxKind; }

    // The styles as the page shows them.
    static std::string StylesText(const std::vector<PropertyStyle>& styles, bool readOnly)
    {
        std::string text;
        for (const PropertyStyle& style : styles)
            text += (text.empty() ? "" : ", ") + style.name;
        if (text.empty())
            text = "none";
        return readOnly ? text + " (read-only)" : text;
    }

protected:
    void AfterOpen() override
    {
        DialogRecord* record = Record();
        record->handler = this;
        ShowLabels(record);
        ShowCacheMode(record, fMemory.automatic);
        EnableBySwitches(record);
        if (fBackup != nullptr)
            Report("properties: backup pages " + BackupPrefsPageInit(record, fBackup));
        (void)SetDialogObjectVisible(record, kCurrentCacheLabel, false);   // hidden whether or not it showed
        (void)SetDialogObjectVisible(record, "WebCookies", false);   // the form has it
        Enable(record, "WebCookies", false);
        ShowPage(fPage);
    }
    int32_t OnItemHit(const unsigned char* name, bool, bool*) override
    {
        SettingsDialogObjectHandler(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        return 1;
    }

private:
    // What an object that ended a pass does: a page button shows its page,
    // the styles' buttons edit them, a key's Set button captures it, the
    // syntax kinds' pop-up shows the kind chosen.
    void SettingsDialogObjectHandler(const std::string& hit)
    {
        for (int16_t page = 1; page <= kPropertiesPageCount; ++page)
            if (hit == kPageButtons[page - 1])
                ShowPage(page);
        if (hit == kBackupMoreButton)
            ShowPage(kBackupMorePage);
        if (hit == kBackupScheduleButton)
            ShowPage(kBackupSchedulePage);
        if (fBackup != nullptr) {
            bool accept = false;   // the accepting button's check is made once the dialog ends
            VBackupPref(Record(), fBackup, fBackupHost).DoPageAction(hit, &accept);
        }
        if (hit == "baddstyles" || hit == "bdelstyles")
            EditStyles(hit == "baddstyles");
        for (const KeyRow& row : kKeyRows)
            if (hit == row.button)
                ChangeKey(row);
        HandleMethodEditorPage(hit);
        if (hit == "bBrowseHTMLDocFolder")
            BrowseDocumentationFolder();
        if (hit == "tempbrowse")
            BrowseTemporaryFolder();
    }

    // The temporary folder chosen in the folder dialog, for a folder of the
    // user's own; a path the setting cannot hold is not taken, and a
    // cancelled dialog changes nothing.
    void BrowseTemporaryFolder()
    {
        DialogRecord* record = Record();
        if (record == nullptr)
            return;
        if (GetDialogNumber(record, kOwnTemporaryBox) == 0)
            return;   // Browse is disabled while the folder is automatic
        const std::string chosen = RunSelectFolderDialog("Temporary folder");
        if (chosen.empty()) {
            Report("temporary folder not chosen");
            return;
        }
        // The setting keeps the path with its closing "/".
        if (chosen.size() + (chosen.back() == '/' ? 0 : 1) > size_t(kTemporaryPathMax)) {
            Report("temporary folder not taken: its path is longer than " + std::to_string(kTemporaryPathMax)
                + " bytes");
            return;
        }
        SetDialogText(record, "temploc", chosen);
        RedrawDialog(record);
        Report("temporary folder: " + chosen);
    }

    // The documentation folder chosen in the folder dialog (nothing changes
    // when it is cancelled).
    void BrowseDocumentationFolder()
    {
        DialogRecord* record = Record();
        if (record == nullptr)
            return;
        const std::string chosen = RunSelectFolderDialog("Documentation folder");
        if (chosen.empty()) {
            Report("documentation folder not chosen");
            return;
        }
        const std::string stored = DocumentationFolderOfChoice(chosen, ProgramFolderPath());
        SetDialogText(record, "vHTMLDocFolder", stored);
        RedrawDialog(record);
        Report("documentation folder: " + stored);
    }

    // The enterable objects of the page shown, in the form's order.
    std::vector<FormObject*> PageEntries()
    {
        std::vector<FormObject*> entries;
        DialogRecord* record = Record();
        if (record == nullptr || record->context == nullptr || !record->context->HasForm())
            return entries;
        for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
            VFormObject* object = record->context->ObjectOf(it.Current());
            if (object != nullptr && object->GetPage() == fPage && !object->IsHidden() && IsEntry(it.Current())
                && fDisabled.count(VariableName(it.Current())) == 0)
                entries.push_back(it.Current());
        }
        return entries;
    }

    void ShowPage(int16_t page)
    {
        DialogRecord* record = Record();
        const bool known = page >= 1
            && (page <= kPropertiesPageCount || page == kBackupMorePage || page == kBackupSchedulePage);
        if (record == nullptr || record->context == nullptr || !known)
            return;
        fPage = page;
        (void)record->context->SetPage(page); // the page was checked above
        const std::vector<FormObject*> entries = PageEntries();
        record->entry = entries.empty() ? nullptr : entries.front();
        record->list = nullptr;
        RedrawDialog(record);
        Report("properties page " + std::to_string(page));
    }

    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t) override
    {
        if (character != kTabCharacter)
            return false;
        LeaveEntry(record);
        // Tab goes to the next entry of the page, the first after the last.
        const std::vector<FormObject*> entries = PageEntries();
        if (entries.empty())
            return true;
        auto at = std::find(entries.begin(), entries.end(), record->entry);
        record->entry = at == entries.end() || at + 1 == entries.end() ? entries.front() : *(at + 1);
        RedrawDialog(record);
        return true;
    }

    // Add: a style of the name typed (cut to its field), without a
    // definition line, at the end. Delete: the style of the name typed, the
    // last one when none is typed. Nothing changes a list another client
    // holds.
    void EditStyles(bool add)
    {
        DialogRecord* record = Record();
        if (record == nullptr)
            return;
        if (fStylesReadOnly) {
            Report("styles are read-only");
            return;
        }
        std::string name = GetDialogText(record, "vStyleName");
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (int32_t(name.size()) > kStyleNameMax)
            name.resize(size_t(kStyleNameMax));
        if (add) {
            if (name.empty()) {
                Report("style not added: it has no name");
                return;
            }
            fStyles->push_back({name, std::string()});
        } else {
            auto at = name.empty() ? (fStyles->empty() ? fStyles->end() : fStyles->end() - 1)
                                   : std::find_if(fStyles->begin(), fStyles->end(),
                                         [&name](const PropertyStyle& style) { return style.name == name; });
            if (at == fStyles->end()) {
                Report("style not deleted: there is no style \"" + name + "\"");
                return;
            }
            fStyles->erase(at);
        }
        SetDialogText(record, "vStyleName", "");
        SetDialogText(record, "HLstyles", StylesText(*fStyles, fStylesReadOnly));
        RedrawDialog(record);
        Report("styles: " + StylesText(*fStyles, fStylesReadOnly));
    }

    // The key capture on one key; the switches typed so far are kept.
    void ChangeKey(const KeyRow& row)
    {
        DialogRecord* record = Record();
        if (record == nullptr)
            return;
        ReadKeySwitches(record, fKeys);
        if (ChangeKeySetting(fKeys, row.which))
            ShowKeySetting(record, row, fKeys);
        RedrawDialog(record);
        Report("keys: " + KeysText(*fKeys));
    }

    // A kind chosen in the pop-up: what was typed for the kind shown is
    // kept, and the chosen one shown (a choice outside the kinds is not
    // taken).
    void HandleMethodEditorPage(const std::string& hit)
    {
        DialogRecord* record = Record();
        if (record == nullptr || hit != kSyntaxKinds)
            return;
        const int32_t kind = DialogArraySelection(record, kSyntaxKinds);
        if (kind < 1 || kind > kSyntaxKindCount)
            return;
        TakeSyntaxKindStyle(record, fMethodEditor, fSyntaxKind);
        fSyntaxKind = kind;
        ShowSyntaxKindStyle(record, *fMethodEditor, fSyntaxKind);
        RedrawDialog(record);
        Report("syntax kind " + std::to_string(kind) + ", styles " + SyntaxStylesText(*fMethodEditor));
    }

    // A label is a display object whose variable shows its title, so that
    // it has a name to be shown or hidden by.
    void ShowLabels(DialogRecord* record)
    {
        if (record->context == nullptr || !record->context->HasForm())
            return;
        for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
            const FormObject* object = it.Current();
            const std::string name = VariableName(object);
            if (object->objectType == kDisplayNonEnterable && !object->title.empty() && !name.empty()
                && GetDialogText(record, name).empty())
                SetDialogText(record, name, object->title);
        }
    }

    // Shows one group, hides the other: its labels (the names its stem
    // begins) and its entries. The typing leaves an entry hidden.
    void ShowCacheMode(DialogRecord* record, bool automatic)
    {
        if (record->context == nullptr || !record->context->HasForm())
            return;
        const std::pair<const CacheGroup*, bool> groups[] = {{&kAutomaticCacheGroup, automatic},
            {&kManualCacheGroup, !automatic}};
        for (const auto& [group, visible] : groups) {
            unsigned char pattern[32];
            CToPascalString(group->labels, pattern);
            std::vector<std::string> names;
            for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
                unsigned char name[32];
                FormObjectName(it.Current(), name);
                if (name[0] != 0 && CompareTextPStr(name, pattern, /*wildcard=*/true) == 0)
                    names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
            }
            names.insert(names.end(), group->entries.begin(), group->entries.end());
            for (const std::string& name : names)
                (void)SetDialogObjectVisible(record, name, visible);   // a name shown twice changes nothing more
        }
        if (record->entry != nullptr && (record->entry->flags & kFormObjectHiddenFlag) != 0) {
            const std::vector<FormObject*> entries = PageEntries();
            record->entry = entries.empty() ? nullptr : entries.front();
        }
    }

    // The new cache: what the sizes shown give on this machine, at its
    // next start.
    void ShowNewCache(DialogRecord* record)
    {
        MemorySettings typed = fMemory;
        ReadTypedMemory(record, &typed);
        const int64_t megabytes = ReadCacheSettings(typed) / kMegabyte;
        SetDialogText(record, kNewCache, std::to_string(megabytes));
        Report("memory: automatic " + Switch(typed.automatic) + ", new cache " + std::to_string(megabytes) + " MB");
    }

    // Leaving an entry (by Tab or a click elsewhere): a switch typed
    // enables what it enables; a cache size shows the new cache it gives.
    void LeaveEntry(DialogRecord* record)
    {
        EnableBySwitches(record);
        const std::string left = VariableName(record->entry);
        for (const CacheGroup* group : {&kAutomaticCacheGroup, &kManualCacheGroup})
            for (const char* entry : group->entries)
                if (left == entry) {
                    ShowNewCache(record);
                    return;
                }
    }

    // The objects a switch enables: the users' list's order while the
    // list is shown, Browse while the temporary folder is one's own, the
    // publication's name while the database is published, the scheduler's
    // presets unless custom values are kept, the platforms' looks while the
    // structure's look is automatic (1), the second web password switch
    // while the first is on (turned off with it). A switch typed counts
    // once the typing leaves it.
    void EnableBySwitches(DialogRecord* record)
    {
        Enable(record, kSortedUsersBox, GetDialogNumber(record, kListUsersBox) != 0);
        Enable(record, kTemporaryBrowse, GetDialogNumber(record, kOwnTemporaryBox) != 0);
        Enable(record, "PubName", NumberOf(GetDialogText(record, "PubInfOpt"), 0) == 1);
        const bool presets = NumberOf(GetDialogText(record, "vcusto_sched"), 0) != 1;
        for (const char* list : kSchedulerLists)
            Enable(record, list, presets);
        const bool platformLooks = BoundedOf(GetDialogText(record, "xinterf"), 1, kStructureLookItems, 0) == 1;
        Enable(record, "xinterfwin", platformLooks);
        Enable(record, "xinterfmac", platformLooks);
        const bool firstPassword = NumberOf(GetDialogText(record, "WebDvPass"), 0) != 0;
        if (!firstPassword && NumberOf(GetDialogText(record, "WebVexoPass"), 0) != 0)
            SetDialogText(record, "WebVexoPass", "0");
        Enable(record, "WebVexoPass", firstPassword);
    }

    // Enables or disables the objects showing the variable; the typing
    // passes those disabled.
    void Enable(DialogRecord* record, const std::string& name, bool enabled)
    {
        if (EnableDialogObject(record, name, enabled))
            Report(name + (enabled ? " enabled" : " disabled"));
        if (enabled)
            fDisabled.erase(name);
        else
            fDisabled.insert(name);
    }

    // A click leaves the entry typed into; on an enabled check box of the
    // page it turns the box over, and the box's objects follow: the
    // automatic cache shows its mode's objects and the new cache, the
    // users' list enables its order, a temporary folder of one's own
    // enables Browse (the automatic one empties the folder).
    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t) override
    {
        LeaveEntry(record);
        if (record->context == nullptr)
            return false;
        VFormObject* object = record->context->FindObjectAt(Point{v, h}, /*activeOnly=*/true);
        const FormObject* box = object != nullptr ? object->Description() : nullptr;
        const std::string name = VariableName(box);
        if (box == nullptr || box->objectType != kDisplayCheckBox || name.empty()
            || !IsDialogObjectEnabled(record, name))
            return false;
        const bool on = GetDialogNumber(record, name) == 0;
        SetDialogNumber(record, name, on ? 1 : 0);
        if (name == kAutomaticCacheBox) {
            ShowCacheMode(record, on);
            ShowNewCache(record);
        }
        if (name == kOwnTemporaryBox && !on)
            SetDialogText(record, "temploc", std::string());
        Report(name + " " + Switch(on));
        EnableBySwitches(record);
        RedrawDialog(record);
        return true;
    }

    int16_t fPage;
    std::vector<PropertyStyle>* fStyles;
    bool fStylesReadOnly;
    KeySettings* fKeys;
    MethodEditorSettings* fMethodEditor;
    MemorySettings fMemory;
    BackupSettings* fBackup = nullptr;
    BackupPageActionHost fBackupHost;
    // The variables whose objects a switch disabled.
    std::set<std::string> fDisabled;
    int32_t fSyntaxKind = 1;
};

std::vector<std::pair<const char*, bool*>> DesignSwitches(DatabasePropertiesValues* values)
{
    DesignSettings& design = values->design;
    return {{"p_listing", &values->methodListing}, {"p_flow", &values->methodFlow},
        {"cbRWDB", &design.readWriteData}, {"cbRWSTR", &design.readWriteStructure},
        {"cbAllowAutoSeg", &design.autoSegments}, {"cbForceQuartz", &design.forceQuartz},
        {"bhide", &design.hideExplorerList}, {"fastoffscreen", &design.fastOffscreen},
        {"cbExitDesign", &design.exitDesign}, {"hUseRemoteHTMLDoc", &design.remoteDocumentation}};
}
void PresetDesignPage(DialogRecord* preset, DatabasePropertiesValues& values)
{
    std::string line;
    for (const auto& [name, value] : DesignSwitches(&values)) {
        SetDialogText(preset, name, Switch(*value));
        line += Switch(*value);
    }
    SetDialogText(preset, "vHTMLDocURL", values.design.documentationAddress);
    SetDialogText(preset, "vHTMLDocFolder", values.design.documentationFolder);
    Report("properties design: " + line + " " + values.design.documentationAddress + " "
        + values.design.documentationFolder);
}
// A switch that is not 1 or 0 keeps its value; the texts are taken as
// typed (the store refuses those too long).
void ReadDesignPage(DialogRecord* record, DatabasePropertiesValues* values)
{
    for (const auto& [name, value] : DesignSwitches(values))
        ReadSwitch(record, name, value);
    values->design.documentationAddress = GetDialogText(record, "vHTMLDocURL");
    values->design.documentationFolder = GetDialogText(record, "vHTMLDocFolder");
}
std::string CompilerNameVariable(int32_t index)
{
    return "vCompilerMethodNameS_" + std::to_string(index + 1);
}

// The compiler's page; a locked block is shown as it was read.
void PresetCompilerPage(DialogRecord* preset, const DatabasePropertiesValues& values)
{
    const CompilerPage& page = values.compiler;
    const std::pair<const char*, std::string> shown[] = {{"bCompileBoth", Switch(page.compileBoth)},
        {"tCompilePath", std::to_string(page.compilePath)}, {"tLocalVars", std::to_string(page.localVars)},
        {"bRangeChecking", Switch(page.rangeChecking)}, {"tDefaultNumeric", std::to_string(page.defaultNumeric)},
        {"tDefaultButton", std::to_string(page.defaultButton)}, {"tDefaultAlpha", std::to_string(page.defaultAlpha)},
        {"vFixedString", std::to_string(page.fixedString)}, {"bDoSymTable", Switch(page.symbolTable)},
        {"bDoErrorFile", Switch(page.errorFile)}};
    std::string line;
    for (const auto& [name, text] : shown) {
        SetDialogText(preset, name, text);
        line += (line.empty() ? "" : " ") + text;
    }
    std::string names;
    for (int32_t i = 0; i < kCompilerMethodCount; ++i) {
        SetDialogText(preset, CompilerNameVariable(i), page.names[i]);
        names += (i == 0 ? "" : " ") + page.names[i];
    }
    Report("properties compiler: " + line + ", names " + names + (values.compilerLocked ? ", locked" : ""));
}
// Numbers are taken as typed (the store refuses those that do not fit);
// a switch that is not 0 or 1 keeps its value.
void ReadCompilerPage(DialogRecord* record, CompilerPage* page)
{
    ReadSwitch(record, "bCompileBoth", &page->compileBoth);
    const std::pair<const char*, int32_t*> numbers[] = {{"tCompilePath", &page->compilePath},
        {"tLocalVars", &page->localVars}, {"tDefaultNumeric", &page->defaultNumeric},
        {"tDefaultButton", &page->defaultButton}, {"tDefaultAlpha", &page->defaultAlpha},
        {"vFixedString", &page->fixedString}};
    for (const auto& [name, value] : numbers)
        *value = BoundedOf(GetDialogText(record, name), INT32_MIN + 1, INT32_MAX, *value);
    ReadSwitch(record, "bRangeChecking", &page->rangeChecking);
    ReadSwitch(record, "bDoSymTable", &page->symbolTable);
    ReadSwitch(record, "bDoErrorFile", &page->errorFile);
    for (int32_t i = 0; i < kCompilerMethodCount; ++i)
        page->names[i] = GetDialogText(record, CompilerNameVariable(i));
}
// The method editor's and the form editor's pages.
void PresetEditorPages(DialogRecord* preset, const DatabasePropertiesValues& values)
{
    const MethodEditorSettings& method = values.methodEditor;
    SetDialogText(preset, "vME_Indentation", values.indentation);
    FillDialogArrayFromStringList(preset, kSyntaxKinds, kSyntaxKindNamesList);
    SetDialogArraySelection(preset, kSyntaxKinds, 1);
    ShowSyntaxKindStyle(preset, method, 1);
    SetDialogText(preset, "vCBME_ShowLineNumber", Switch(method.showLineNumbers));
    SetDialogText(preset, "vCBME_ExpandCollapse", Switch(method.expandCollapse));
    SetDialogText(preset, "vCBME_AllowDrag", Switch(method.allowDrag));
    SetDialogText(preset, "vCBME_NoTypeAhead", Switch(method.noTypeAhead));
    const FormEditorSettings& formEditor = values.formEditor;
    SetDialogText(preset, "fe_autoMagnet", Switch(formEditor.autoMagnet));
    SetDialogText(preset, "vfe_color", std::to_string(formEditor.colour + 1));
    SetDialogText(preset, "fe_pas_deplacement", std::to_string(formEditor.moveStep));
    SetDialogText(preset, "vFEScroll", formEditor.autoScroll ? "2" : "1");
    std::string display;
    for (int32_t i = 0; i < kFormEditorDisplaySwitches; ++i) {
        SetDialogText(preset, kFormDisplayNames[i], Switch(formEditor.display[i]));
        display += Switch(formEditor.display[i]);
    }
    SetDialogText(preset, "defaut_shield", Switch(formEditor.defaultMarker));
    Report("properties editors: indentation " + values.indentation + ", styles " + SyntaxStylesText(method)
        + ", switches " + Switch(method.showLineNumbers) + Switch(method.expandCollapse) + Switch(method.allowDrag)
        + Switch(method.noTypeAhead) + ", form editor " + Switch(formEditor.autoMagnet) + " "
        + std::to_string(formEditor.colour + 1) + " " + std::to_string(formEditor.moveStep) + " "
        + (formEditor.autoScroll ? "2" : "1") + " " + display + " " + Switch(formEditor.defaultMarker));
}
// Texts are taken as typed (the store refuses colours and an indentation
// that do not read); a number that is not one keeps the stored value.
void ReadEditorPages(DialogRecord* record, DatabasePropertiesValues* values)
{
    values->indentation = GetDialogText(record, "vME_Indentation");
    MethodEditorSettings& method = values->methodEditor;
    ReadSwitch(record, "vCBME_ShowLineNumber", &method.showLineNumbers);
    ReadSwitch(record, "vCBME_ExpandCollapse", &method.expandCollapse);
    ReadSwitch(record, "vCBME_AllowDrag", &method.allowDrag);
    ReadSwitch(record, "vCBME_NoTypeAhead", &method.noTypeAhead);
    FormEditorSettings& formEditor = values->formEditor;
    ReadSwitch(record, "fe_autoMagnet", &formEditor.autoMagnet);
    formEditor.colour = int16_t(BoundedOf(GetDialogText(record, "vfe_color"), INT16_MIN + 1, INT16_MAX,
                            formEditor.colour + 1) - 1);
    formEditor.moveStep =
        int16_t(BoundedOf(GetDialogText(record, "fe_pas_deplacement"), INT16_MIN, INT16_MAX, formEditor.moveStep));
    formEditor.autoScroll = BoundedOf(GetDialogText(record, "vFEScroll"), 1, 2, formEditor.autoScroll ? 2 : 1) == 2;
    for (int32_t i = 0; i < kFormEditorDisplaySwitches; ++i)
        ReadSwitch(record, kFormDisplayNames[i], &formEditor.display[i]);
    ReadSwitch(record, "defaut_shield", &formEditor.defaultMarker);
}
// The web server's further settings; the line that reports them.
std::string PresetWebServerPage(DialogRecord* preset, const WebServerSettings& web)
{
    const std::pair<const char*, std::string> shown[] = {{"WebPriority", std::to_string(web.priority)},
        {"WebRemoveSlash", Switch(web.removeSlash)}, {"WebVars", std::to_string(web.pageTags)},
        {"WebJSControl", std::to_string(web.javaScriptChecks)}, {"WebGenUser", std::to_string(web.genericUser)},
        {"ReuseContext", Switch(web.reuseContexts)}, {"WebDvPass", std::to_string(web.passwordOptions[0])},
        {"WebVexoPass", std::to_string(web.passwordOptions[1])}, {"WebAllowKQConnect", std::to_string(web.kqConnect)},
        {"CS_SSL", Switch(web.clientSsl)}};
    std::string line;
    for (const auto& [name, text] : shown) {
        SetDialogText(preset, name, text);
        line += (line.empty() ? "" : " ") + text;
    }
    // The cookie mode is neither shown nor changed here: its switch stays
    // hidden and disabled, shows the stored mode and is never read back, so
    // that accepting the dialog keeps the mode the structure has.
    SetDialogText(preset, "WebCookies", Switch(web.cookies));
    return line + ", cookies " + Switch(web.cookies);
}
// Numbers are taken as typed (the store keeps the priority within 0 to
// 4 and refuses negative counts); the second password switch is off
// while the first is.
void ReadWebServerPage(DialogRecord* record, WebServerSettings* web)
{
    const std::pair<const char*, int32_t*> numbers[] = {{"WebPriority", &web->priority},
        {"WebVars", &web->pageTags}, {"WebJSControl", &web->javaScriptChecks}, {"WebGenUser", &web->genericUser},
        {"WebDvPass", &web->passwordOptions[0]}, {"WebVexoPass", &web->passwordOptions[1]},
        {"WebAllowKQConnect", &web->kqConnect}};
    for (const auto& [name, value] : numbers)
        *value = BoundedOf(GetDialogText(record, name), INT32_MIN + 1, INT32_MAX, *value);
    if (web->passwordOptions[0] == 0)
        web->passwordOptions[1] = 0;
    ReadSwitch(record, "WebRemoveSlash", &web->removeSlash);
    ReadSwitch(record, "ReuseContext", &web->reuseContexts);
    ReadSwitch(record, "CS_SSL", &web->clientSsl);
}
// Numbers are taken as typed (the store refuses ports and counts that
// do not fit).
void ReadWebPages(DialogRecord* record, const std::vector<uint32_t>& addresses, WebServerSettings* web)
{
    ReadSwitch(record, "bweb", &web->startAtOpening);
    ReadSwitch(record, "WebLog", &web->webLog);
    web->port = BoundedOf(GetDialogText(record, "TCPport"), INT32_MIN + 1, INT32_MAX, web->port);
    web->sslPort = BoundedOf(GetDialogText(record, "sslport"), INT32_MIN + 1, INT32_MAX, web->sslPort);
    ReadSwitch(record, "WebSSL", &web->sslEnabled);
    ReadSwitch(record, "WebUseKeepAlive", &web->keepAlive);
    web->keepAliveRequests =
        BoundedOf(GetDialogText(record, "WebKAMax"), INT32_MIN + 1, INT32_MAX, web->keepAliveRequests);
    web->keepAliveTimeout =
        BoundedOf(GetDialogText(record, "WebKATimeout"), INT32_MIN + 1, INT32_MAX, web->keepAliveTimeout);
    web->processMaximum =
        BoundedOf(GetDialogText(record, "WebMaxTasks"), INT32_MIN + 1, INT32_MAX, web->processMaximum);
    const int32_t shownMinutes = web->contextTimeoutTicks >= kNoWebTimeout ? 0 : web->contextTimeoutTicks / kTicksPerMinute;
    const int32_t minutes = BoundedOf(GetDialogText(record, "xtimeoutw"), 0, kNoWebTimeout / kTicksPerMinute, shownMinutes);
    if (minutes != shownMinutes)
        web->contextTimeoutTicks = minutes == 0 ? kNoWebTimeout : minutes * kTicksPerMinute;
    // The address chosen in the list (the one shown when none is).
    const int32_t chosen = DialogArraySelection(record, kAddressList);
    if (chosen >= 1 && chosen != IPAddressListPosition(addresses, AddressOf(web->listenAddress))) {
        const uint32_t address = GetSelectedIPAddress(addresses, chosen);
        const uint8_t bytes[4] = {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
        std::memcpy(web->listenAddress, bytes, 4);
    }
    ReadWebServerPage(record, web);
    web->homePage = GetDialogText(record, "WebHomePage");
    web->webFolder = GetDialogText(record, "WebPath");
    ReadSwitch(record, "vSoapAllow", &web->soapAllowed);
    web->soapService = GetDialogText(record, "vSoapServiceName");
    web->soapNamespace = GetDialogText(record, "vSoapNamespace");
    web->soapPrefix = GetDialogText(record, "vSoapPrefix");
    web->charSet = BoundedOf(GetDialogText(record, "WebCharSet"), 0, INT16_MAX, web->charSet);
    bool userSet = IsUserCharSet(web->charSet);
    ReadSwitch(record, "bXuserSet", &userSet);
    web->charSet = CharSetOfChoice(web->charSet, userSet);
    ReadSwitch(record, "WebExtChars", &web->convertCharacters);
    ReadSwitch(record, "bAllowWebCache", &web->pageCache);
    const int32_t kilobytes = BoundedOf(GetDialogText(record, "WebCache"), INT32_MIN / 1024, INT32_MAX / 1024,
        web->pageCacheBytes / 1024);
    if (kilobytes != web->pageCacheBytes / 1024)
        web->pageCacheBytes = kilobytes * 1024;
}

} // namespace

bool DatabasePropertiesDialog::RunDialog(DatabasePropertiesValues* values)
{
    // The styles are edited on a copy: a cancelled dialog keeps them.
    std::vector<PropertyStyle> styles = values->styles;
    KeySettings keys = values->keys;
    MethodEditorSettings methodEditor = values->methodEditor;
    PropertiesForm form(values->page, &styles, values->stylesReadOnly, &keys, &methodEditor, values->memory);
    DialogRecord* preset = form.Record();
    if (preset == nullptr)
        return false;
    form.SetBackupSettings(&values->backup.settings, values->backup.files);
    SetDialogText(preset, "autosave", std::to_string(values->autosaveHours));
    SetDialogText(preset, "timeout", std::to_string(values->timeoutSlider));
    SetDialogText(preset, "HLstyles", PropertiesForm::StylesText(styles, values->stylesReadOnly));
    SetDialogText(preset, "vCustomMenuRToL", std::to_string(values->rightToLeft));
    SetDialogText(preset, "cbShowTool", values->showToolbar ? "1" : "0");
    SetDialogText(preset, "bShowCust", values->showApplicationWindow ? "1" : "0");
    SetDialogText(preset, "bPrintProgress", values->printProgress ? "1" : "0");
    SetDialogText(preset, "bAutomaticReconnection", values->automaticReconnection ? "1" : "0");
    SetDialogText(preset, "PubInfOpt", values->publish ? "1" : "0");
    SetDialogText(preset, "vcusto_sched", Switch(values->customScheduler));
    std::string scheduler;
    for (int32_t i = 0; i < 3; ++i) {
        SetDialogText(preset, kSchedulerLists[i], std::to_string(values->schedulerPresets[i]));
        scheduler += " " + std::to_string(values->schedulerPresets[i]);
    }
    // The font list: its two fixed items, then the drawing layer's fonts.
    {
        std::vector<std::string> fonts;
        for (int16_t item = 1; item <= 2; ++item) {
            unsigned char text[256] = {};
            TbGetIndString(text, kFontChoicesList, item);
            fonts.push_back(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
        for (const FontMenuEntry& entry : values->fontList)
            fonts.push_back(entry.name);
        FillDialogArray(preset, "xdeffont", fonts);
        SetDialogArraySelection(preset, "xdeffont", int16_t(values->fontItem));
        FillDialogArray(preset, "xmethodfont", fonts);
        SetDialogArraySelection(preset, "xmethodfont", int16_t(values->methodFontItem));
    }
    SetDialogText(preset, "MethodSize", std::to_string(values->fonts.secondSize));
    SetDialogText(preset, "regulsize", std::to_string(values->fonts.regularSize));
    SetDialogText(preset, "largesize", std::to_string(values->fonts.largeSize));
    std::string switches;
    for (int32_t i = 0; i < kHeaderSwitchCount; ++i) {
        SetDialogText(preset, kHeaderSwitchNames[i], Switch(values->headerSwitches[i]));
        switches += Switch(values->headerSwitches[i]);
    }
    SetDialogText(preset, "afgenmode", std::to_string(values->editing.formGeneration));
    SetDialogText(preset, "chk_MakeAutoComment", Switch(values->editing.autoComments));
    SetDialogText(preset, "bQueryFormula2003", Switch(values->editing.formulaEditor));
    SetDialogText(preset, "bQueryFormulaDesigner", Switch(values->editing.designerFormulas));
    SetDialogText(preset, "xinterf", std::to_string(values->structureLook) + (values->structureLookLocked ? " (locked)" : ""));
    SetDialogText(preset, "xinterfwin", std::to_string(values->windowsLook));
    SetDialogText(preset, "xinterfmac", std::to_string(values->macLook));
    SetDialogText(preset, "xtricres", std::to_string(values->clientSortOrder));
    SetDialogText(preset, "xtricresbase", std::to_string(values->baseSortOrder));
    SetDialogText(preset, "vSortOrders", values->sortOrderNames);
    SetDialogText(preset, "vStartup", std::to_string(values->startup));
    SetDialogNumber(preset, "blistuser", values->listUsers ? 1 : 0);
    SetDialogNumber(preset, "sortedusers", values->sortedUsers ? 1 : 0);
    SetDialogText(preset, "bstrcomp", values->comparisonLocked
            ? std::to_string(values->textComparison) + " (locked)" : std::to_string(values->textComparison));
    SetDialogNumber(preset, kOwnTemporaryBox, values->temporary.user ? 1 : 0);
    SetDialogNumber(preset, kTemporaryBrowse, 0);   // the button's variable, which its enabling marks
    SetDialogText(preset, "temploc", values->temporary.path);
    const MemorySettings& memory = values->memory;
    SetDialogNumber(preset, kAutomaticCacheBox, memory.automatic ? 1 : 0);
    SetDialogText(preset, "wantedCache", std::to_string(memory.fixedMB));
    SetDialogText(preset, "cachemem", std::to_string(memory.cacheMB));
    SetDialogText(preset, "mincachemem", std::to_string(memory.minimumMB));
    SetDialogText(preset, "memSystemMini", std::to_string(memory.systemMinimumMB));
    SetDialogText(preset, "pourcentCache", std::to_string(memory.percent));
    SetDialogText(preset, "bShowFlush", Switch(memory.showFlush));
    SetDialogText(preset, "bLockMemory", Switch(memory.lockMemory));
    SetDialogText(preset, kNewCache, std::to_string(ReadCacheSettings(memory) / kMegabyte));
    SetDialogText(preset, kPhysicalMemory, std::to_string(TotalPhysicalMemory() / kMegabyte));
    // What the page shows: the new cache and the machine's memory counted.
    const std::string cacheNow = GetDialogText(preset, kNewCache) + " MB of " + GetDialogText(preset, kPhysicalMemory)
        + " MB";
    ShowKeySettings(preset, &keys);
    SetDialogText(preset, "xcompmode", std::to_string(values->compatibilityItem));
    SetDialogText(preset, "v4bytes", Switch(values->ascii.fourBytes));
    SetDialogText(preset, "vasciizero", std::to_string(values->ascii.zero));
    SetDialogText(preset, "vasciinext", std::to_string(values->ascii.next));
    const auto locked = [](int32_t value, bool isLocked) {
        return std::to_string(value) + (isLocked ? " (locked)" : "");
    };
    SetDialogText(preset, "DftDBUser", locked(values->defaultUser, values->accessLocked));
    SetDialogText(preset, "vUserNames", values->userNames);
    SetDialogText(preset, "xkqopen", locked(values->designAccess, values->accessLocked));
    SetDialogText(preset, "xstructpriv", locked(values->structureOwner, values->ownerLocked));
    SetDialogText(preset, "xusermodepriv", locked(values->userModeOwner, values->accessLocked));
    SetDialogText(preset, "vGroupNames", values->groupNames);
    SetDialogText(preset, "PubName", values->publicationName);
    SetDialogText(preset, "vServerName", values->serverName);
    SetDialogText(preset, "AllowDeny", values->allowDeny);
    SetDialogText(preset, "NetPort", std::to_string(values->networkPort));
    const WebServerSettings& web = values->web;
    SetDialogText(preset, "bweb", Switch(web.startAtOpening));
    SetDialogText(preset, "WebLog", Switch(web.webLog));
    SetDialogText(preset, "TCPport", std::to_string(web.port));
    SetDialogText(preset, "sslport", std::to_string(web.sslPort));
    SetDialogText(preset, "WebSSL", Switch(web.sslEnabled));
    SetDialogText(preset, "WebUseKeepAlive", Switch(web.keepAlive));
    SetDialogText(preset, "WebKAMax", std::to_string(web.keepAliveRequests));
    SetDialogText(preset, "WebKATimeout", std::to_string(web.keepAliveTimeout));
    SetDialogText(preset, "WebMaxTasks", std::to_string(web.processMaximum));
    const int32_t webMinutes = web.contextTimeoutTicks >= kNoWebTimeout ? 0 : web.contextTimeoutTicks / kTicksPerMinute;
    SetDialogText(preset, "xtimeoutw", std::to_string(webMinutes));
    const std::vector<uint32_t> addresses = AddressChoices(web.listenAddress);
    ShowAddressList(preset, addresses, web.listenAddress);
    SetDialogText(preset, "WebHomePage", web.homePage);
    SetDialogText(preset, "WebPath", web.webFolder);
    SetDialogText(preset, "vSoapAllow", Switch(web.soapAllowed));
    SetDialogText(preset, "vSoapServiceName", web.soapService);
    SetDialogText(preset, "vSoapNamespace", web.soapNamespace);
    SetDialogText(preset, "vSoapPrefix", web.soapPrefix);
    SetDialogText(preset, "WebCharSet", std::to_string(web.charSet));
    SetDialogText(preset, "bXuserSet", Switch(IsUserCharSet(web.charSet)));
    SetDialogText(preset, "WebExtChars", Switch(web.convertCharacters));
    SetDialogText(preset, "bAllowWebCache", Switch(web.pageCache));
    SetDialogText(preset, "WebCache", std::to_string(web.pageCacheBytes / 1024));
    const std::string webMore = PresetWebServerPage(preset, web);
    Report("properties: autosave " + std::to_string(values->autosaveHours) + ", time-out "
        + std::to_string(values->timeoutSlider) + ", right to left " + std::to_string(values->rightToLeft)
        + ", toolbar " + Switch(values->showToolbar) + ", window " + Switch(values->showApplicationWindow)
        + ", print progress " + Switch(values->printProgress) + ", reconnect "
        + Switch(values->automaticReconnection) + ", scheduler" + scheduler + ", custom "
        + Switch(values->customScheduler) + ", publish " + (values->publish ? "1" : "0") + ", name " + values->publicationName + ", server "
        + values->serverName + ", allow/deny " + values->allowDeny + ", start-up " + std::to_string(values->startup)
        + ", list users " + Switch(values->listUsers) + ", sorted users " + Switch(values->sortedUsers)
        + ", comparison " + std::to_string(values->textComparison) + ", temporary "
        + Switch(values->temporary.user) + " " + values->temporary.path + ", memory " + Switch(memory.automatic)
        + " " + std::to_string(memory.fixedMB) + " " + std::to_string(memory.cacheMB) + " "
        + std::to_string(memory.minimumMB) + " " + std::to_string(memory.systemMinimumMB) + " "
        + std::to_string(memory.percent) + " " + Switch(memory.showFlush) + " " + Switch(memory.lockMemory)
        + ", cache " + cacheNow
        + ", keys " + Hex(keys.acceptKey) + "/" + Hex(keys.acceptModifiers) + " " + Hex(keys.cancelKey) + "/"
        + Hex(keys.cancelModifiers) + " " + Hex(keys.addRowKey) + "/" + Hex(keys.addRowModifiers) + ", key names "
        + KeysText(keys)
        + ", compatibility " + std::to_string(values->compatibilityItem) + ", ascii "
        + Switch(values->ascii.fourBytes) + " " + std::to_string(values->ascii.zero) + " "
        + std::to_string(values->ascii.next) + ", default user " + std::to_string(values->defaultUser)
        + ", design access " + std::to_string(values->designAccess) + ", structure owner "
        + std::to_string(values->structureOwner) + ", user mode " + std::to_string(values->userModeOwner)
        + ", users " + values->userNames + ", groups " + values->groupNames + ", styles " + StyleNames(styles)
        + ", text sizes " + std::to_string(values->fonts.regularSize) + " " + std::to_string(values->fonts.largeSize)
        + ", font " + std::to_string(values->fontItem) + " " + std::to_string(values->fonts.font)
        + ", method font " + std::to_string(values->methodFontItem) + " " + std::to_string(values->fonts.secondFont)
        + " " + std::to_string(values->fonts.secondSize)
        + ", options " + switches + ", port " + std::to_string(values->networkPort) + ", sort orders "
        + std::to_string(values->clientSortOrder) + " " + std::to_string(values->baseSortOrder) + " "
        + Hex(uint16_t(values->clientSortCode)) + " " + Hex(uint16_t(values->baseSortCode)) + " of "
        + values->sortOrderNames + ", looks " + std::to_string(values->structureLook) + " "
        + std::to_string(values->windowsLook) + " " + std::to_string(values->macLook) + ", editing "
        + std::to_string(values->editing.formGeneration) + " " + Switch(values->editing.autoComments) + " "
        + Switch(values->editing.formulaEditor) + " " + Switch(values->editing.designerFormulas) + ", web "
        + Switch(web.startAtOpening) + " " + Switch(web.webLog) + " " + std::to_string(web.port) + " "
        + std::to_string(web.sslPort) + " " + Switch(web.sslEnabled) + " " + Switch(web.keepAlive) + " "
        + std::to_string(web.keepAliveRequests) + " " + std::to_string(web.keepAliveTimeout) + " "
        + std::to_string(web.processMaximum) + " " + std::to_string(webMinutes) + " "
        + ListenAddressText(web.listenAddress) + " " + web.homePage + " " + web.webFolder + ", soap "
        + Switch(web.soapAllowed) + " " + web.soapService + " " + web.soapNamespace + " " + web.soapPrefix
        + ", pages " + std::to_string(web.charSet) + " " + Switch(web.convertCharacters) + " "
        + Switch(web.pageCache) + " " + std::to_string(web.pageCacheBytes / 1024) + ", web more " + webMore);
    PresetEditorPages(preset, *values);
    PresetCompilerPage(preset, *values);
    PresetDesignPage(preset, *values);
    PresetBackupPage(preset, values->backup);
    Report("properties: backup " + DescribeBackupPage(values->backup));
    PresetBackupMorePage(preset, values->backup);
    Report("properties: backup more " + DescribeBackupMorePage(values->backup));
    SetDialogText(preset, "vSoapUseProxy", Switch(values->soapUseProxy));
    SetDialogText(preset, "vSoapProxyAddress", values->soapProxyHost);
    SetDialogText(preset, "vSoapProxyPort", std::to_string(values->soapProxyPort));
    Report("properties: soap proxy " + Switch(values->soapUseProxy) + " " + values->soapProxyHost + " "
        + std::to_string(values->soapProxyPort));
    const bool accepted = form.Run() != 0;
    values->page = form.Page();
    if (!accepted) {
        Report("dialog cancelled");
        return false;
    }
    Report("dialog accepted");
    values->styles = styles;
    DialogRecord* record = form.Record();
    values->autosaveHours = NumberOf(GetDialogText(record, "autosave"), values->autosaveHours);
    values->timeoutSlider = std::min(NumberOf(GetDialogText(record, "timeout"), values->timeoutSlider), 50);
    // A choice outside the list keeps the stored one.
    const int32_t rightToLeft = NumberOf(GetDialogText(record, "vCustomMenuRToL"), values->rightToLeft);
    if (rightToLeft >= 1 && rightToLeft <= 3)
        values->rightToLeft = rightToLeft;
    ReadSwitch(record, "cbShowTool", &values->showToolbar);
    ReadSwitch(record, "bShowCust", &values->showApplicationWindow);
    ReadSwitch(record, "bPrintProgress", &values->printProgress);
    ReadSwitch(record, "bAutomaticReconnection", &values->automaticReconnection);
    ReadSwitch(record, "PubInfOpt", &values->publish);
    ReadSwitch(record, "vcusto_sched", &values->customScheduler);
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t chosen = NumberOf(GetDialogText(record, kSchedulerLists[i]), values->schedulerPresets[i]);
        if (chosen >= 1 && chosen <= 3)
            values->schedulerPresets[i] = chosen;
    }
    // Sizes are taken as typed: the store refuses what does not fit.
    values->fonts.regularSize =
        int16_t(BoundedOf(GetDialogText(record, "regulsize"), INT16_MIN, INT16_MAX, values->fonts.regularSize));
    values->fonts.largeSize =
        int16_t(BoundedOf(GetDialogText(record, "largesize"), INT16_MIN, INT16_MAX, values->fonts.largeSize));
    const int32_t font = DialogArraySelection(record, "xdeffont");
    if (font >= 1 && size_t(font) <= values->fontList.size() + 2)
        values->fontItem = font;
    values->fonts.secondSize =
        int16_t(BoundedOf(GetDialogText(record, "MethodSize"), INT16_MIN, INT16_MAX, values->fonts.secondSize));
    const int32_t methodFont = DialogArraySelection(record, "xmethodfont");
    if (methodFont >= 1 && size_t(methodFont) <= values->fontList.size() + 2)
        values->methodFontItem = methodFont;
    for (int32_t i = 0; i < kHeaderSwitchCount; ++i)
        ReadSwitch(record, kHeaderSwitchNames[i], &values->headerSwitches[i]);
    values->editing.formGeneration =
        BoundedOf(GetDialogText(record, "afgenmode"), INT32_MIN + 1, INT32_MAX, values->editing.formGeneration);
    ReadSwitch(record, "chk_MakeAutoComment", &values->editing.autoComments);
    ReadSwitch(record, "bQueryFormula2003", &values->editing.formulaEditor);
    ReadSwitch(record, "bQueryFormulaDesigner", &values->editing.designerFormulas);
    if (!values->structureLookLocked)
        values->structureLook = BoundedOf(GetDialogText(record, "xinterf"), 1, kStructureLookItems, values->structureLook);
    values->windowsLook = BoundedOf(GetDialogText(record, "xinterfwin"), 1, kWindowsLookItems, values->windowsLook);
    values->macLook = BoundedOf(GetDialogText(record, "xinterfmac"), 1, kMacLookItems, values->macLook);
    values->clientSortOrder = BoundedOf(GetDialogText(record, "xtricres"), 1, INT16_MAX, values->clientSortOrder);
    values->baseSortOrder = BoundedOf(GetDialogText(record, "xtricresbase"), 1, INT16_MAX, values->baseSortOrder);
    values->startup = BoundedOf(GetDialogText(record, "vStartup"), 1, 3, values->startup);
    values->listUsers = GetDialogNumber(record, "blistuser") != 0;
    values->sortedUsers = GetDialogNumber(record, "sortedusers") != 0;
    // A user without the privilege keeps the stored comparison.
    if (!values->comparisonLocked)
        values->textComparison = BoundedOf(GetDialogText(record, "bstrcomp"), 0, 1, values->textComparison);
    values->temporary.user = GetDialogNumber(record, kOwnTemporaryBox) != 0;
    values->temporary.path = GetDialogText(record, "temploc");
    ReadTypedMemory(record, &values->memory);
    // The keys as captured, with the switches as typed.
    ReadKeySwitches(record, &keys);
    values->keys = keys;
    values->compatibilityItem = BoundedOf(GetDialogText(record, "xcompmode"), 1, 4, values->compatibilityItem);
    ReadSwitch(record, "v4bytes", &values->ascii.fourBytes);
    values->ascii.zero = int16_t(BoundedOf(GetDialogText(record, "vasciizero"), INT16_MIN, INT16_MAX, values->ascii.zero));
    values->ascii.next = int16_t(BoundedOf(GetDialogText(record, "vasciinext"), INT16_MIN, INT16_MAX, values->ascii.next));
    // Choices a user may not change keep their stored values; a
    // position outside its list is not stored.
    if (!values->accessLocked) {
        values->defaultUser = BoundedOf(GetDialogText(record, "DftDBUser"), 1, INT16_MAX, values->defaultUser);
        values->designAccess = BoundedOf(GetDialogText(record, "xkqopen"), 1, INT16_MAX, values->designAccess);
        values->userModeOwner =
            BoundedOf(GetDialogText(record, "xusermodepriv"), 1, INT16_MAX, values->userModeOwner);
    }
    if (!values->ownerLocked)
        values->structureOwner =
            BoundedOf(GetDialogText(record, "xstructpriv"), 1, INT16_MAX, values->structureOwner);
    values->allowDeny = GetDialogText(record, "AllowDeny");
    values->networkPort = BoundedOf(GetDialogText(record, "NetPort"), INT32_MIN + 1, INT32_MAX, values->networkPort);
    values->publicationName = GetDialogText(record, "PubName");
    values->serverName = GetDialogText(record, "vServerName");
    ReadWebPages(record, addresses, &values->web);
    // The proxy as typed: the store refuses a port that does not fit.
    ReadSwitch(record, "vSoapUseProxy", &values->soapUseProxy);
    values->soapProxyHost = GetDialogText(record, "vSoapProxyAddress");
    values->soapProxyPort =
        BoundedOf(GetDialogText(record, "vSoapProxyPort"), INT32_MIN + 1, INT32_MAX, values->soapProxyPort);
    TakeSyntaxKindStyle(record, &methodEditor, form.SyntaxKind());
    values->methodEditor = methodEditor;
    ReadEditorPages(record, values);
    ReadCompilerPage(record, &values->compiler);
    ReadDesignPage(record, values);
    if (values->backup.loaded)
        ReadBackupPage(record, &values->backup.settings, &values->backup.noWeeklyDay);
    return true;
}
// The Design environment's page: its switches, in the page's order, and
// the documentation's address and folder.
bool DatabasePropertiesDialog::AskKeyCombination(KeyCombination* k)
{
    KeyPress press{k->character, k->keyCode, k->modifiers};
    const std::function<std::string(const KeyPress&)> describe = [](const KeyPress& shown) {
        return CombinationText(uint16_t(shown.keyCode << 8 | shown.character), shown.modifiers);
    };
    if (!::AskKeyCombination(&press, describe)) {
        Report("key capture cancelled");
        return false;
    }
    *k = KeyCombination{press.character, press.keyCode, press.modifiers};
    Report("key captured: " + describe(press));
    return true;
}

bool DatabasePropertiesDialog::ConfirmComparisonChange(const std::string& text)
{
    Report("question: " + text);
    const bool confirmed = AskOkCancel(text);
    Report(confirmed ? "comparison change confirmed" : "comparison change refused");
    return confirmed;
}

void DatabasePropertiesDialog::ShowMessage(const std::string& text)
{
    Report("alert: " + text);
    ShowAttentionAlert(text);
}

bool OpenPropertiesAtPage(int16_t page)
{
    return OpenDatabaseProperties(page, /*design=*/false);
}

void DatabasePropertiesDialog::ApplyLooks()
{
    const int16_t look = ReadStructureLooks();
    Report("forms draw in look " + std::to_string(look) + " (" + LookName(look) + ")");
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window))
        InvalidateWindowPort(window);
}
