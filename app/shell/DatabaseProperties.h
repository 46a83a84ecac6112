// The Database Properties dialog's settings and the server locks that guard
// them: the structure header ('PRKQ' 0) is locked on the server from the
// opening to the closing of the dialog, and the styles list ('STKQ' 0) while
// it could be fetched with its lock. A second client that finds the header
// locked gets the structure message and no dialog; one that finds only the
// styles locked gets them read-only and leaves them unwritten. Every lock
// taken here is given back on every way out. The form itself is shown by
// the dialog layer through DatabasePropertiesDelegate (set by the program).
// One thread; the dialog yields to the scheduler while it runs, no guard is
// held across it.
#pragma once

#include "app/shell/CompilerSettings.h"
#include "app/shell/EditorSettings.h"
#include "app/shell/PreferencePages.h"
#include "app/shell/PreferencePagesBackup.h"
#include "app/shell/WebServerSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// The structure's styles list ('STKQ' 0): a 16-bit count, then one 114-byte
// entry per style (a 32-byte Pascal name of at most 30 characters, an
// 81-byte Pascal definition line of at most 80, a byte of padding).
struct PropertyStyle {
    std::string name;
    std::string definition;
};
constexpr int32_t kStyleEntrySize = 114;
constexpr int32_t kStyleNameMax = 30;
constexpr int32_t kStyleDefinitionMax = 80;
// The entries of a list; false when its count disagrees with its size
// (entries past the last whole one are not read).
bool ParseStylesList(const std::vector<uint8_t>& bytes, std::vector<PropertyStyle>* styles);
// The list's bytes; names and lines longer than their fields are cut.
std::vector<uint8_t> BuildStylesList(const std::vector<PropertyStyle>& styles);

// The dialog's pages, in the order of its page buttons.
constexpr int16_t kGeneralPage = 1;
constexpr int16_t kInterfacePage = 2;
constexpr int16_t kClientServerPage = 3;
constexpr int16_t kSchedulerPage = 4;
constexpr int16_t kStartupPage = 5;
constexpr int16_t kMemoryPage = 6;
constexpr int16_t kKeysPage = 7;
constexpr int16_t kAccessPage = 8;
constexpr int16_t kOptionsPage = 9;
constexpr int16_t kWebPage = 10;
constexpr int16_t kSoapPage = 11;
constexpr int16_t kMethodEditorPage = 12;
constexpr int16_t kFormEditorPage = 13;
constexpr int16_t kCompilerPage = 14;
// The web server's further settings, reached from the Web page's More.
constexpr int16_t kWebServerPage = 15;
// The Design environment's settings.
constexpr int16_t kDesignPage = 16;
// The open database's backup settings.
constexpr int16_t kBackupPage = kBackupPreferencesPage;
constexpr int16_t kPropertiesPageCount = 17;

// The structure header's switches of the Options page, in its order: the
// flags word's print titles (0x1000), remember (0x0200 clear), integrate
// (0x0040), automatic transactions (0x0080), design access (0x0020 clear),
// password change (0x0002), radio groups (0x0004 clear), forms reloaded
// while printing (0x0008 clear); the bytes' pictures in files (75), the
// thermometer (56), no triggers (9), the older dialogs (8 is 0), the older
// start-up (72 is 0), frame and pattern (bits 0 and 1 of 73), the window
// behind (76) and pictures behind (77).
enum HeaderSwitch : int32_t {
    kPrintTitlesSwitch,
    kRememberSwitch,
    kIntegrateSwitch,
    kAutoTransactionsSwitch,
    kDesignAccessSwitch,
    kChangePasswordSwitch,
    kRadioGroupsSwitch,
    kReloadFormsSwitch,
    kPicturesInFilesSwitch,
    kThermometerSwitch,
    kNoTriggersSwitch,
    kOlderDialogsSwitch,
    kOlderStartupSwitch,
    kFrameSwitch,
    kPatternSwitch,
    kWindowBehindSwitch,
    kPicturesBehindSwitch,
    kHeaderSwitchCount
};

// The settings the dialog shows and stores.
struct DatabasePropertiesValues {
    int16_t page = kGeneralPage;   // the page shown first; the page shown last after the run
    // General.
    int32_t autosaveHours = 0;     // autosave: structure header offset 44, in seconds
    int32_t timeoutSlider = 0;     // timeout: 'tim!' 0 (minutes) in the preferences file, as a slider position
    EditingChoices editing;        // afgenmode, chk_MakeAutoComment, bQueryFormula2003, bQueryFormulaDesigner
    std::vector<PropertyStyle> styles;
    bool stylesReadOnly = false;   // the styles list is held by another client
    // Interface.
    int32_t rightToLeft = 1;       // vCustomMenuRToL: 'RTOL' -1 plus 1 (1 to 3)
    bool showToolbar = false;      // cbShowTool: the main toolbar shown (not stored)
    bool showApplicationWindow = true;   // bShowCust: 'SHCW' -1
    bool printProgress = true;     // bPrintProgress: 'PRPG' -1 (inverted)
    FontSettings fonts;            // regulsize, largesize: the font record 'xfon' 0
    // xdeffont: the structure font as a position in the font list (the two
    // fixed items, then the drawing layer's fonts), and the list.
    int32_t fontItem = 1;
    int32_t shownFontItem = 1;
    // xmethodfont (MethodSize is the record's second size): the method
    // editor's font, the record's second font, as a position in the same
    // list.
    int32_t methodFontItem = 1;
    int32_t shownMethodFontItem = 1;
    std::vector<FontMenuEntry> fontList;
    // The looks as list positions: the structure's (xinterf; only for a
    // structure of a version below 15) and, while it is automatic, those of
    // the Windows and Mac OS platforms (xinterfwin, xinterfmac).
    int32_t structureLook = 1;
    int32_t windowsLook = 1;
    int32_t macLook = 1;
    bool structureLookLocked = false;
    int32_t shownLooks[3] = {1, 1, 1};   // the three as loaded: only a changed one is written
    // Client-server.
    bool publish = true;           // PubInfOpt: 'PUBL' -1
    std::string publicationName;   // PubName: 'PBNM' -1
    std::string serverName;        // vServerName: 'SENM' -1
    bool automaticReconnection = false;   // bAutomaticReconnection: 'AUre' -1
    std::string allowDeny;         // the web allow/deny list 'ALDN' -1 as "+pattern, -pattern"
    std::string storedAllowDeny;   // as it was loaded: an unchanged list is not written
    int32_t networkPort = 19813;   // NetPort: 'SEpo' -1
    // Scheduler: the preset of each of the three settings ('schd' 1 to 3)
    // as a list position (1 to 3 for the presets 0 to 2); with custom
    // values in any of them, the custom switch is on, the lists show 1 and
    // nothing is written.
    bool customScheduler = false;  // vcusto_sched
    int32_t schedulerPresets[3] = {1, 1, 1};   // vscheduler_m, vscheduler_s, vscheduler_w
    // Start-up and access.
    int32_t startup = 1;           // vStartup: structure header bits 14-15 plus 1 (1 to 3)
    bool listUsers = true;         // blistuser: header byte 7 is 0
    bool sortedUsers = false;      // sortedusers: header byte 70
    int32_t textComparison = 0;    // bstrcomp: 'cmps' -2
    int32_t builtComparison = 0;   // 'cmps' -1: a different choice asks first
    bool comparisonLocked = false; // bstrcomp only for privileged users
    TemporaryFolderSetting temporary;   // u_tempuser and temploc: 'tmpm' -1, 'tmpf' -1
    // Memory.
    MemorySettings memory;
    // Keys and sort order.
    KeySettings keys;              // 'KEYS' -1
    int32_t compatibilityItem = 1; // xcompmode: 'DICS' -1 as a list position (1 to 4)
    AsciiSettings ascii;           // v4bytes, vasciizero, vasciinext: 'SHDT' 1, 'ZRNT' 1
    // The sort orders as list positions (1 none) and the codes stored: the
    // client's ('TRI2' 3) and the structure's ('TRI2' -3); a choice left as
    // it was shown keeps its stored code.
    int32_t clientSortOrder = 1;   // xtricres
    int32_t baseSortOrder = 1;     // xtricresbase
    int16_t clientSortCode = 0;
    int16_t baseSortCode = 0;
    std::string sortOrderNames;    // the list as "1 name, 2 name, ..."
    // Access: list positions (from 1). The default user in the user list
    // with its none entry ('dusr' -1); the others in the group list (1 for
    // all): who opens the Design mode (header 66), who owns the structure's
    // privileges (header 48, only the Designer changes it) and who reaches
    // the User mode ('umod' -1).
    int32_t defaultUser = 1;       // DftDBUser
    std::string userNames;         // the user list as "1 name, 2 name, ..."
    int32_t designAccess = 1;      // xkqopen
    int32_t structureOwner = 1;    // xstructpriv
    int32_t userModeOwner = 1;     // xusermodepriv
    std::string groupNames;        // the group list as "1 name, 2 name, ..."
    // Options.
    bool headerSwitches[kHeaderSwitchCount] = {};
    bool accessLocked = false;     // DftDBUser, xkqopen, xusermodepriv: privileged users only
    bool ownerLocked = false;      // xstructpriv: the Designer only
    // Web and SOAP: the web server's settings in the structure; only those
    // changed since the dialog opened are written.
    WebServerSettings web;
    WebServerSettings storedWeb;
    // The method editor's and the form editor's settings (the client's
    // preferences file): the styles and colour indexes of the syntax kinds
    // as edited (a colour typed past 256 is refused when stored), the
    // indentation as typed.
    MethodEditorSettings methodEditor;
    std::string indentation;
    FormEditorSettings formEditor;
    // The compiler's settings: the structure's block ('comp' 1, taken with
    // its server lock; read-only while another client holds it) and
    // compiler method names, the error-file switch of the preferences.
    CompilerOptions compilerOptions;
    CompilerPage compiler;
    bool compilerLocked = false;
    // The Design environment's page: the default output of the methods'
    // listing and flow (the header's flags 0x0800 and 0x0400; neither: no
    // default) and its tools' stored settings (only changed ones of those
    // written when changed).
    bool methodListing = false;    // p_listing
    bool methodFlow = false;       // p_flow
    DesignSettings design;
    DesignSettings shownDesign;
    // What could not be stored, for the user (empty when all was).
    std::string refused;
    // The backup page: the backup subsystem's settings of the open database.
    BackupPageValues backup;
    // The proxy of the program's HTTP client (vSoapUseProxy,
    // vSoapProxyAddress, vSoapProxyPort on the web server's further page):
    // the process-wide settings, taken for the rest of the session when
    // accepted and stored nowhere.
    bool soapUseProxy = true;
    std::string soapProxyHost;
    int32_t soapProxyPort = 80;
};

// Where the proxy of the SOAP page lives: set by the program beside the
// HTTP client. Unset, the page shows the defaults and keeps nothing.
class SoapProxySettingsDelegate {
public:
    virtual ~SoapProxySettingsDelegate() = default;
    virtual void Read(bool* useProxy, std::string* host, int32_t* port) = 0;
    virtual void Write(bool useProxy, const std::string& host, int32_t port) = 0;
};
class NullSoapProxySettingsDelegate final : public SoapProxySettingsDelegate {
public:
    void Read(bool*, std::string*, int32_t*) override {}
    void Write(bool, const std::string&, int32_t) override {}
};
void SetSoapProxySettingsDelegate(SoapProxySettingsDelegate& delegate);
// The proxy typed: false with the reason when the host is longer than 255
// characters or holds a space, or the port lies outside 1 to 65535.
bool CheckSoapProxySettings(const std::string& host, int32_t port, std::string* error);

class DatabasePropertiesDelegate {
public:
    virtual ~DatabasePropertiesDelegate() = default;
    // Runs the form on the values; true when accepted (the edits in *values).
    virtual bool RunDialog(DatabasePropertiesValues* values) = 0;
    // Tells the user the text (the header is locked by another client).
    virtual void ShowMessage(const std::string& text) = 0;
    // Asks whether the new text comparison is wanted; false keeps the
    // dialog open with its edits.
    virtual bool ConfirmComparisonChange(const std::string&) { return true; }
    // The stored looks changed: forms take them and windows are redrawn.
    virtual void ApplyLooks() {}
    // Captures a key combination over the one given (the key-capture
    // dialog); false when none was taken.
    virtual bool AskKeyCombination(KeyCombination*) { return false; }
};
class NullDatabasePropertiesDelegate final : public DatabasePropertiesDelegate {
public:
    bool RunDialog(DatabasePropertiesValues*) override { return false; }
    void ShowMessage(const std::string&) override {}
};
void SetDatabasePropertiesDelegate(DatabasePropertiesDelegate& delegate);
void ResetDatabasePropertiesDelegate();

// The structure messages' list and its item for a locked header.
constexpr int16_t kStructureMessagesList = 302;
constexpr int16_t kHeaderLockedItem = 2;
// The question asked before a changed text comparison is stored.
constexpr int16_t kPropertiesQuestionsList = 1058;
constexpr int16_t kComparisonChangeItem = 10;

// --- the page list (string list 412) ---
// Each item is a page's title followed by options, each after a colon and
// read from the end: a number (a page; 0 or below starts a group), "d" (only
// in the design mode), "m" (never shown on this platform). The items are
// read up to the first empty one; the title "Web" becomes "Web (Client)".
// A page row after a group belongs to it; a group shows the page of its
// first page row (0 without one) and starts collapsed, except the first.
constexpr int16_t kPreferencePagesList = 412;
struct PreferencePageRow {
    std::string title;
    int16_t page = 0;
    bool group = false;
    bool collapsed = false;
};
std::vector<PreferencePageRow> BuildPreferencePageList(const std::vector<std::string>& items, bool design);
// The program's list, built on first use and again when the mode differs
// from the last call's.
const std::vector<PreferencePageRow>& GetPreferencePageList(bool design);
// The page the dialog opens at: the one asked for when the list shows it,
// else the page of the list's first row (the built-in first page when the
// list is empty and the page is none of the dialog's).
int16_t ListedPreferencePage(const std::vector<PreferencePageRow>& rows, int16_t asked);

// Locks the header, loads the settings, runs the dialog and, when it was
// accepted, writes them back; the locks are released in every case. True
// when the dialog was accepted; false when another client holds the header
// (the message shown), when no structure is open, or when it was cancelled.
bool OpenDatabaseProperties(int16_t firstPage, bool design);
// The standard action that opens the dialog.
constexpr int16_t kPreferencesAction = 32;

// The Design environment's way in: the dialog at a page (0: the page shown
// last) in the design mode.
bool ShowDatabaseProperties(int16_t page);

// The pages' own loading and storing (the dialog runs them in its opening
// and, accepted, in its saving).
void LoadKeysPage(DatabasePropertiesValues* values);
// Writes 'KEYS' -1 (modifiers masked); a record not written keeps the
// stored one.
void SaveKeysPage(const DatabasePropertiesValues& values);
// The Set button of a key: the key capture on the key's combination; true
// when one was taken, stored in *keys (its modifiers masked).
bool ChangeKeySetting(KeySettings* keys, KeySetting which);
void LoadMethodEditorPage(DatabasePropertiesValues* values);
// Styles or an indentation that do not read keep the stored ones (the
// reason added to values.refused).
void SaveMethodEditorPage(DatabasePropertiesValues& values);
void LoadFormEditorPage(DatabasePropertiesValues* values);
void SaveFormEditorPage(DatabasePropertiesValues& values);
void LoadPublicationSettings(DatabasePropertiesValues* values);
// The sort-order page: the sort orders of the client and of the structure
// as list positions with the list, the compatibility mode and the
// character settings.
void FillSortOrderPage(DatabasePropertiesValues* values);
// The sort orders chosen anew (within the list), the compatibility mode
// and the character settings.
void SaveSortOrderPage(const DatabasePropertiesValues& values);

// The time sliders: positions 0 to 50 (50: unlimited) against 1 to 1500.
int32_t SliderToTimeout(int32_t position, bool* unlimited);
int32_t TimeoutToSlider(int32_t value, bool unlimited);
