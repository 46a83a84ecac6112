/*
 * Answers the program's questions about ticks, input, clicks, locale, dialogs, ports and font
 * numbers. Calls go down to the toolbox and native layers, or out through replaceable services:
 * the window layer for the screen and main window, sDialogs for the choosers. The constructor
 * creates the tables, takes a first tick count and reads the locale, so the locale getters hand
 * out stored fields; the boolean texts are loaded on demand instead. Click counting depends on the
 * position and ticks that the click before left behind. The version code, font records and dialog
 * pointer are globals, shared beyond any one object.
 */
#include "framework/core/VSystem.h"

#include "framework/core/StringTextForms.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VResourceSource.h"
#include "framework/core/VText.h"
#include "framework/core/VWindowLayerServices.h"
#include "framework/core/ValueTextForms.h"
#include "platform/native/NativeSerialPorts.h"
#include "platform/native/NativeSystem.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbRandom.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

int32_t gOSVersionCode = kOSVersionUnknown;
int32_t gQuickTimeVersion = 0;
// The constructor does not set this; the destructor clears it when it names the object being
// destroyed.
VSystem* gSystem = nullptr;

namespace {

// The headless frame's screen, used while no display layer tells its own.
constexpr int32_t kHeadlessScreenWidth = 1024;
constexpr int32_t kHeadlessScreenHeight = 768;
constexpr int32_t kDocumentAreaMargin = 5;
// How far a click may move and still belong to the click before it.
constexpr int32_t kClickSlop = 2;

// The string list of the texts of false (item 1) and true (item 2).
constexpr int16_t kBooleanTextsListId = 9003;

constexpr uint32_t kDefaultCustomColours[16] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF,
    0x888888, 0x000088, 0x008800, 0x880000, 0x008888, 0x888800, 0x880088, 0xCCCCCC,
};

NullSystemDialogs sNullDialogs;
VSystemDialogs* sDialogs = &sNullDialogs;
// Each dialog is listed with the program's delegate slots.
using DialogSlot = VSystemDialogs::Slot;
constexpr DialogSlot kDialogSlots[] = {DialogSlot::kChooseColor, DialogSlot::kSaveFile, DialogSlot::kOpenFile,
    DialogSlot::kSelectFolder, DialogSlot::kPutFileWithFilter, DialogSlot::kGetFileWithFilter};
// Names and slots pair by position: a new slot needs its entry at the same place in both arrays.
constexpr const char* kDialogSlotNames[] = {"VSystemDialogs.chooseColor", "VSystemDialogs.saveFile",
    "VSystemDialogs.openFile", "VSystemDialogs.selectFolder", "VSystemDialogs.putFileWithFilter",
    "VSystemDialogs.getFileWithFilter"};
// Initialising this constant performs the registration. The lambda reads sDialogs when it is
// called, so it answers for the dialogs installed at that moment.
const bool kDialogSlotsListed = RegisterDelegateSlots(kDialogSlotNames, kDialogSlots,
    [](const void* slot) { return sDialogs->Fills(*static_cast<const DialogSlot*>(slot)); });

struct KeyRange {
    int16_t first;
    int16_t last;
};

// The typing keys by virtual key number, without and with the modifier and
// lock keys (16-20: Shift, Control, Alt, Pause, Caps Lock; 144, 145: Num
// Lock, Scroll Lock; 160-165: the left and right modifiers; 91-93: the
// system and menu keys).
constexpr KeyRange kKeysIgnoringModifiers[] = {
    {3, 3}, {8, 9}, {12, 13}, {19, 19}, {27, 27}, {32, 57}, {65, 90}, {96, 135}, {145, 145},
};
// Pause (19) and Scroll Lock (145) stand in both tables, so they count as typing even when
// modifiers are ignored.
constexpr KeyRange kKeysWithModifiers[] = {
    {3, 3}, {8, 9}, {12, 13}, {16, 20}, {27, 27}, {32, 57}, {65, 93}, {96, 135}, {144, 145},
    {160, 165},
};

template <size_t N>
bool AnyKeyDown(const KeyRange (&ranges)[N])
{
    for (const KeyRange& range : ranges) {
        for (int16_t key = range.first; key <= range.last; ++key) {
            if (TbIsKeyDown(key))
                return true;
        }
    }
    return false;
}

bool IsMacLetter(uint8_t c)
{
    // Above ASCII these are Mac Roman codes: 0x80 to 0x9F are accented letters, 0xAE and 0xBE are
    // Æ and æ, and 0xCB to 0xCF are À, Ã, Õ, Œ and œ.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0x9F) || c == 0xAE
        || c == 0xBE || (c >= 0xCB && c <= 0xCF);
}

bool IsAsciiLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

void ScreenSize(int32_t* width, int32_t* height)
{
    *width = kHeadlessScreenWidth;
    *height = kHeadlessScreenHeight;
    // The headless size is already in place, so it stands when the window layer leaves the two
    // values alone.
    WindowLayerServices().ScreenSize(width, height);
}

// A designator as the system object keeps it: a blank in front when the
// locale's text is not empty and does not begin with one.
void StoreDesignator(const uint16_t* text, VString& out)
{
    // Clearing first means an empty locale text leaves out empty, without a lone blank.
    out.ClearChars(/*shrink=*/false);
    if (text[0] == 0)
        return;
    if (text[0] != ' ')
        out.AppendUniChar(' ');
    out.AppendUniCString(text);
}

void CopyDesignator(const VString& text, uint16_t (&out)[16])
{
    text.ToUniCString(out, 16);
}

} // namespace

void SetSystemDialogs(VSystemDialogs& dialogs)
{
    sDialogs = &dialogs;
}

void ResetSystemDialogs()
{
    sDialogs = &sNullDialogs;
}

void VFontRecord::SetFaceName(const char* name)
{
    char* face = reinterpret_cast<char*>(bytes + kFontRecordFaceNameOffset);
    // Clears all 32 bytes of the field. The copy below writes at most 31, so the last byte stays
    // zero even for a longer name, and a null name leaves the field empty.
    std::memset(face, 0, kFontFaceNameMaxChars + 1);
    if (name != nullptr)
        std::strncpy(face, name, kFontFaceNameMaxChars);
}

bool SwitchIntlDialect(int32_t dialect)
{
    return gIntlManagerRoot != nullptr && gIntlManagerRoot->SetCurrentDialect(dialect, 0);
}

// --- life ---

VSystem::VSystem(const char* localeName)
{
    std::memcpy(fCustomColours, kDefaultCustomColours, sizeof fCustomColours);
    fTypes = std::make_unique<VArrayLong>();
    fAliases = std::make_unique<VArrayLong>();
    fExtensions = std::make_unique<VArrayLong>();
    fTypeFlags = std::make_unique<VArrayBoolean>();
    fAllFonts = std::make_unique<VArrayString>();
    fScalableFonts = std::make_unique<VArrayString>();
    // Click counting compares against this start value; the initial position of -32000 makes a
    // first click at ordinary screen coordinates count as a single one.
    fLastClickTicks = GetTicks();
    fTextServicesDoc = std::make_unique<VTSMTEDoc>();
    ReadLocale(localeName);
    // This system gives the program every service that the newest of the
    // other systems' version checks asks for (visual styles, long paths,
    // the newer shell calls), so it answers as the newest one does.
    gOSVersionCode = kOSVersionVistaOrLater;
}

VSystem::~VSystem()
{
    SetShellItemList(nullptr);
    if (gFontRecords != nullptr) {
        // The array holds plain pointers, so each record is deleted before the array; indices run
        // from 1 to the count.
        for (int32_t i = 1; i <= gFontRecords->GetCount(); ++i)
            delete gFontRecords->GetAt(i);
        delete gFontRecords;
        gFontRecords = nullptr;
    }
    fTextServicesDoc.reset();
    fScalableFonts.reset();
    fAllFonts.reset();
    fTypeFlags.reset();
    fExtensions.reset();
    fAliases.reset();
    fTypes.reset();
    if (gSystem == this)
        gSystem = nullptr;
}

void VSystem::ReadLocale(const char* localeName)
{
    NativeLocaleConventions conventions;
    NativeReadLocaleConventions(localeName, &conventions);
    fDecimalSeparator = conventions.decimalSeparator;
    fThousandsSeparator = conventions.thousandsSeparator;
    fDateSeparator = conventions.dateSeparator;
    fTimeSeparator = conventions.timeSeparator;
    fDateOrder = conventions.dateOrder;
    fFirstDayOfWeek = conventions.firstDayOfWeek;
    StoreDesignator(conventions.morning, fMorning);
    StoreDesignator(conventions.evening, fEvening);
}

// --- time, keys and mouse ---

uint32_t VSystem::TicksOfMilliseconds(uint32_t milliseconds)
{
    // The product wraps at 2^32 before the division, as the count does.
    const uint32_t product = milliseconds * 6u;
    // One second gives 1000 x 6 / 100 = 60 ticks. At 715827883 ms the product wraps to 2, so the
    // tick count starts again from 0.
    return product / 100u;
}

uint32_t VSystem::GetTicks()
{
    return TicksOfMilliseconds(NativeMillisecondCount());
}

bool VSystem::IsShiftDown()
{
    return TbIsKeyDown(kTbVirtualKeyShift);
}

bool VSystem::IsControlDown()
{
    return TbIsKeyDown(kTbVirtualKeyControl);
}

bool VSystem::IsAltDown()
{
    return TbIsKeyDown(kTbVirtualKeyAlt);
}

bool VSystem::IsCapsLockOn()
{
    return TbIsKeyToggled(kTbVirtualKeyCapsLock);
}

bool VSystem::IsNumLockOn()
{
    return TbIsKeyToggled(kTbVirtualKeyNumLock);
}

bool VSystem::IsMouseButtonDown()
{
    return IsLeftButtonDown() || IsRightButtonDown();
}

bool VSystem::IsLeftButtonDown()
{
    return TbIsButtonDown(kTbLeftButton);
}

bool VSystem::IsRightButtonDown()
{
    return TbIsButtonDown(kTbRightButton);
}

void VSystem::GetMousePosition(int32_t* horizontal, int32_t* vertical)
{
    // The toolbox answers in the current port's coordinates; a frame's
    // global origin, which callers subtract, is in screen coordinates.
    Point where{};
    TbGetMouse(&where);
    TbLocalToGlobal(&where);
    if (horizontal != nullptr)
        *horizontal = where.h;
    if (vertical != nullptr)
        *vertical = where.v;
}

bool VSystem::IsKeyDown(bool ignoreModifiers)
{
    return ignoreModifiers ? AnyKeyDown(kKeysIgnoringModifiers) : AnyKeyDown(kKeysWithModifiers);
}

bool VSystem::IsCharOfClass(uint8_t c, int32_t charClass)
{
    switch (charClass) {
    case 0:
        return c == '\t' || c == '\r' || (c >= 0x20 && c != 0x7F);
    case 1:
        return IsMacLetter(c) || IsDigit(c) || c == '_';
    case 2:
        return IsMacLetter(c) || c == '_';
    case 3:
        return IsAsciiLetter(c) || IsDigit(c) || c == '_';
    case 4:
        return IsAsciiLetter(c) || c == '_';
    case 5:
        return IsDigit(c);
    default:
        return false;
    }
}

void VSystem::Beep()
{
    TbSysBeep(0);
}

uint32_t VSystem::GetDoubleClickTicks()
{
    return TbGetDoubleClickTime();
}

uint32_t VSystem::GetCaretTicks()
{
    return TbGetCaretTime();
}

int32_t VSystem::GetOSVersionCode()
{
    // This static call may come before any system object exists; it then settles on the same code
    // that the constructor sets.
    if (gOSVersionCode == kOSVersionUnknown)
        gOSVersionCode = kOSVersionVistaOrLater;
    return gOSVersionCode;
}

int32_t VSystem::RandomInRange(int32_t low, int32_t high)
{
    const int64_t span = int64_t(high) - int64_t(low);
    const int64_t width = span < 0 ? -span : span;
    const int64_t random = int64_t(TbRandom()) + 32768;
    // For low 1 and high 7 the width is 6: a TbRandom of 0 gives 32768 x 6 / 65536 = 3, so the
    // answer is 4; 32767 gives 5 after truncation, so 6.
    return int32_t(int64_t(low) + random * width / 65536);
}

void VSystem::GetLocalDateTime(VLocalDateTime* out)
{
    if (out != nullptr)
        *out = GetLocalDateTimeNow();
}

void VSystem::SetToNow(VValueSingle& date, VValueSingle& time)
{
    // The clock is read once, so date and time describe the same moment even around midnight.
    const VLocalDateTime now = GetLocalDateTimeNow();
    VDateRecord today{};
    today.day = now.day;
    today.month = now.month;
    today.year = now.year;
    date.SetDate(&today);
    // Seconds since midnight: 13:05:09 is 46800 + 300 + 9 = 47109.
    time.SetTime(int32_t(now.hour) * 3600 + int32_t(now.minute) * 60 + int32_t(now.second));
}

// --- screen and main window ---

int32_t VSystem::GetMenuBarHeight() const
{
    return WindowLayerServices().MenuBarHeight();
}

void* VSystem::GetMainWindow() const
{
    void* window = nullptr;
    void* data = nullptr;
    if (WindowLayerServices().MainWindowRecord(&window, &data))
        return window;
    return WindowLayerServices().ForegroundTopWindow();
}

void* VSystem::GetMainWindowData() const
{
    void* window = nullptr;
    void* data = nullptr;
    if (WindowLayerServices().MainWindowRecord(&window, &data))
        return data;
    return nullptr;
}

void VSystem::GetMainClientRect(VSystemRect* out) const
{
    if (out == nullptr)
        return;
    void* window = GetMainWindow();
    // A window whose client rectangle cannot be had is treated like no window: the rectangle
    // becomes the whole screen at origin (0, 0).
    if (window != nullptr && WindowLayerServices().ClientRect(window, out))
        return;
    // The headless frame fills the screen.
    out->left = 0;
    out->top = 0;
    ScreenSize(&out->width, &out->height);
}

void VSystem::GetDocumentArea(VSystemRect* out) const
{
    if (out == nullptr)
        return;
    // Starts from the client area and shrinks it in steps. With 1024 x 768 at (0, 0), a menu bar
    // of 20 and no docked bars, the menu bar leaves top 20 and height 748; the margin then gives
    // left 5, top 25, width 1014 and height 738.
    GetMainClientRect(out);
    const int32_t menuBar = GetMenuBarHeight();
    out->top += menuBar;
    out->height -= menuBar;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    WindowLayerServices().DockedBarExtents(&left, &top, &right, &bottom);
    out->left += left + kDocumentAreaMargin;
    out->top += top + kDocumentAreaMargin;
    out->width -= left + right + 2 * kDocumentAreaMargin;
    out->height -= top + bottom + 2 * kDocumentAreaMargin;
    // Bars larger than the window would give a negative extent; it is held at 0 while the origin
    // stays where the bars pushed it.
    if (out->width < 0)
        out->width = 0;
    if (out->height < 0)
        out->height = 0;
}

void VSystem::GetScreenRect(VSystemRect* out) const
{
    if (out == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    ScreenSize(&width, &height);
    out->left = 0;
    out->top = 0;
    // The extent is one less than the pixel count: the headless 1024 x 768 screen answers 1023 x
    // 767, and GetScreenWidth and GetScreenHeight pass those values on.
    out->width = width - 1;
    out->height = height - 1;
}

int32_t VSystem::GetScreenWidth() const
{
    VSystemRect screen{};
    GetScreenRect(&screen);
    return screen.width;
}

int32_t VSystem::GetScreenHeight() const
{
    VSystemRect screen{};
    GetScreenRect(&screen);
    return screen.height;
}

// --- clicks ---

void VSystem::GetLastClickPosition(int32_t* horizontal, int32_t* vertical) const
{
    if (horizontal != nullptr)
        *horizontal = fLastClickHorizontal;
    if (vertical != nullptr)
        *vertical = fLastClickVertical;
}

// Compares the click with the one before it and keeps fClickCount as the number of follow-up
// clicks, so 0 there means a single click. Each new click becomes the reference for the next, so a
// series may drift further than the slop from where it began.
int16_t VSystem::CountClicks(const VClic& click)
{
    if (click.WasCounted())
        return 0;
    int32_t horizontal = 0;
    int32_t vertical = 0;
    click.GetPosition(&horizontal, &vertical);
    const uint32_t ticks = click.GetTicks();
    // A click with the same position and ticks as the last one is taken as that click: the count
    // is returned again and not raised.
    if (horizontal != fLastClickHorizontal || vertical != fLastClickVertical || ticks != fLastClickTicks) {
        // The 64-bit differences cannot overflow for any pair of 32-bit positions. A move of 2 on
        // either axis can still join the series; 3 starts a new one.
        const int64_t dh = int64_t(horizontal) - fLastClickHorizontal;
        const int64_t dv = int64_t(vertical) - fLastClickVertical;
        if (dh > kClickSlop || dh < -kClickSlop || dv > kClickSlop || dv < -kClickSlop)
            fClickCount = 0;
        else if (ticks - fLastClickTicks < GetDoubleClickTicks())
            fClickCount = fClickCount < 32766 ? fClickCount + 1 : fClickCount;
        else
            fClickCount = 0;
        fLastClickHorizontal = horizontal;
        fLastClickVertical = vertical;
        fLastClickTicks = ticks;
    }
    // The cap of 32766 keeps this sum within int16_t, whose largest value is 32767.
    return int16_t(fClickCount + 1);
}

// --- locale ---

void VSystem::GetTextLocale(VSystemTextLocale* out) const
{
    if (out == nullptr)
        return;
    out->decimalSeparator = fDecimalSeparator;
    out->thousandsSeparator = fThousandsSeparator;
    out->dateSeparator = fDateSeparator;
    out->timeSeparator = fTimeSeparator;
    out->dateOrder = fDateOrder;
    CopyDesignator(fMorning, out->morning);
    CopyDesignator(fEvening, out->evening);
}

void VSystem::GetBooleanText(VString& out, bool value)
{
    // The false text doubles as the loaded mark for both texts, so the resource is asked again on
    // each call while that text is empty.
    if (fFalseText.GetLength() == 0) {
        VResourceSource* file = FrameworkResources();
        if (file != nullptr) {
            file->GetString(&fFalseText, kBooleanTextsListId, 1);
            file->GetString(&fTrueText, kBooleanTextsListId, 2);
        }
    }
    if (fFalseText.GetLength() == 0) {
        // The program's resource file lacks the list: the English words,
        // rather than an empty text that would read back as neither value.
        out.FromAnsiCString(value ? "True" : "False");
        return;
    }
    out.FromString(value ? fTrueText : fFalseText);
}

// --- the program and the system ---

bool VSystem::ListSerialPorts(VArrayLong& numbers, VArrayString& names) const
{
    return ListSerialPortsIn(nullptr, numbers, names);
}

bool VSystem::ListSerialPortsIn(const char* deviceFolder, VArrayLong& numbers, VArrayString& names) const
{
    // Number and name at the same index describe one port, so both arrays are emptied and filled
    // together.
    numbers.Clear();
    names.Clear();
    for (const NativeSerialPort& port : NativeListSerialPorts(deviceFolder)) {
        VText name;
        name.FromChars(port.path.c_str(), 0, int32_t(port.path.size()), kCharSetUTF8);
        numbers.AppendLong(port.number, /*synchronized=*/false);
        names.AppendString(name, /*synchronized=*/false);
    }
    return true;
}

void* VSystem::EngineCall(int32_t value) const
{
    return EngineServices().QueryValue(value);
}

// --- dialogs ---

bool VSystem::ChooseColor(uint32_t* colour)
{
    if (colour == nullptr)
        return false;
    // The dialog works on a copy, so *colour keeps its value unless the answer is true. Confirming
    // the colour already set counts as no change and returns false, but changes the dialog made to
    // the custom colours stay.
    uint32_t chosen = *colour;
    if (!sDialogs->ChooseColor(&chosen, fCustomColours) || chosen == *colour)
        return false;
    *colour = chosen;
    return true;
}

VFile* VSystem::PutFileDialog(const VString* defaultName, VFileDialogFilter* filter)
{
    return sDialogs->SaveFile(defaultName, filter);
}

VFile* VSystem::GetFileDialog(VFileDialogFilter* filter, VListOf<VFile*>* list)
{
    return sDialogs->OpenFile(filter, list);
}

VFolder* VSystem::SelectFolderDialog(const VString* prompt)
{
    if (prompt == nullptr)
        return nullptr;
    return sDialogs->SelectFolder(prompt);
}

VFile* VSystem::PutFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex,
    const VFile* defaultFile)
{
    return sDialogs->PutFileWithFilter(file, filterId, filterIndex, defaultFile);
}

VFile* VSystem::GetFileWithFilter(VResourceSource* file, int16_t filterId, int32_t* filterIndex,
    const VFile* defaultFile)
{
    return sDialogs->GetFileWithFilter(file, filterId, filterIndex, defaultFile);
}

// Resolves the filter's name to a resource number, then takes the same path as the calls by
// number. The flag picks both the resource type searched and the dialog, so the two stay matched.
VFile* VSystem::NamedFilterDialog(bool put, VResourceSource* file, const VString& filterName,
    int32_t* filterIndex, const VFile* defaultFile)
{
    const uint32_t type = put ? FourCC("FPUT") : FourCC("FGET");
    // With no file there is nothing to search, so the number is -1 and the dialog is still called
    // with it.
    const int16_t id = file != nullptr ? file->GetIDByName(type, &filterName) : int16_t(-1);
    return put ? PutFileWithFilter(file, id, filterIndex, defaultFile)
               : GetFileWithFilter(file, id, filterIndex, defaultFile);
}

VFile* VSystem::PutFileWithFilterNamed(VResourceSource* file, const VString& filterName, int32_t* filterIndex,
    const VFile* defaultFile)
{
    return NamedFilterDialog(/*put=*/true, file, filterName, filterIndex, defaultFile);
}

VFile* VSystem::GetFileWithFilterNamed(VResourceSource* file, const VString& filterName, int32_t* filterIndex,
    const VFile* defaultFile)
{
    return NamedFilterDialog(/*put=*/false, file, filterName, filterIndex, defaultFile);
}

// Takes ownership of list, which must come from the C allocator since free releases it. Setting
// the list already held must not free it, or the stored pointer would dangle.
void VSystem::SetShellItemList(void* list)
{
    if (fShellItemList != nullptr && fShellItemList != list)
        std::free(fShellItemList);
    fShellItemList = list;
}

// --- fonts by number ---

void VSystem::GetFontName(int16_t fontId, VString& out) const
{
    unsigned char name[256];
    TbGetFontName(fontId, name);
    out.FromMacPString(name);
}

int16_t VSystem::GetFontId(const VString& name) const
{
    unsigned char pascal[256];
    name.ToPString(pascal, 256, kCharSetMacRoman);
    // Preset so that the system font is the answer if the toolbox leaves number unwritten.
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(pascal, &number);
    return number;
}
