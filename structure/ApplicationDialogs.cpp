/*
 * Opens and runs internal forms on behalf of dialog objects, and supplies the text, title, picture
 * and placement helpers they share. Work that belongs to other layers goes through one hook table,
 * sHooks, and each use tests its pointer first, so an unset hook leads to a plain fallback. A
 * dialog object needs CreateDialogRecord before Open, which looks up the form's id, calls the open
 * hook and lets the subclass fill the form inside an update. A modeless dialog's events enter at
 * ModelessDialogEventHandler, go out through the dispatch hook with ForwardFormEventToOwner as
 * callback, and may end with the owner being deleted.
 */
#include "structure/ApplicationDialogs.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPortColor.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The one table all calls here read. Its context is handed to each hook as the last argument.
ApplicationDialogHooks sHooks;

// Reports whether any hook is set; context alone does not count. A hook added to the table has to
// be added to this list too, or setting only that one goes unreported.
const HookTableRegistration kApplicationDialogHooksRegistration("ApplicationDialogHooks", [] {
    return AnyHookSet(sHooks.openDialog, sHooks.runDialog, sHooks.beginDialogUpdate, sHooks.endDialogUpdate,
        sHooks.enableDialogObject, sHooks.dialogObjectEnterable, sHooks.setDialogObjectEnterable,
        sHooks.setObjectState, sHooks.getWindowTextEdit, sHooks.getDialogText, sHooks.setTextArray,
        sHooks.setWordArray, sHooks.dispatchDialogEvent, sHooks.sendDialogEvent36, sHooks.setNextWindowKind,
        sHooks.findWindowAt, sHooks.menuSelect, sHooks.runFormulaEditor, sHooks.setDrawColorsRGB,
        sHooks.iconList, sHooks.printingBusy, sHooks.abortPrinting, sHooks.textWidth);
});

bool SameName(const char* a, const char* b)
{
    // A null name matches nothing, not even another null, so callers can pass an absent name
    // without testing it.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

void CopyPString(unsigned char* out, const unsigned char* text)
{
    if (text == nullptr) {
        out[0] = 0;
        return;
    }
    // Copies the length byte and the characters, up to 256 bytes in all, so out needs that room.
    // The two buffers must not overlap.
    std::memcpy(out, text, size_t(text[0]) + 1);
}

// Writes the bytes as a Pascal string of at most maximum characters.
void StoreTitle(unsigned char* out, int32_t maximum, const std::vector<unsigned char>& text)
{
    // The inner clamp keeps the count within a Pascal length byte: 40 characters with a maximum of
    // 31 store 31, and a negative maximum stores an empty string.
    const int32_t n = std::clamp<int32_t>(int32_t(text.size()), 0, std::clamp<int32_t>(maximum, 0, 255));
    out[0] = uint8_t(n);
    if (n > 0)
        std::memcpy(out + 1, text.data(), size_t(n));
}

void AppendPString(std::vector<unsigned char>& text, const unsigned char* part)
{
    // The length byte is left out, since the vector keeps its own size and StoreTitle writes a new
    // length at the end.
    text.insert(text.end(), part + 1, part + 1 + part[0]);
}

// The installed fonts' measure of the text in the port's font, size and
// face. Condensed text loses a pixel of spacing per character, as the
// toolbox draws it.
int32_t MeasureWithFonts(GrafPtr port, const unsigned char* text, int32_t length)
{
    // Empty text is answered before a font is made for it.
    if (length <= 0)
        return 0;
    NativeFontDescription description;
    unsigned char name[256] = {};
    TbGetFontName(port->txFont, name);
    const size_t nameLength = std::min<size_t>(name[0], kNativeFontFaceNameMax);
    std::memcpy(description.faceName, name + 1, nameLength);
    // A size of 0 or less counts as 12, so the description gets a height of -12.
    description.height = -(port->txSize > 0 ? port->txSize : 12);
    description.weight = (port->txFace & kTbFaceBold) != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = (port->txFace & kTbFaceItalic) != 0 ? 1 : 0;
    NativeFontRef font = NativeFontCreate(description);
    unsigned char pascal[256];
    // Only the first 255 bytes are measured, because the conversion below starts from a Pascal
    // string.
    pascal[0] = uint8_t(std::min(length, int32_t(255)));
    std::memcpy(pascal + 1, text, pascal[0]);
    VStr<255> converted;
    converted.FromMacPString(pascal);
    std::vector<uint16_t> units;
    for (int32_t i = 1; i <= converted.GetLength(); ++i)
        units.push_back(converted.GetUniChar(i));
    // Without a font each character counts as 7 pixels: ten characters give 70, or 60 once the
    // condensed face takes its pixel from each.
    int64_t width = font != nullptr ? NativeFontTextWidth(font, units.data(), int32_t(units.size()))
                                    : int64_t(units.size()) * 7;
    NativeFontDelete(font);
    if ((port->txFace & kTbFaceCondense) != 0)
        width -= int64_t(units.size());
    return int32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
}

int32_t TitleWidth(GrafPtr port, const std::vector<unsigned char>& text)
{
    // The hook replaces the font measure altogether and gets the whole text, without the 255-byte
    // cut.
    if (sHooks.textWidth != nullptr)
        return sHooks.textWidth(port, text.data(), int32_t(text.size()), sHooks.context);
    return MeasureWithFonts(port, text.data(), int32_t(text.size()));
}

} // namespace

void SetApplicationDialogHooks(const ApplicationDialogHooks& hooks)
{
    // The whole table is replaced, so hooks left null in the new one become unset. To change a
    // single hook, copy the current table, alter the copy and set that.
    sHooks = hooks;
}

const ApplicationDialogHooks& GetApplicationDialogHooks()
{
    // This is a reference to the live table, not a snapshot; a later SetApplicationDialogHooks
    // shows through it.
    return sHooks;
}

// --- the dialog-by-name layer ---

bool OpenDialog(DialogRecord* dialog, const unsigned char* formName, int16_t formId, const Rect& rect, int16_t mode,
    int16_t windowKind, bool keepHidden)
{
    return dialog != nullptr && sHooks.openDialog != nullptr &&
        sHooks.openDialog(dialog, formName, formId, rect, mode, windowKind, keepHidden, sHooks.context);
}

int32_t RunDialog(DialogRecord* dialog)
{
    // 0 also covers a null dialog and an unset hook, so callers cannot tell these from a dialog
    // that ended with 0.
    return dialog != nullptr && sHooks.runDialog != nullptr ? sHooks.runDialog(dialog, sHooks.context) : 0;
}

void BeginDialogUpdate(DialogRecord* dialog)
{
    if (dialog != nullptr && sHooks.beginDialogUpdate != nullptr)
        sHooks.beginDialogUpdate(dialog, sHooks.context);
}

void EndDialogUpdate(DialogRecord* dialog)
{
    if (dialog != nullptr && sHooks.endDialogUpdate != nullptr)
        sHooks.endDialogUpdate(dialog, sHooks.context);
}

void EnableDialogObject(DialogRecord* dialog, const char* object, bool enabled)
{
    if (dialog != nullptr && object != nullptr && sHooks.enableDialogObject != nullptr)
        sHooks.enableDialogObject(dialog, object, enabled, sHooks.context);
}

void SetDialogObjectEnterable(DialogRecord* dialog, const char* object, bool enterable)
{
    if (dialog != nullptr && object != nullptr && sHooks.setDialogObjectEnterable != nullptr)
        sHooks.setDialogObjectEnterable(dialog, object, enterable, sHooks.context);
}

bool GetDialogText(DialogRecord* dialog, const char* variable, unsigned char* out)
{
    // Emptied before any test, so the caller can read out whatever the answer is.
    out[0] = 0;
    return dialog != nullptr && variable != nullptr && sHooks.getDialogText != nullptr &&
        sHooks.getDialogText(dialog, variable, out, sHooks.context);
}

bool DispatchDialogEvent(DialogRecord* dialog, const TbEventRecord& event, DialogFormEventForward forward,
    char* hitObject, int32_t* hitData)
{
    // Both results are cleared first because ModelessDialogEventHandler ignores the answer and
    // looks only at whether the name is empty.
    hitObject[0] = 0;
    *hitData = 0;
    return dialog != nullptr && sHooks.dispatchDialogEvent != nullptr &&
        sHooks.dispatchDialogEvent(dialog, event, forward, hitObject, hitData, sHooks.context);
}

void SendDialogEvent36(DialogRecord* dialog, int16_t menu, int16_t item)
{
    if (dialog != nullptr && sHooks.sendDialogEvent36 != nullptr)
        sHooks.sendDialogEvent36(dialog, menu, item, sHooks.context);
}

bool RunFormulaEditor(Handle formula, int16_t table, uint32_t kind, int32_t first, int32_t second)
{
    return sHooks.runFormulaEditor != nullptr &&
        sHooks.runFormulaEditor(formula, table, kind, first, second, sHooks.context);
}

void SetDrawColorsRGB(int32_t fore, int32_t back)
{
    if (sHooks.setDrawColorsRGB != nullptr)
        sHooks.setDrawColorsRGB(fore, back, sHooks.context);
}

bool GetWindowTextEdit(DialogRecord* dialog, DialogTextEdit* out)
{
    *out = DialogTextEdit{};
    return dialog != nullptr && sHooks.getWindowTextEdit != nullptr &&
        sHooks.getWindowTextEdit(dialog, &out->variable, &out->record, sHooks.context);
}

int16_t AbortPrinting()
{
    return sHooks.abortPrinting != nullptr ? sHooks.abortPrinting(sHooks.context) : int16_t(0);
}

Rect GetScreenBounds()
{
    Rect bounds{0, 0, 0, 0};
    if (gSystem == nullptr)
        return bounds;
    // The system's screen rectangle gives the last pixel's coordinates.
    VSystemRect screen{};
    gSystem->GetScreenRect(&screen);
    // One is added so that right and bottom lie just past the last pixel: a width of 1919 from
    // left 0 gives a right edge of 1920.
    screen.width += 1;
    screen.height += 1;
    // Rect holds 16-bit coordinates, so an edge at 40000 is stored as 32767 instead of wrapping to
    // a negative number.
    bounds.top = int16_t(std::clamp<int32_t>(screen.top, INT16_MIN, INT16_MAX));
    bounds.left = int16_t(std::clamp<int32_t>(screen.left, INT16_MIN, INT16_MAX));
    bounds.bottom = int16_t(std::clamp<int32_t>(screen.top + screen.height, INT16_MIN, INT16_MAX));
    bounds.right = int16_t(std::clamp<int32_t>(screen.left + screen.width, INT16_MIN, INT16_MAX));
    return bounds;
}

// --- the application dialog base ---

ADialKQ::ADialKQ() = default;

ADialKQ::~ADialKQ()
{
    // The object owns its record, so pointers from CreateDialogRecord or GetDialogRecord end with
    // it.
    delete fDialog;
}

DialogRecord* ADialKQ::CreateDialogRecord()
{
    // Later calls answer the same record, with its state kept.
    if (fDialog == nullptr) {
        fDialog = new DialogRecord;
        fDialog->owner = this;
    }
    return fDialog;
}

void ADialKQ::SetFormName(const unsigned char* name)
{
    CopyPString(fFormName, name);
}

bool ADialKQ::Open(const unsigned char* formName, const Rect& rect, int16_t mode, int16_t windowKind,
    bool keepHidden)
{
    // Without an earlier CreateDialogRecord there is nothing to open on, and the answer is simply
    // false.
    if (fDialog == nullptr)
        return false;
    // The form's id comes from the 'FOKQ' resource of that name in the
    // open resource files.
    if (Handle form = TbGetNamedResource(kDialogFormType, formName)) {
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char name[256];
        TbGetResInfo(form, &id, &type, name);
        // When no such resource is found, fFormId keeps its former value (0 in a new object) and
        // opening still goes on with the name.
        fFormId = id;
    }
    // A caller may pass FormName() itself; copying the buffer onto itself with memcpy is not
    // allowed, so that case is skipped.
    if (formName != fFormName)
        CopyPString(fFormName, formName);
    // The kind is meant for the next window, so it has to be set before OpenDialog makes one.
    if (mode == kDialogModal && sHooks.setNextWindowKind != nullptr)
        sHooks.setNextWindowKind(kModalWindowKind, sHooks.context);
    // Runs with the form's name and id already set, and also when opening then fails. AfterOpen
    // runs only on success, so cleanup for BeforeOpen cannot rely on it.
    BeforeOpen();
    const bool open = OpenDialog(fDialog, fFormName, fFormId, rect, mode, windowKind, keepHidden);
    if (open) {
        BeginDialogUpdate(fDialog);
        AfterOpen();
        EndDialogUpdate(fDialog);
    }
    return open;
}

bool ADialKQ::OpenModal(const unsigned char* formName)
{
    // GetWindowRect is virtual, so a subclass places its window by overriding it. OpenModeless
    // does the same and differs only in passing mode 0.
    Rect rect{};
    GetWindowRect(&rect);
    return Open(formName, rect, kDialogModal, fWindowKind, false);
}

bool ADialKQ::OpenModeless(const unsigned char* formName)
{
    Rect rect{};
    GetWindowRect(&rect);
    return Open(formName, rect, 0, fWindowKind, false);
}

int32_t ADialKQ::RunModal()
{
    return RunDialog(fDialog);
}

bool ADialKQ::HandleFormEvent(int32_t /*form*/, const char* /*object*/, int16_t event, int32_t /*value*/)
{
    // This sets the object's own fClosing, read through Closing(). The modeless handler goes by
    // the record's closing flag instead, so the two are separate.
    if (event == kFormEventKeystroke)
        fClosing = true;
    else if (event == kFormEventMenuCommand && fDialog != nullptr)
        HandleMenuCommand(fDialog->menu, fDialog->item);
    return true;
}

void ADialKQ::GetWindowRect(Rect* out)
{
    *out = Rect{0, 0, 0, 0};
}

int32_t ADialKQ::Run()
{
    unsigned char name[256];
    // A copy is passed so that an override of OpenModal or Open can change fFormName without
    // altering its own argument.
    CopyPString(name, fFormName);
    return OpenModal(name) ? RunModal() : 0;
}

bool ADialKQ::HasFormName(const char* name) const
{
    if (name == nullptr)
        return false;
    // Lengths are compared first because the Pascal name has no terminating null to rely on: "+++"
    // matches only a length byte of 3 followed by those three characters.
    const size_t length = std::strlen(name);
    return length == fFormName[0] && std::memcmp(name, fFormName + 1, length) == 0;
}

void ADialKQ::EnableItem(const char* object, bool enabled)
{
    EnableDialogObject(fDialog, object, enabled);
}

// --- object services ---

void SetObjectEnterable(DialogRecord* dialog, const char* object, bool enterable)
{
    bool current = false;
    // The present state is asked for first. An object the hook does not find is left alone, and
    // one already in the wanted state is not set again.
    if (dialog == nullptr || object == nullptr || sHooks.dialogObjectEnterable == nullptr ||
        !sHooks.dialogObjectEnterable(dialog, object, &current, sHooks.context))
        return;
    if (current != enterable)
        SetDialogObjectEnterable(dialog, object, enterable);
}

int32_t SetObjectStateByName(DialogRecord* dialog, const char* object, bool allPages, int32_t state)
{
    // 0 is the answer for a missing object as well as a possible result of the state operation.
    int32_t result = 0;
    if (dialog == nullptr || object == nullptr || sHooks.setObjectState == nullptr ||
        !sHooks.setObjectState(dialog, object, allPages, state, &result, sHooks.context))
        return 0;
    return result;
}

bool GetLiveDialogText(DialogRecord* dialog, const char* variable, unsigned char* out)
{
    out[0] = 0;
    DialogTextEdit edit;
    if (variable != nullptr && GetWindowTextEdit(dialog, &edit) && SameName(edit.variable, variable)) {
        // Text still being typed wins over the variable's value. The limit of 255 fits the length
        // byte, and out needs 256 bytes.
        out[0] = uint8_t(TbTextEditGetText(edit.record, out + 1, 255));
        return true;
    }
    // out stays empty when the dialog has no such text; the answer is about
    // the edited text only.
    (void)GetDialogText(dialog, variable, out);
    return false;
}

bool HandleListShortcuts(const TbEventRecord& event, DialogRecord* dialog, int16_t eventCode, const char* listName,
    const char* secondName, int32_t* action, bool* flag)
{
    // Turns an event in a pair of lists into an action: -2 for a delete key in the second list, -1
    // for a double click in the first, or the current value when the second changes. In other
    // cases action is left alone, and flag is only ever set here, so the caller must initialise
    // both.
    if (dialog == nullptr)
        return false;
    const bool onSecond = SameName(dialog->currentObject, secondName);
    // The toolbox puts a key event's character code in the low byte of the message.
    const uint8_t character = uint8_t(event.message & 0xFF);
    const bool keyKind = event.what == kTbKeyDownEvent || event.what == 5;
    if ((eventCode == kFormEventClick || eventCode == kFormEventKeystroke) && keyKind &&
        (character == 127 || character == 8) && onSecond) {
        *flag = true;
        *action = -2;
    } else if (eventCode == kFormEventDoubleClick && SameName(dialog->currentObject, listName)) {
        *action = -1;
    } else if (eventCode == kFormEventValueChanged && onSecond) {
        *action = dialog->currentValue;
    }
    // Answers whether a list is the current enterable object. The second list counts only while
    // flag is set, which the delete branch above may just have done.
    return SameName(dialog->enterableObject, listName) || (*flag && SameName(dialog->enterableObject, secondName));
}

bool ForwardFormEventToOwner(DialogRecord* dialog, int32_t form, const char* object, int16_t event, int32_t value)
{
    // Without an owner the event is reported as not handled; otherwise the owner's virtual
    // HandleFormEvent decides.
    if (dialog == nullptr || dialog->owner == nullptr)
        return false;
    return dialog->owner->HandleFormEvent(form, object, event, value);
}

bool ModelessDialogEventHandler(DialogRecord* dialog, const TbEventRecord& event)
{
    if (dialog == nullptr)
        return true;
    ADialKQ* owner = dialog->owner;
    // A click in the menu bar is dealt with here and never reaches the form. With findWindowAt
    // unset, all mouse clicks go on to the form.
    if (event.what == kTbMouseDownEvent && sHooks.findWindowAt != nullptr &&
        sHooks.findWindowAt(event.where, sHooks.context) == kInMenuBar) {
        int16_t menu = 0;
        int16_t item = 0;
        // Without the hook menu stays 0, so no command is sent, yet the click still counts as
        // handled.
        if (sHooks.menuSelect != nullptr)
            sHooks.menuSelect(event.where, &menu, &item, sHooks.context);
        if (menu != 0) {
            // Items 1 to 8 of these two menus go to the form, the rest to the owner: menu 259 item
            // 3 is sent as event 36, while item 9 calls HandleMenuCommand.
            if ((menu == 259 || menu == 262) && item >= 1 && item <= 8)
                SendDialogEvent36(dialog, menu, item);
            else if (owner != nullptr)
                owner->HandleMenuCommand(menu, item);
        }
        return true;
    }
    // The dispatch hook is not told this size, so the name it writes must fit in 32 bytes with its
    // null.
    char hit[32];
    int32_t data = 0;
    // What was hit comes back in hit; an event nobody took leaves it empty.
    (void)DispatchDialogEvent(dialog, event, &ForwardFormEventToOwner, hit, &data);
    // The record is used again after HandleHit, so an owner that wants to go must set the record's
    // closing flag and not delete itself there.
    if (hit[0] != 0 && owner != nullptr) {
        BeginDialogUpdate(dialog);
        // The owner acts on the hit itself; the dialog goes on either way.
        (void)owner->HandleHit(hit, data);
        EndDialogUpdate(dialog);
    }
    // This must stay the last step: deleting the owner frees the record too, and neither may be
    // touched afterwards.
    if (owner != nullptr && dialog->closing)
        delete owner;   // a record the owner made goes with it
    return true;
}

// --- placing and titles ---

void CenterDialogRect(Rect* out, int16_t width, int16_t height)
{
    // Centres across and leaves a third of the spare height above. On a 1024 by 768 screen at the
    // origin, a 400 by 300 dialog gets left 312 and top (768 - 300 - 20) / 3 + 20 = 169.
    const Rect screen = GetScreenBounds();
    const int32_t screenWidth = screen.right - screen.left;
    const int32_t screenHeight = screen.bottom - screen.top;
    const int32_t left = (screenWidth - width) / 2;
    int32_t top = (screenHeight - height - kTitleBarHeight) / 3 + kTitleBarHeight;
    // Keeps tall dialogs at least 60 pixels below the screen's top: a height of 700 on that screen
    // would give top 36, which becomes 60.
    top = std::max<int32_t>(top, screen.top + kTitleBarHeight + 40);
    out->left = int16_t(std::clamp<int32_t>(left, INT16_MIN, INT16_MAX));
    out->top = int16_t(std::clamp<int32_t>(top, INT16_MIN, INT16_MAX));
    out->right = int16_t(std::clamp<int32_t>(left + width, INT16_MIN, INT16_MAX));
    out->bottom = int16_t(std::clamp<int32_t>(top + height, INT16_MIN, INT16_MAX));
}

uint8_t FitTableFieldTitle(GrafPtr port, unsigned char* out, int32_t maximum, const unsigned char* tableName,
    const unsigned char* fieldName, int32_t width)
{
    out[0] = 0;
    if (port == nullptr)
        return 0;
    // The face is returned because the call may leave the port condensed. The caller draws the
    // title in that state and then puts the old face back.
    const uint8_t previous = port->txFace;
    unsigned char before[256];
    unsigned char between[256];
    TbGetIndString(before, kTitleList, 2);
    TbGetIndString(between, kTitleList, 3);
    // A copy without the length byte, since only the table name is shortened; the field name and
    // the framing strings stay whole.
    std::vector<unsigned char> table(tableName + 1, tableName + 1 + tableName[0]);
    auto build = [&] {
        std::vector<unsigned char> title;
        AppendPString(title, before);
        title.insert(title.end(), table.begin(), table.end());
        AppendPString(title, between);
        AppendPString(title, fieldName);
        return title;
    };
    std::vector<unsigned char> title = build();
    if (TitleWidth(port, title) > width) {
        // Condensing is tried before any character is dropped. The bit stays set in the port so
        // that the measurements below allow for it.
        port->txFace = uint8_t(port->txFace | kTbFaceCondense);
        // The name's last three characters become the dots, then one
        // character before them goes at a time.
        if (TitleWidth(port, title) > width && table.size() > 3) {
            // "Customers" becomes "Custom..." and, if still too wide, "Custo..." and so on. Names
            // of three characters or fewer are left as they are.
            table.resize(table.size() - 3);
            table.insert(table.end(), 3, '.');
            title = build();
            while (TitleWidth(port, title) > width && table.size() > 3) {
                // The fourth element from the end is the character just before the dots. The size
                // test keeps it in range and stops when only the dots are left, so the title can
                // still be wider than width.
                table.erase(table.end() - 4);
                title = build();
            }
        }
    }
    StoreTitle(out, maximum, title);
    return previous;
}

bool FindSampleCaptionIn(const uint8_t* bytes, int32_t size, int16_t x, int16_t y, unsigned char* out,
    int32_t maximum)
{
    out[0] = 0;
    if (bytes == nullptr || size < 2)
        return false;
    // The count is a signed big-endian word, so 0x8000 and above reads as negative and the loop
    // finds nothing.
    const int32_t count = int16_t((bytes[0] << 8) | bytes[1]);
    for (int32_t i = 0; i < count; ++i) {
        // Entry 2 starts at 2 + 2 * 68 = 138 and must end by byte 206. A count larger than the
        // data stops at the first entry that does not fit whole.
        const int64_t offset = 2 + int64_t(i) * kSampleCaptionEntrySize;
        if (offset + kSampleCaptionEntrySize > size)
            break;
        const uint8_t* entry = bytes + offset;
        const int16_t vertical = int16_t((entry[kSampleCaptionVertical] << 8) | entry[kSampleCaptionVertical + 1]);
        const int16_t horizontal =
            int16_t((entry[kSampleCaptionHorizontal] << 8) | entry[kSampleCaptionHorizontal + 1]);
        // The match is a square around the stored point: an entry at 100 takes 95 to 105 on each
        // axis. Where squares overlap, the earlier entry wins.
        if (std::abs(int32_t(horizontal) - x) > kSampleCaptionTolerance ||
            std::abs(int32_t(vertical) - y) > kSampleCaptionTolerance)
            continue;
        // The name field's 32 bytes include its length byte, so a larger stored length is cut to
        // 31 and cannot run into the bytes after it.
        const int32_t length = std::min<int32_t>(entry[0], kSampleCaptionNameSize - 1);
        const int32_t n = std::clamp<int32_t>(std::min(length, maximum), 0, 255);
        out[0] = uint8_t(n);
        if (n > 0)
            std::memcpy(out + 1, entry + 1, size_t(n));
        return true;
    }
    return false;
}

void FindSampleCaption(int16_t x, int16_t y, unsigned char* out, int32_t maximum)
{
    out[0] = 0;
    if (Handle captions = TbGetResource(kSampleCaptionType, kSampleCaptionID)) {
        // A purged resource leaves a valid handle with a null master pointer, so both are tested
        // before the bytes are read.
        if (*captions != nullptr &&
            FindSampleCaptionIn(reinterpret_cast<const uint8_t*>(*captions), TbGetHandleSize(captions), x, y, out,
                maximum))
            return;
    }
    unsigned char none[256];
    TbGetIndString(none, kSampleCaptionList, kSampleCaptionNone);
    // The fallback text obeys the same maximum as a caption, so out needs maximum + 1 bytes.
    const int32_t n = std::clamp<int32_t>(std::min<int32_t>(none[0], maximum), 0, 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, none + 1, size_t(n));
}

bool PointInMaskBitmap(Point point, const MaskBitmap& bitmap)
{
    if (bitmap.bits == nullptr || bitmap.rowBytes <= 0)
        return false;
    int32_t originH = 0;
    int32_t originV = 0;
    // The bitmap's bounds are relative to the port's top left corner, so that origin is added
    // before comparing. Without a port they are taken as they stand.
    if (GrafPtr port = TbGetPort()) {
        originH = port->portRect.left;
        originV = port->portRect.top;
    }
    const int32_t top = bitmap.bounds.top + originV;
    const int32_t left = bitmap.bounds.left + originH;
    const int32_t bottom = bitmap.bounds.bottom + originV;
    const int32_t right = bitmap.bounds.right + originH;
    // Top and left belong to the bitmap, bottom and right do not.
    if (point.v < top || point.v >= bottom || point.h < left || point.h >= right)
        return false;
    const int32_t row = point.v - top;
    const int32_t column = point.h - left;
    // Bounds may be wider than the stored rows: with rowBytes 2 only columns 0 to 15 have bits,
    // and column 16 counts as outside.
    if (column / 8 >= bitmap.rowBytes)
        return false;
    // With rowBytes 4, row 2 and column 10 read byte 2 * 4 + 1 = 9 and test mask 0x80 >> 2 = 0x20.
    const uint8_t byte = bitmap.bits[int64_t(row) * bitmap.rowBytes + column / 8];
    return (byte & (0x80 >> (column % 8))) != 0;
}

// --- choices, formulas, colours, icons, printing ---

bool EditFormulaHandle(Handle* formula, int16_t table, int32_t first, int32_t second)
{
    // Remembered because cancelling must dispose a formula made here but restore one the caller
    // already had.
    const bool created = *formula == nullptr;
    if (created) {
        *formula = TbNewHandleClear(kNewFormulaSize);
        if (*formula == nullptr)
            return false;
        std::memset(**formula + 2, 0, 2);
        (**formula)[6] = 0;
    }
    // A copy of the formula gives it back on cancel.
    const int32_t size = TbGetHandleSize(*formula);
    // The editor works on the handle in place, so the old bytes are kept outside it.
    std::vector<char> kept(**formula, **formula + size);
    const bool accepted = RunFormulaEditor(*formula, table > 0 ? table : int16_t(0), kFormulaKind, first, second);
    if (!accepted) {
        if (created) {
            // Nulling the handle returns the caller to the state before the call, so a later edit
            // creates a formula afresh.
            TbDisposeHandle(*formula);
            *formula = nullptr;
        } else {
            // The editor may have changed the size, so it is set back before the bytes are. If
            // that fails the copy is skipped, as it could run past the block. The handle is
            // dereferenced anew because resizing can move it.
            TbSetHandleSize(*formula, size);
            if (TbMemError() == 0)
                std::memcpy(**formula, kept.data(), size_t(size));
        }
    }
    return accepted;
}

void FillChoiceFromList868(DialogRecord* dialog, const char* variable, int32_t selected)
{
    if (dialog == nullptr || sHooks.setTextArray == nullptr)
        return;
    // list only points into items, so both have to live until the hook returns.
    unsigned char items[3][256];
    const unsigned char* list[3];
    for (int16_t i = 0; i < 3; ++i) {
        // Items of a string list are numbered from 1, hence i + 1.
        TbGetIndString(items[i], kChoiceList868, int16_t(i + 1));
        list[i] = items[i];
    }
    sHooks.setTextArray(dialog, variable, list, 3, selected, sHooks.context);
}

void FillPictureChoice(DialogRecord* dialog, const char* variable, const char* wordArray, int16_t selectedId)
{
    if (dialog == nullptr)
        return;
    std::vector<std::vector<unsigned char>> names;
    std::vector<int16_t> ids;
    int32_t selected = 0;
    // Only names and ids are wanted, so loading is switched off to avoid reading each picture's
    // data. It must be on again before anything else fetches a resource, so nothing may return
    // from inside the loop.
    TbSetResLoad(false);
    for (int16_t id = kFirstChoicePicture; id <= kLastChoicePicture; ++id) {
        Handle picture = TbGetResource(kPictureType, id);
        if (picture == nullptr)
            continue;
        unsigned char name[256] = {};
        int16_t resourceId = 0;
        uint32_t type = 0;
        TbGetResInfo(picture, &resourceId, &type, name);
        // The length byte is kept, since the hook takes Pascal strings.
        names.emplace_back(name, name + 1 + name[0]);
        ids.push_back(id);
        // The selection counts the pictures found, starting at 1: if only 652, 655 and 660 exist,
        // selectedId 660 gives 3. It stays 0 when the picture is absent.
        if (id == selectedId)
            selected = int32_t(ids.size());
    }
    TbSetResLoad(true);
    std::vector<const unsigned char*> list;
    for (const std::vector<unsigned char>& name : names)
        list.push_back(name.data());
    if (sHooks.setTextArray != nullptr)
        sHooks.setTextArray(dialog, variable, list.data(), int32_t(list.size()), selected, sHooks.context);
    // The ids go out in the same order as the names, so the item chosen in one array finds its
    // picture id at the same place in the other.
    if (sHooks.setWordArray != nullptr)
        sHooks.setWordArray(dialog, wordArray, ids.data(), int32_t(ids.size()), sHooks.context);
}

void GetDefaultBackColor(RGBColor* out)
{
    GrafPtr port = TbGetPort();
    if (port == nullptr) {
        *out = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        return;
    }
    const RGBColor fore = port->rgbFgColor;
    const RGBColor back = port->rgbBkColor;
    // The look's colours can be had only by setting them in the port, so the port's own pair is
    // saved, the result read and the pair put back. With the hook unset, the answer is the port's
    // present back colour.
    SetDrawColorsRGB(-1, -2);
    *out = port->rgbBkColor;
    port->rgbFgColor = fore;
    port->rgbBkColor = back;
}

int32_t GetIconListIcon(int16_t id, int16_t flag)
{
    // The list is asked for on each call and not kept. Without one the answer is 0.
    AIconList* icons = sHooks.iconList != nullptr ? sHooks.iconList(sHooks.context) : nullptr;
    return icons != nullptr ? icons->IconFor(id, flag) : 0;
}

int16_t AbortPrintingUnlessBusy()
{
    // 0 is answered while printing is busy and also when the abort hook is unset, so it does not
    // show that anything was aborted.
    if (sHooks.printingBusy != nullptr && sHooks.printingBusy(sHooks.context))
        return 0;
    return AbortPrinting();
}
