// Toolbox dialogs: a dialog made from the 'DLOG' and 'DITL' of a template
// id and shown as a tool window of the program's toolkit (AWindowDesc.h).
// Its items are the item list's, numbered from 1 in the list's order; an
// item has a type (the item list's kind: 4 to 7 are controls, 8 static
// text, 16 edit text, 32 icon, 64 picture, 0 a user item), a handle (a
// control's record, or for a user item the routine that draws it, or what
// its owner stored) and a rectangle (window coordinates). The four
// parameter texts replace "^0" to "^3" in the static texts as the items
// are built. One thread: the fiber of the process that opened it.
#pragma once

#include "app/dialogs/AWindowDesc.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

struct TbControlRecord;

// The routine that draws a user item (EmptyUserItemProc draws nothing).
using DialogUserItemProc = void (*)(TbWindowRecord* dialog, int16_t item, const Rect& rect);

// Item types.
constexpr int16_t kDialogItemUser = 0;
constexpr int16_t kDialogItemButton = 4;
constexpr int16_t kDialogItemCheckBox = 5;
constexpr int16_t kDialogItemRadioButton = 6;
constexpr int16_t kDialogItemOtherControl = 7;
constexpr int16_t kDialogItemStaticText = 8;
constexpr int16_t kDialogItemEditText = 16;
constexpr int16_t kDialogItemIcon = 32;
constexpr int16_t kDialogItemPicture = 64;
// Added to the type of a disabled item.
constexpr int16_t kDialogItemDisabled = 128;

// Template ids: a template n may have larger variants for larger screens.
constexpr int16_t kLargeScreenTemplateOffset = 6000;    // screens of at least 800 x 600
constexpr int16_t kMediumScreenTemplateOffset = 5000;   // at least 640 x 480

// The texts "^0" to "^3" stand for in the static texts of the toolbox
// dialogs made after (each cut to 255 characters); they stay until set
// again.
void SetDialogParamTexts(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3);

class ToolboxDialog : public AWindowDesc {
public:
    explicit ToolboxDialog(int16_t templateId);

    int16_t GetResourceID() override { return fTemplateId; }
    // The item a view reported a hit of since the last call (0: none),
    // and the last one reported at all.
    int16_t TakeItemHit();
    int16_t LastItemHit() const { return fLastItemHit; }
    // A hit of this item ends the modal loop, accepted (0: none does).
    void SetStopItem(int16_t item) { fStopItem = item; }

    bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender) override;
    AView* NewStaticText(const Rect& bounds, bool visible, const std::string& text, const ItemTemplate* itemTemplate,
        int32_t* index) override;
    AView* NewUserItem(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index) override;
    // The views, then the user items' routines.
    void DrawAll() override;

    // The handle an owner stored for the item (null: none stored).
    void* StoredHandle(int16_t item) const;
    void StoreHandle(int16_t item, void* handle);

private:
    void DrawUserItems();

    int16_t fTemplateId;
    std::array<std::string, 4> fParams;
    int16_t fItemHit = 0;
    int16_t fLastItemHit = 0;
    int16_t fStopItem = 0;
    std::map<int16_t, void*> fHandles;
};

// The template a dialog of that id takes on a screen of that size: the
// variant id + 6000 on a screen of at least 800 x 600, else id + 5000 on
// one of at least 640 x 480, when that variant exists; else id.
int16_t ChooseDialogTemplate(int16_t id, int16_t screenWidth, int16_t screenHeight, bool (*exists)(int16_t id));
// Where a dialog of that size goes on the usable screen: centred across,
// one third of the remaining height down plus 20 pixels (never above the
// screen's top).
Point CenteredDialogOrigin(int16_t width, int16_t height, const Rect& screen);

// A toolbox dialog of the template (its screen variant chosen), its window
// made hidden, centred on the usable screen (below the menu bar), brought
// to the front for the current process and shown. The error word the
// caller had stays as it was. Null (nothing left) without the template.
ToolboxDialog* OpenDialogCentered(int16_t templateId, WindowPtr behind);
// Closes the dialog's window and frees it. Null is ignored.
void CloseToolboxDialog(ToolboxDialog* dialog);
// Runs the dialog's modal loop until one of the items hit is stopItem, or
// Return, Escape or the close box ends the window: the last item hit (0
// when none was). When no user can answer (DialogUserCanAnswer) the
// dialog ends at once, cancelled.
int16_t RunToolboxDialogUntil(ToolboxDialog* dialog, int16_t stopItem);

// --- items ---
// The item's type, handle and rectangle; false (outputs 0) for an item the
// dialog does not have. Any output may be null.
bool GetDialogItemInfo(ToolboxDialog* dialog, int16_t item, int16_t* type, void** handle, Rect* rect);
// Stores the item's handle; its type and rectangle stay. For a user item
// the handle is the routine that draws it.
void SetDialogItemHandle(ToolboxDialog* dialog, int16_t item, void* handle);
// Moves the item: its old and new rectangles are drawn again; a control
// item's control is moved or sized only when its place or size changed.
void SetDialogItemRect(ToolboxDialog* dialog, int16_t item, const Rect& rect);
// The item's rectangle is drawn again at the next update (the dialog's
// port current meanwhile, the caller's put back).
void InvalidateDialogItem(ToolboxDialog* dialog, int16_t item);
// For a control item: whether its control is active (highlight 0); false
// for other items.
bool IsDialogItemControlActive(ToolboxDialog* dialog, int16_t item);

// A control item's value: set only when it differs, the control then drawn
// once; other items are left alone.
void SetControlValueAndRedraw(ToolboxDialog* dialog, int16_t item, int16_t value);

// --- events ---
// The program's standard filter of a toolbox dialog's events: for a null
// event, or the update of another window, it takes a disk event waiting in
// the process's own queue; a disk event answers item 101 (handled).
constexpr int16_t kDiskEventItem = 101;
constexpr int16_t kTbDiskEvent = 7;
using DialogEventFilterProc = bool (*)(WindowPtr window, TbEventRecord* event, int16_t* item);
bool DialogEventFilter(WindowPtr window, TbEventRecord* event, int16_t* item);
DialogEventFilterProc GetDefaultEventFilter();
// An internal dialog's event handed to the dialog layer with no routine
// of its own between: whether the dialog took it; when a pass ended with
// it (*passEnded), the object that ended it (32 bytes, Pascal) and whether
// the dialog finished or was cancelled.
struct DialogRecord;
bool DispatchDialogEventNoCallback(DialogRecord* record, const TbEventRecord& event, unsigned char* objectName,
    bool* finished, bool* cancelled, bool* passEnded);

// --- the message alert ---
// The message alert (toolbox dialog 301): the text as its first parameter
// text, item 4 drawing nothing, the arrow cursor, until OK (item 1).
constexpr int16_t kMessageAlertTemplate = 301;
void ShowMessageAlert(const std::string& text);
