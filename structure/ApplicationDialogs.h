// The design environment's own dialogs (field choosers, the form wizard,
// the new-form and accept-form dialogs, the formula editor, the sort dialog)
// derive from ADialKQ, which runs one of the program's internal forms
// through the dialog-by-name layer. This file holds the base's opening and
// event slots, the modeless event handler and the small services those
// dialogs share: choice lists, object states, window placement, title
// fitting, sample captions, mask bitmaps and the formula editor call.
//
// The dialog-by-name layer, the window layer, the form runtime, the formula
// editor, the look engine, the icon list and printing are reached through
// ApplicationDialogHooks. Unset, dialogs do not open (and answer 0 or
// cancel), objects are left as they are and menus are untouched.
// Layer: structure.
#pragma once

#include "framework/util/VMsgHandler.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class ADialKQ;
struct TbTextEditRecord;
struct TbEventRecord;

// The dialog layer's icon list: the icon it answers for an id.
class AIconList : public VMsgHandler {
public:
    virtual int32_t IconFor(int16_t id, int16_t flag) = 0;
};

// --- resources ---
constexpr uint32_t kDialogFormType = FourCC("FOKQ");
constexpr uint32_t kSampleCaptionType = FourCC("SCD#");
constexpr int16_t kSampleCaptionID = 852;
constexpr int32_t kSampleCaptionEntrySize = 68;
constexpr int32_t kSampleCaptionNameSize = 32;
constexpr int32_t kSampleCaptionVertical = 64;     // offset of the entry's vertical position
constexpr int32_t kSampleCaptionHorizontal = 66;   // offset of the entry's horizontal position
constexpr int16_t kSampleCaptionTolerance = 5;
constexpr int16_t kSampleCaptionList = 852;        // STR# 852 item 29: no caption there
constexpr int16_t kSampleCaptionNone = 29;
constexpr int16_t kChoiceList868 = 868;
constexpr int16_t kTitleList = 104;                // items 2 and 3 frame the table and field names
constexpr uint32_t kPictureType = FourCC("PICT");
constexpr int16_t kFirstChoicePicture = 652;
constexpr int16_t kLastChoicePicture = 676;
constexpr uint32_t kFormulaKind = FourCC("TFRM");
constexpr int32_t kNewFormulaSize = 24;

// --- modes, kinds, events ---
constexpr int16_t kDialogModal = 1;
constexpr int16_t kModalWindowKind = 4;
constexpr int16_t kFormEventClick = 4;
constexpr int16_t kFormEventDoubleClick = 13;
constexpr int16_t kFormEventValueChanged = 16;
constexpr int16_t kFormEventKeystroke = 17;
constexpr int16_t kFormEventMenuCommand = 18;
constexpr int16_t kFormEventMenuItem = 36;
constexpr int16_t kInMenuBar = 1;                  // window part of a click in the menu bar
constexpr int16_t kTitleBarHeight = 20;
constexpr uint8_t kTbFaceCondense = 0x20;
constexpr const char* kUnnamedFormName = "+++";

// The dialog-by-name layer's record of one open internal form, as far as
// these dialogs read and write it.
struct DialogRecord {
    ADialKQ* owner = nullptr;      // the object the record belongs to
    int16_t menu = 0;              // the menu command the form was sent
    int16_t item = 0;
    int16_t page = 1;              // the form's current page
    bool accepted = false;
    bool closing = false;          // the owner goes once the event is handled
    int16_t currentValue = 0;      // the form's current value word
    char currentObject[32] = {};   // name of the object an event is about
    char enterableObject[32] = {}; // name of the current enterable object
    void* runner = nullptr;        // the dialog layer's own state
};

// The callback the modeless handler gives to the dialog layer for each
// form event.
using DialogFormEventForward = bool (*)(DialogRecord* dialog, int32_t form, const char* object,
    int16_t event, int32_t value);

struct ApplicationDialogHooks {
    // --- the dialog-by-name layer ---
    // Opens the form on the record; true when it is open.
    bool (*openDialog)(DialogRecord* dialog, const unsigned char* formName, int16_t formId, const Rect& rect,
        int16_t mode, int16_t windowKind, bool keepHidden, void* context) = nullptr;
    // Runs the open modal dialog to its end; the dialog's result.
    int32_t (*runDialog)(DialogRecord* dialog, void* context) = nullptr;
    void (*beginDialogUpdate)(DialogRecord* dialog, void* context) = nullptr;
    void (*endDialogUpdate)(DialogRecord* dialog, void* context) = nullptr;
    void (*enableDialogObject)(DialogRecord* dialog, const char* object, bool enabled, void* context) = nullptr;
    // Whether the form object bound to the variable exists; its enterable state.
    bool (*dialogObjectEnterable)(DialogRecord* dialog, const char* object, bool* enterable, void* context) = nullptr;
    void (*setDialogObjectEnterable)(DialogRecord* dialog, const char* object, bool enterable, void* context) = nullptr;
    // The object's state operation for the object found by name (on the
    // current page, or on all pages); false when there is none.
    bool (*setObjectState)(DialogRecord* dialog, const char* object, bool allPages, int32_t state,
        int32_t* result, void* context) = nullptr;
    // The dialog window's current enterable object with a text-edit record:
    // the variable it is bound to and that record; false when the object
    // has no text-edit record.
    bool (*getWindowTextEdit)(DialogRecord* dialog, const char** variable, TbTextEditRecord** edit,
        void* context) = nullptr;
    // The variable's text (a Pascal string); false when there is none.
    bool (*getDialogText)(DialogRecord* dialog, const char* variable, unsigned char* out, void* context) = nullptr;
    // Fills a text-array variable (Pascal strings) and selects an item.
    void (*setTextArray)(DialogRecord* dialog, const char* variable, const unsigned char* const* items,
        int32_t count, int32_t selected, void* context) = nullptr;
    void (*setWordArray)(DialogRecord* dialog, const char* variable, const int16_t* values, int32_t count,
        void* context) = nullptr;
    // Passes an event to the form; the name of the object hit (empty: none)
    // and its data.
    bool (*dispatchDialogEvent)(DialogRecord* dialog, const TbEventRecord& event, DialogFormEventForward forward,
        char* hitObject, int32_t* hitData, void* context) = nullptr;
    void (*sendDialogEvent36)(DialogRecord* dialog, int16_t menu, int16_t item, void* context) = nullptr;
    // --- the window layer ---
    void (*setNextWindowKind)(int16_t kind, void* context) = nullptr;
    int16_t (*findWindowAt)(Point where, void* context) = nullptr;
    // The menu command chosen from the menu bar (menu 0: none).
    void (*menuSelect)(Point where, int16_t* menu, int16_t* item, void* context) = nullptr;
    // --- the formula editor, the look engine, the icon list, printing ---
    // Edits the formula in place; true when accepted.
    bool (*runFormulaEditor)(Handle formula, int16_t table, uint32_t kind, int32_t first, int32_t second,
        void* context) = nullptr;
    // Sets the current port's colours from the look (-1 fore, -2 back).
    void (*setDrawColorsRGB)(int32_t fore, int32_t back, void* context) = nullptr;
    // The program's icon list; null when there is none.
    AIconList* (*iconList)(void* context) = nullptr;
    bool (*printingBusy)(void* context) = nullptr;
    int16_t (*abortPrinting)(void* context) = nullptr;
    // Measures a title (Mac Roman bytes) in the port's text settings;
    // unset, the installed fonts measure it.
    int32_t (*textWidth)(GrafPtr port, const unsigned char* text, int32_t length, void* context) = nullptr;
    void* context = nullptr;
};
void SetApplicationDialogHooks(const ApplicationDialogHooks& hooks);
const ApplicationDialogHooks& GetApplicationDialogHooks();

// The dialog-by-name layer's calls as these dialogs make them (the safe
// answer when unset).
bool OpenDialog(DialogRecord* dialog, const unsigned char* formName, int16_t formId, const Rect& rect, int16_t mode,
    int16_t windowKind, bool keepHidden);
int32_t RunDialog(DialogRecord* dialog);
void BeginDialogUpdate(DialogRecord* dialog);
void EndDialogUpdate(DialogRecord* dialog);
void EnableDialogObject(DialogRecord* dialog, const char* object, bool enabled);
void SetDialogObjectEnterable(DialogRecord* dialog, const char* object, bool enterable);
bool GetDialogText(DialogRecord* dialog, const char* variable, unsigned char* out);
bool DispatchDialogEvent(DialogRecord* dialog, const TbEventRecord& event, DialogFormEventForward forward,
    char* hitObject, int32_t* hitData);
void SendDialogEvent36(DialogRecord* dialog, int16_t menu, int16_t item);
bool RunFormulaEditor(Handle formula, int16_t table, uint32_t kind, int32_t first, int32_t second);
void SetDrawColorsRGB(int32_t fore, int32_t back);
// The text being typed in the dialog window's current enterable object.
struct DialogTextEdit {
    const char* variable = nullptr;   // the variable the object is bound to
    TbTextEditRecord* record = nullptr;
};
bool GetWindowTextEdit(DialogRecord* dialog, DialogTextEdit* out);
int16_t AbortPrinting();
// The screen's bounds (the system object's screen; empty without one).
Rect GetScreenBounds();

// The application dialog base.
class ADialKQ : public VMsgHandler {
public:
    ADialKQ();
    ~ADialKQ() override;

    virtual bool OpenModal(const unsigned char* formName);
    virtual bool OpenModeless(const unsigned char* formName);
    virtual bool Open(const unsigned char* formName, const Rect& rect, int16_t mode, int16_t windowKind,
        bool keepHidden);
    virtual int32_t RunModal();
    virtual bool HandleFormEvent(int32_t form, const char* object, int16_t event, int32_t value);
    virtual void BeforeOpen() {}
    virtual void AfterOpen() {}
    virtual void OnClose(bool /*accepted*/) {}
    virtual int32_t HandleHit(const char* /*object*/, int32_t /*data*/) { return 0; }
    virtual void HandleMenuCommand(int16_t /*menu*/, int16_t /*item*/) {}
    // The empty rectangle: the dialog layer places the window.
    virtual void GetWindowRect(Rect* out);

    // Opens the form named in the object modally and runs it; 0 when it
    // did not open.
    int32_t Run();
    bool HasFormName(const char* name) const;
    void EnableItem(const char* object, bool enabled);
    bool IsUnnamedForm() const { return HasFormName(kUnnamedFormName); }

    // Makes the object's dialog record (kept until the object goes).
    DialogRecord* CreateDialogRecord();
    DialogRecord* GetDialogRecord() const { return fDialog; }
    void SetFormName(const unsigned char* name);
    const unsigned char* FormName() const { return fFormName; }
    int16_t FormId() const { return fFormId; }
    int16_t WindowKind() const { return fWindowKind; }
    void SetWindowKind(int16_t kind) { fWindowKind = kind; }
    bool Closing() const { return fClosing; }

private:
    DialogRecord* fDialog = nullptr;
    int16_t fFormId = 0;
    unsigned char fFormName[256] = {};
    int16_t fWindowKind = 0;
    bool fClosing = false;
};

// The window descriptor of these dialogs: the record's owning object.
class AWindowDesc : public VMsgHandler {};
class ADialWindowDesc : public AWindowDesc {
public:
    explicit ADialWindowDesc(DialogRecord* dialog) : fOwner(dialog != nullptr ? dialog->owner : nullptr) {}
    ADialKQ* Owner() const { return fOwner; }

private:
    ADialKQ* fOwner;
};

// --- object services ---
void SetObjectEnterable(DialogRecord* dialog, const char* object, bool enterable);
int32_t SetObjectStateByName(DialogRecord* dialog, const char* object, bool allPages, int32_t state);
// True when the text came from the object being edited (at most 255
// characters); otherwise the variable's text.
bool GetLiveDialogText(DialogRecord* dialog, const char* variable, unsigned char* out);
bool HandleListShortcuts(const TbEventRecord& event, DialogRecord* dialog, int16_t eventCode, const char* listName,
    const char* secondName, int32_t* action, bool* flag);
bool ForwardFormEventToOwner(DialogRecord* dialog, int32_t form, const char* object, int16_t event, int32_t value);
bool ModelessDialogEventHandler(DialogRecord* dialog, const TbEventRecord& event);

// --- placing and titles ---
void CenterDialogRect(Rect* out, int16_t width, int16_t height);
// Writes the title into out (at most maximum characters) and answers the
// port's text face before the call.
uint8_t FitTableFieldTitle(GrafPtr port, unsigned char* out, int32_t maximum, const unsigned char* tableName,
    const unsigned char* fieldName, int32_t width);
// The caption at (x, y) of the sample captions in the bytes of 'SCD#' 852
// (the count, then 68-byte entries); false without a hit. Bounds-checked.
bool FindSampleCaptionIn(const uint8_t* bytes, int32_t size, int16_t x, int16_t y, unsigned char* out,
    int32_t maximum);
// The same over the resource, with STR# 852 item 29 without a hit.
void FindSampleCaption(int16_t x, int16_t y, unsigned char* out, int32_t maximum);

// A monochrome bitmap: rows of rowBytes bytes, bits most significant first.
struct MaskBitmap {
    const uint8_t* bits = nullptr;
    int16_t rowBytes = 0;
    Rect bounds{};
};
bool PointInMaskBitmap(Point point, const MaskBitmap& bitmap);

// --- choices, formulas, colours, icons, printing ---
// The formula of a null handle is created (and disposed again on cancel).
bool EditFormulaHandle(Handle* formula, int16_t table, int32_t first, int32_t second);
void FillChoiceFromList868(DialogRecord* dialog, const char* variable, int32_t selected);
void FillPictureChoice(DialogRecord* dialog, const char* variable, const char* wordArray, int16_t selectedId);
void GetDefaultBackColor(RGBColor* out);
int32_t GetIconListIcon(int16_t id, int16_t flag);
int16_t AbortPrintingUnlessBusy();
