// The framework's object of operating-system services, one from the
// framework start-up to its shutdown (gSystem): ticks, key and mouse state,
// the operating-system version code, the locale's separators and texts, the
// table of Mac file types and their extensions, the installed font
// families, double-click counting, the colour chooser, serial-port
// discovery and thin entries to the file dialogs.
//
// What the screen, the dialogs and the fonts need comes from the layers
// above, through hook tables they register: the display (screen size, main
// window, menu bar, docked bars), the dialogs (colour chooser, file and
// folder dialogs) and the font service. Unset, the screen is a headless
// 1024 x 768 frame without windows, every dialog is cancelled and no font
// family is installed.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"

#include <memory>

template <typename T>
class VArrayListOf;
template <typename T>
class VListOf;
class VArrayBoolean;
class VArrayLong;
class VArrayString;
class VClic;
class VFile;
class VFileDialogFilter;
class VFolder;
class VResourceSource;
struct VLocalDateTime;
struct VSystemTextLocale;

// --- the operating-system version code (gOSVersionCode) ---
constexpr int32_t kOSVersionUnknown = 0;
constexpr int32_t kOSVersionWin32s = 1;
constexpr int32_t kOSVersionNT3 = 2;
constexpr int32_t kOSVersionWindows3 = 3;
constexpr int32_t kOSVersionNT4 = 4;
constexpr int32_t kOSVersionWindows9x = 5;
constexpr int32_t kOSVersion2000 = 6;
constexpr int32_t kOSVersionXP = 7;
constexpr int32_t kOSVersionVistaOrLater = 8;

// The code the system object determined; 0 before.
extern int32_t gOSVersionCode;
// The drawing layer's QuickTime version; 0 when it is not available.
extern int32_t gQuickTimeVersion;

// --- font records ---
// A font family as the font enumeration delivers it: 156 bytes, the
// logical font (output precision at byte 24, the face name at byte 28: at
// most 31 ANSI characters and a zero), then the full name and the style.
constexpr int32_t kFontRecordSize = 156;
constexpr int32_t kFontRecordOutPrecisionOffset = 24;
constexpr int32_t kFontRecordFaceNameOffset = 28;
constexpr int32_t kFontFaceNameMaxChars = 31;

struct VFontRecord {
    uint8_t bytes[kFontRecordSize];

    // The face name, always zero-terminated.
    const char* FaceName() const { return reinterpret_cast<const char*>(bytes + kFontRecordFaceNameOffset); }
    // Copies at most 31 characters and terminates them.
    void SetFaceName(const char* name);
    uint8_t OutputPrecision() const { return bytes[kFontRecordOutPrecisionOffset]; }
    // Families above precision 1 (outline fonts) scale to any size.
    bool IsScalable() const { return OutputPrecision() > 1; }
};

// --- a rectangle as the system object answers it: origin, then extent ---
struct VSystemRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// --- the hooks of the layers above ---
// The dialogs the system object runs, handed in by the program's dialog
// layer. The null dialogs show nothing: every dialog is cancelled.
class VSystemDialogs {
public:
    // Each routine, as the start-up check lists it.
    enum class Slot { kChooseColor, kSaveFile, kOpenFile, kSelectFolder, kPutFileWithFilter, kGetFileWithFilter };
    virtual ~VSystemDialogs() = default;
    // Whether the dialogs run the slot's dialog themselves (rather than
    // cancelling it as the null dialogs do).
    virtual bool Fills(Slot slot) const = 0;
    // Runs the colour dialog from *colour with the 16 custom colours (which
    // it may change); true when confirmed, with the chosen colour in *colour.
    virtual bool ChooseColor(uint32_t* colour, uint32_t* customColours) { return false; }
    virtual VFile* SaveFile(const VString* defaultName, VFileDialogFilter* filter) { return nullptr; }
    virtual VFile* OpenFile(VFileDialogFilter* filter, VListOf<VFile*>* list) { return nullptr; }
    virtual VFolder* SelectFolder(const VString* prompt) { return nullptr; }
    // Build the filter from the file's 'FPUT' or 'FGET' resource, run the
    // dialog and report the chosen filter's index.
    virtual VFile* PutFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex,
        const VFile* defaultFile)
    {
        return nullptr;
    }
    virtual VFile* GetFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex,
        const VFile* defaultFile)
    {
        return nullptr;
    }
};
class NullSystemDialogs final : public VSystemDialogs {
public:
    bool Fills(Slot) const override { return false; }
};
// The dialogs must outlive their use; Reset returns to the null ones.
void SetSystemDialogs(VSystemDialogs& dialogs);
void ResetSystemDialogs();

using VFontFamilyVisitor = void (*)(const VFontRecord& record, void* visitorContext);
// The font families the font lists come from, handed in by the graphics
// layer. The null service knows no device, so the lists stay empty.
class VFontService {
public:
    virtual ~VFontService() = default;
    // Visits every font family of the screen (printer false) or of the
    // default printer (true); false when there is no such device.
    virtual bool EnumerateFamilies(bool printer, VFontFamilyVisitor visit, void* visitorContext) = 0;
};
class NullFontService final : public VFontService {
public:
    bool EnumerateFamilies(bool, VFontFamilyVisitor, void*) override { return false; }
};
// The service must outlive its use; Reset returns to the null one.
void SetFontService(VFontService& service);
void ResetFontService();

// The platform's text-services document of the method editor: attaching,
// activating and deactivating do nothing on this platform.
class VTSMTEDoc : public VObject {
public:
    void Attach(void* view) {}
    void Activate() {}
    void Deactivate() {}
};

// The file type that passes every question unchanged.
constexpr uint32_t kFileTypeAny = 0x3F3F3F3F;   // '????'

class VSystem : public VObject {
public:
    // Reads the locale (the user's when localeName is null) and sets the
    // operating-system version code.
    explicit VSystem(const char* localeName = nullptr);
    ~VSystem() override;

    VSystem(const VSystem&) = delete;
    VSystem& operator=(const VSystem&) = delete;

    // --- time, keys and mouse ---
    // The system's millisecond count x 6, modulo 2^32, / 100.
    static uint32_t GetTicks();
    static uint32_t TicksOfMilliseconds(uint32_t milliseconds);
    static bool IsShiftDown();
    static bool IsControlDown();
    static bool IsAltDown();
    static bool IsCapsLockOn();
    static bool IsNumLockOn();
    static bool IsMouseButtonDown();
    static bool IsLeftButtonDown();
    static bool IsRightButtonDown();
    // The mouse in screen coordinates, whatever port is current.
    static void GetMousePosition(int32_t* horizontal, int32_t* vertical);
    // True when any key of the typing ranges is down; with ignoreModifiers
    // the modifier and lock keys do not count.
    static bool IsKeyDown(bool ignoreModifiers);
    // Classes of a Mac-character-set byte: 0 printable (and tab, return),
    // 1 letter, digit or '_', 2 letter or '_', 3 and 4 the same in ASCII
    // only, 5 digit; any other class is false.
    static bool IsCharOfClass(uint8_t byte, int32_t charClass);
    static void Beep();
    static uint32_t GetDoubleClickTicks();
    static uint32_t GetCaretTicks();
    static uint32_t GetTipDelay() { return 30; }
    static int32_t GetOSVersionCode();
    // low + ((TbRandom + 32768) x |high - low|) / 65536.
    static int32_t RandomInRange(int32_t low, int32_t high);
    static void GetLocalDateTime(VLocalDateTime* out);
    static void SetToNow(VValueSingle& date, VValueSingle& time);

    // --- screen and main window ---
    int32_t GetMenuBarHeight() const;
    void* GetMainWindow() const;
    void* GetMainWindowData() const;
    void GetMainClientRect(VSystemRect* out) const;
    // The main client area less the menu bar, the docked bars and a margin
    // of 5 pixels on every side.
    void GetDocumentArea(VSystemRect* out) const;
    // Origin (0, 0), extent (screen width - 1, screen height - 1).
    void GetScreenRect(VSystemRect* out) const;
    int32_t GetScreenWidth() const;
    int32_t GetScreenHeight() const;

    // --- clicks ---
    void GetLastClickPosition(int32_t* horizontal, int32_t* vertical) const;
    // 1 for a single click, 2 for a double click and so on; 0 for a click
    // counted already.
    int16_t CountClicks(const VClic& click);

    // --- locale ---
    UniChar GetDecimalSeparator() const { return fDecimalSeparator; }
    UniChar GetThousandsSeparator() const { return fThousandsSeparator; }
    UniChar GetDateSeparator() const { return fDateSeparator; }
    UniChar GetTimeSeparator() const { return fTimeSeparator; }
    // Stored with a blank in front when not empty.
    const VString& GetMorningText() const { return fMorning; }
    const VString& GetEveningText() const { return fEvening; }
    int32_t GetFirstDayOfWeek() const { return fFirstDayOfWeek; }
    // 0 month-day-year, 1 day-month-year, 2 year-month-day.
    int32_t GetDateOrder() const { return fDateOrder; }
    // The locale as the text forms take it.
    void GetTextLocale(VSystemTextLocale* out) const;
    // The text of true or false, from string list 9003 of the framework's
    // current resource file (item 1 false, item 2 true), loaded while the
    // false text is empty.
    void GetBooleanText(VString& out, bool value);

    // --- the program and the system ---
    // The program's own file; null when the system does not tell.
    VFile* GetApplicationFile() const;
    // Clears both arrays, then appends every serial port that opens now.
    bool ListSerialPorts(VArrayLong& numbers, VArrayString& names) const;
    bool ListSerialPortsIn(const char* deviceFolder, VArrayLong& numbers, VArrayString& names) const;
    bool IsQuickTimeAvailable() const { return gQuickTimeVersion > 0; }
    void* EngineCall(int32_t value) const;
    void TextInputHook(int32_t ignored) {}
    void TextInputHook2(int32_t ignored) {}
    VTSMTEDoc* GetTextServicesDoc() const { return fTextServicesDoc.get(); }

    // --- dialogs ---
    bool ChooseColor(uint32_t* colour);
    const uint32_t* GetCustomColours() const { return fCustomColours; }
    VFile* PutFileDialog(const VString* defaultName, VFileDialogFilter* filter);
    VFile* GetFileDialog(VFileDialogFilter* filter, VListOf<VFile*>* list);
    VFolder* SelectFolderDialog(const VString* prompt);
    VFile* PutFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex, const VFile* defaultFile);
    VFile* GetFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex, const VFile* defaultFile);
    VFile* PutFileWithFilterNamed(VResourceSource* file, const VString& filterName, int32_t* filterIndex,
        const VFile* defaultFile);
    VFile* GetFileWithFilterNamed(VResourceSource* file, const VString& filterName, int32_t* filterIndex,
        const VFile* defaultFile);
    // The folder dialog's last item list (a block of the C allocator, as
    // the shell allocator is on this system): the previous one is freed.
    void SetShellItemList(void* list);
    void* GetShellItemList() const { return fShellItemList; }

    // --- fonts ---
    // The screen's families, then the default printer's that are not in
    // the list yet; both name lists and the font records sorted.
    void FillFontLists();
    // All families when all is set, else the scalable ones; the system
    // object keeps the list.
    VArrayString* GetFontNameList(bool all) const;
    void GetFontName(int16_t fontId, VString& out) const;
    int16_t GetFontId(const VString& name) const;
    // The record of a face name (at most 31 characters, case ignored); with
    // create, a zero-filled record carrying only the name is added when
    // there is none. Null otherwise.
    VFontRecord* FindFontRecord(const VString& name, bool create);

    // --- file types ---
    // Appends the rows of every 'FMAP' resource of the file, then the row
    // {'????', '????', 0, false}.
    void LoadFileTypes(VResourceSource* file);
    bool HasFileType(uint32_t type) const;
    uint32_t GetExtensionForType(uint32_t type) const;
    uint32_t GetTypeForExtension(uint32_t extension) const;
    uint32_t GetAliasForType(uint32_t type) const;
    bool GetTypeFlag(uint32_t type) const;
    uint32_t GetTypeForCode(uint32_t code, bool flag, const VString* fileName) const;
    void AddFileType(uint32_t type, uint32_t extension, uint32_t alias);
    void RemoveFileType(uint32_t type);
    uint32_t MakeTypeForCode(uint32_t alias);
    uint32_t MakeTypeForExtension(uint32_t extension);
    int32_t CountFileTypes() const;
    static void NormalizeTypeCode(uint32_t* code);
    static uint32_t ExtensionCodeOfName(const VString& name);

private:
    void ReadLocale(const char* localeName);
    // Index (1-based) of the code in a column from start on; -1 when absent.
    static int32_t FindCode(const VArrayLong& column, uint32_t code, int32_t start);
    void AppendFileType(uint32_t type, uint32_t alias, uint32_t extension, bool flag);
    uint32_t NewTypeCode() const;
    void AddFontFamily(const VFontRecord& record, bool onlyNew);
    static void VisitFontFamily(const VFontRecord& record, void* visitorContext);
    VFile* NamedFilterDialog(bool put, VResourceSource* file, const VString& filterName,
        int32_t* filterIndex, const VFile* defaultFile);

    void* fShellItemList = nullptr;
    uint32_t fCustomColours[16];
    std::unique_ptr<VArrayLong> fTypes;
    std::unique_ptr<VArrayLong> fAliases;
    std::unique_ptr<VArrayLong> fExtensions;
    std::unique_ptr<VArrayBoolean> fTypeFlags;
    std::unique_ptr<VArrayString> fAllFonts;
    std::unique_ptr<VArrayString> fScalableFonts;
    int32_t fLastClickHorizontal = -32000;
    int32_t fLastClickVertical = -32000;
    uint32_t fLastClickTicks = 0;
    int32_t fClickCount = 0;
    UniChar fDecimalSeparator = '.';
    UniChar fThousandsSeparator = ',';
    UniChar fDateSeparator = '/';
    UniChar fTimeSeparator = ':';
    VStr<16> fMorning;
    VStr<16> fEvening;
    VStr<255> fFalseText;
    VStr<255> fTrueText;
    int32_t fFirstDayOfWeek = 0;
    int32_t fDateOrder = 0;
    std::unique_ptr<VTSMTEDoc> fTextServicesDoc;
};

// The one system object; null outside the framework's start-up and shutdown.
extern VSystem* gSystem;

// The font records of the installed families, sorted by face name; null
// until the font lists are filled or a record is created.
extern VArrayListOf<VFontRecord*>* gFontRecords;

// Makes the dialect's international manager the current one.
bool SwitchIntlDialect(int32_t dialect);
