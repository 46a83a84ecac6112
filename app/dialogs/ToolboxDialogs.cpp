// Toolbox dialogs over the tool-window toolkit.
#include "app/dialogs/ToolboxDialogs.h"

#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/WindowKinds.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "framework/core/HandleHelpers.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/util/PortSaver.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>

namespace {

bool TemplateExists(int16_t id)
{
    return TbGetResource(kWindowTemplateType, id) != nullptr;
}

int16_t ItemTypeOf(const AView* view)
{
    const uint32_t code = view->KindCode();
    int16_t type = kDialogItemUser;
    if (code == ToolCode("push"))
        type = kDialogItemButton;
    else if (code == ToolCode("chck"))
        type = kDialogItemCheckBox;
    else if (code == ToolCode("rdio"))
        type = kDialogItemRadioButton;
    else if (code == ToolCode("PopM") || code == ToolCode("vScr") || code == ToolCode("hScr"))
        type = kDialogItemOtherControl;
    else if (code == ToolCode("sTxt"))
        type = kDialogItemStaticText;
    else if (code == ToolCode("Edit"))
        type = kDialogItemEditText;
    else if (code == ToolCode("ICON"))
        type = kDialogItemIcon;
    else if (code == ToolCode("PICT") || code == ToolCode("Line") || code == ToolCode("Rect"))
        type = kDialogItemPicture;
    if (!view->IsEnabled())
        type = int16_t(type + kDialogItemDisabled);
    return type;
}

// A toolbox dialog's user item is drawn by its routine and never takes the
// focus.
class DialogUserItemView : public AUserItemView {
public:
    DialogUserItemView() { fFocusable = false; }
};

bool IsControlType(int16_t type)
{
    const int16_t kind = int16_t(type & ~kDialogItemDisabled);
    return kind >= kDialogItemButton && kind <= kDialogItemOtherControl;
}

} // namespace

namespace {
std::array<std::string, 4> sParamTexts;
} // namespace

void SetDialogParamTexts(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3)
{
    sParamTexts = {p0, p1, p2, p3};
    for (std::string& text : sParamTexts)
        if (text.size() > 255)
            text.resize(255);
}

ToolboxDialog::ToolboxDialog(int16_t templateId) : fTemplateId(templateId), fParams(sParamTexts) {}

int16_t ToolboxDialog::TakeItemHit()
{
    const int16_t hit = fItemHit;
    fItemHit = 0;
    return hit;
}

bool ToolboxDialog::HandleMessage3(int32_t, int32_t, VMsgHandler* sender)
{
    auto* view = dynamic_cast<AView*>(sender);
    if (view == nullptr)
        return false;
    fItemHit = int16_t(view->Index() + 1);
    fLastItemHit = fItemHit;
    if (fItemHit == fStopItem)
        SetResult(kToolWindowAccepted);
    return true;
}

AView* ToolboxDialog::NewStaticText(const Rect& bounds, bool visible, const std::string& text,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    // Each "^n" takes the parameter text n; any other "^" stays.
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            shown += fParams[size_t(text[i + 1] - '0')];
            ++i;
        } else {
            shown += text[i];
        }
    }
    if (shown.size() > 255)
        shown.resize(255);
    return AWindowDesc::NewStaticText(bounds, visible, shown, itemTemplate, index);
}

AView* ToolboxDialog::NewUserItem(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index)
{
    auto* view = new DialogUserItemView();
    const std::string none;
    const int32_t at = view->Init(this, bounds, visible, &none, itemTemplate, -1);
    if (index != nullptr)
        *index = at;
    if (at < 0) {
        delete view;
        return nullptr;
    }
    return view;
}

void ToolboxDialog::DrawAll()
{
    AWindowDesc::DrawAll();
    DrawUserItems();
}

void ToolboxDialog::DrawUserItems()
{
    if (Window() == nullptr)
        return;
    PortSaver saver(TbGetPort());
    FocusPort();
    for (const auto& [item, handle] : fHandles) {
        AView* view = GetItem(item);
        if (view == nullptr || handle == nullptr || (ItemTypeOf(view) & ~kDialogItemDisabled) != kDialogItemUser)
            continue;
        reinterpret_cast<DialogUserItemProc>(handle)(Window(), item, view->Bounds());
    }
    TbWindowDrawn(Window());
}

void* ToolboxDialog::StoredHandle(int16_t item) const
{
    const auto found = fHandles.find(item);
    return found != fHandles.end() ? found->second : nullptr;
}

void ToolboxDialog::StoreHandle(int16_t item, void* handle)
{
    fHandles[item] = handle;
}

int16_t ChooseDialogTemplate(int16_t id, int16_t screenWidth, int16_t screenHeight, bool (*exists)(int16_t id))
{
    if (screenWidth >= 800 && screenHeight >= 600 && exists(int16_t(id + kLargeScreenTemplateOffset)))
        return int16_t(id + kLargeScreenTemplateOffset);
    if (screenWidth >= 640 && screenHeight >= 480 && exists(int16_t(id + kMediumScreenTemplateOffset)))
        return int16_t(id + kMediumScreenTemplateOffset);
    return id;
}

Point CenteredDialogOrigin(int16_t width, int16_t height, const Rect& screen)
{
    const int32_t across = screen.left + (screen.right - screen.left - width) / 2;
    const int32_t down = screen.top + std::max(0, screen.bottom - screen.top - height) / 3 + 20;
    return Point{int16_t(std::max<int32_t>(down, screen.top)), int16_t(std::max<int32_t>(across, screen.left))};
}

ToolboxDialog* OpenDialogCentered(int16_t templateId, WindowPtr behind)
{
    const int16_t savedError = LastToolboxError;
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    const int16_t id = ChooseDialogTemplate(templateId, screenWidth, screenHeight, &TemplateExists);
    if (!TemplateExists(id)) {
        LastToolboxError = savedError;
        return nullptr;
    }
    PortSaver saver(TbGetPort());
    auto* dialog = new ToolboxDialog(id);
    WindowPtr window = CreateWindowFromRect(Rect{-2000, -2000, -1800, -1800}, /*keepOnScreen=*/false,
        reinterpret_cast<const unsigned char*>("\0"), /*visible=*/false, 1, kWindowClassModalDialog,
        behind != nullptr ? behind : TbInFront(), /*goAway=*/false, 0);
    if (window == nullptr) {
        delete dialog;
        LastToolboxError = savedError;
        return nullptr;
    }
    RegisterWindow(kWindowClassModalDialog, window, CurrentProcessNumber(), false);
    if (dialog->Init(window) != 0) {
        delete dialog;
        HideAndCloseWindow(window);
        LastToolboxError = savedError;
        return nullptr;
    }
    const Rect content = TbGetWindowContentRect(window);
    const Rect screen{TbGetMenuBarHeight(), 0, screenHeight, screenWidth};
    const Point origin = CenteredDialogOrigin(int16_t(content.right - content.left),
        int16_t(content.bottom - content.top), screen);
    TbMoveWindow(window, origin.h, origin.v, /*front=*/false);
    SelectProcessWindow(window);
    CloseProcessWindow(window);
    dialog->DrawAll();
    LastToolboxError = savedError;
    return dialog;
}

void CloseToolboxDialog(ToolboxDialog* dialog)
{
    CloseToolWindow(dialog);
}

int16_t RunToolboxDialogUntil(ToolboxDialog* dialog, int16_t stopItem)
{
    if (dialog == nullptr || dialog->EventHandler() == nullptr)
        return 0;
    // Nobody can answer: the dialog ends at once, as if cancelled.
    if (!DialogUserCanAnswer()) {
        dialog->SetResult(kToolWindowCancelled);
        return 0;
    }
    dialog->SetStopItem(stopItem);
    dialog->EventHandler()->RunModal();
    return dialog->LastItemHit();
}

bool GetDialogItemInfo(ToolboxDialog* dialog, int16_t item, int16_t* type, void** handle, Rect* rect)
{
    AView* view = dialog != nullptr ? dialog->GetItem(item) : nullptr;
    if (type != nullptr)
        *type = view != nullptr ? ItemTypeOf(view) : 0;
    if (rect != nullptr)
        *rect = view != nullptr ? view->Bounds() : Rect{0, 0, 0, 0};
    if (handle != nullptr) {
        *handle = nullptr;
        if (view != nullptr) {
            *handle = dialog->StoredHandle(item);
            if (*handle == nullptr)
                *handle = view->GetControlHandle();
        }
    }
    return view != nullptr;
}

void SetDialogItemHandle(ToolboxDialog* dialog, int16_t item, void* handle)
{
    if (dialog != nullptr && dialog->GetItem(item) != nullptr)
        dialog->StoreHandle(item, handle);
}

void SetDialogItemRect(ToolboxDialog* dialog, int16_t item, const Rect& rect)
{
    AView* view = dialog != nullptr ? dialog->GetItem(item) : nullptr;
    if (view == nullptr || dialog->Window() == nullptr)
        return;
    const Rect old = view->Bounds();
    {
        PortSaver saver(TbGetPort());
        dialog->FocusPort();
        TbInvalRect(old);
        TbInvalRect(rect);
    }
    // The view (and a control's record with it) takes the rectangle only
    // when it differs from the one it has.
    view->SetBounds(rect, /*redraw=*/false);
}

void InvalidateDialogItem(ToolboxDialog* dialog, int16_t item)
{
    AView* view = dialog != nullptr ? dialog->GetItem(item) : nullptr;
    if (view == nullptr || dialog->Window() == nullptr)
        return;
    PortSaver saver(TbGetPort());
    dialog->FocusPort();
    TbInvalRect(view->Bounds());
}

bool IsDialogItemControlActive(ToolboxDialog* dialog, int16_t item)
{
    AView* view = dialog != nullptr ? dialog->GetItem(item) : nullptr;
    if (view == nullptr || !IsControlType(ItemTypeOf(view)))
        return false;
    if (const TbControlRecord* control = view->GetControlHandle())
        return GetControlHilite(control) == 0;
    return view->IsEnabled() && view->IsActive();
}

void SetControlValueAndRedraw(ToolboxDialog* dialog, int16_t item, int16_t value)
{
    AView* view = dialog != nullptr ? dialog->GetItem(item) : nullptr;
    // The control takes a value that differs and is drawn once, at the
    // next update.
    if (view != nullptr && IsControlType(ItemTypeOf(view)))
        view->SetValue(value);
}

bool DialogEventFilter(WindowPtr window, TbEventRecord* event, int16_t* item)
{
    if (event == nullptr)
        return false;
    const bool otherUpdate = event->what == kTbUpdateEvent && TbGetEventWindow(*event) != window;
    if (event->what == kTbNullEvent || otherUpdate) {
        constexpr int16_t kDiskEventMask = 128;
        TbEventRecord disk{};
        if (ProcessGetNextEvent(kDiskEventMask, &disk) && disk.what == kTbDiskEvent)
            *event = disk;
    }
    if (event->what != kTbDiskEvent)
        return false;
    if (item != nullptr)
        *item = kDiskEventItem;
    return true;
}

bool DispatchDialogEventNoCallback(DialogRecord* record, const TbEventRecord& event, unsigned char* objectName,
    bool* finished, bool* cancelled, bool* passEnded)
{
    objectName[0] = 0;
    *finished = false;
    *cancelled = false;
    *passEnded = false;
    if (record == nullptr || !DispatchDialogEvent(record, event))
        return false;
    record->passTaken = false;
    *passEnded = TakeModelessPass(record, objectName, finished, cancelled);
    return true;
}

DialogEventFilterProc GetDefaultEventFilter()
{
    return &DialogEventFilter;
}

void ShowMessageAlert(const std::string& text)
{
    PortSaver saver(TbGetPort());
    SetDialogParamTexts(text, std::string(), std::string(), std::string());
    ToolboxDialog* dialog = OpenDialogCentered(kMessageAlertTemplate, nullptr);
    if (dialog == nullptr)
        return;
    constexpr int16_t kOKItem = 1;
    constexpr int16_t kBlankItem = 4;
    SetDialogItemHandle(dialog, kBlankItem, reinterpret_cast<void*>(&EmptyUserItemProc));
    dialog->DrawAll();
    TbSetArrowCursor();
    (void)RunToolboxDialogUntil(dialog, kOKItem);   // one button: the alert only ends
    CloseToolboxDialog(dialog);
}
