#include "app/dialogs/ToolbarsUserDialog.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include "framework/controls/VArrayView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/KeyCodes.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VWindow.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "structure/FormObjects.h"

#include <cstring>
#include <memory>

namespace {

// Where the list goes when the form has no plug-in area of that name.
const Rect kDefaultArea = {35, 15, 149, 245};
constexpr int16_t kToolboxShift = 0x0200;
constexpr int16_t kToolboxCommand = 0x0100;
constexpr int16_t kToolboxOption = 0x0800;

class VToolbarsUserDialog final : public ADialKQ, public DialogEventHandler {
public:
    VToolbarsUserDialog(VArrayBoolean& visible, VArrayString& names)
        : ADialKQ(kToolbarsUserForm), fVisible(visible), fNames(names)
    {
    }
    // The frames go before the dialog's window, which they only borrow.
    ~VToolbarsUserDialog() override { Release(); }

    bool DialogKey(DialogRecord*, uint8_t character, uint8_t keyCode, uint16_t modifiers) override
    {
        if (fList == nullptr)
            return false;
        const VKeySwitch key(character, int16_t(VirtualKeyToKeySwitchCode(keyCode)), modifiers);
        // Return, Enter, Escape and Tab go on to the dialog.
        return fList->DoKey(key) != kKeyNotHandled;
    }

    bool DialogClick(DialogRecord*, int16_t h, int16_t v, uint16_t modifiers) override
    {
        if (fScroller == nullptr)
            return false;
        int32_t x = 0, y = 0;
        fScroller->GetPosition(&x, &y);
        if (h < x || v < y || h >= x + fScroller->GetWidth() || v >= y + fScroller->GetHeight())
            return false;
        VClic click(h - x, v - y, TbTickCount(), false, false, (modifiers & kToolboxCommand) != 0,
            (modifiers & kToolboxOption) != 0, (modifiers & kToolboxShift) != 0, 1, 0);
        // A press on no row changes nothing.
        (void)fScroller->DispatchClick(click);
        return true;
    }

    bool DialogWheel(DialogRecord*, int32_t delta) override
    {
        if (fScroller == nullptr)
            return false;
        // A notch (120) scrolls three rows.
        fScroller->ScrollBy(0, -delta * 3 * fList->GetRowHeight() / 120, kInvalidateDrawNow);
        return true;
    }

    void DialogDrawn(DialogRecord* record) override
    {
        if (fWindow == nullptr && record->window != nullptr)
            Build(record);
        if (fScroller != nullptr)
            fScroller->InvalidateAll(kInvalidateDrawNow);
    }

protected:
    void BeforeOpen() override { Record()->handler = this; }
    void OnEnd(bool) override { Release(); }
    int32_t OnItemHit(const unsigned char*, bool cancelled, bool*) override { return cancelled ? 0 : 1; }

private:
    // The list in a scroller over the plug-in area, in a frame tree that
    // borrows the dialog's window.
    void Build(DialogRecord* record)
    {
        const FormObject* area = FindDialogObject(record, kToolbarsUserArea);
        const VRect bounds(area != nullptr ? area->bounds : kDefaultArea);
        fWindow = std::make_unique<VWindow>(nullptr, record->window);
        fScroller = new VViewScroller(fWindow.get(), &bounds, /*verticalBar=*/true, /*horizontalBar=*/false,
            /*smallBars=*/false);
        fList = new VCheckList(fScroller, 0, 0);
        fList->SetArrays(&fVisible, &fNames);
        if (fVisible.GetCount() > 0)
            fList->SelectRow(1);
    }
    void Release()
    {
        if (fWindow == nullptr)
            return;
        fList = nullptr;
        fScroller = nullptr;
        fWindow->Close();
        fWindow.reset();
    }

    VArrayBoolean& fVisible;
    VArrayString& fNames;
    std::unique_ptr<VWindow> fWindow;
    VViewScroller* fScroller = nullptr;   // the window's child
    VCheckList* fList = nullptr;          // the scroller's view
};

} // namespace

bool RunToolbarsUserDialog(VArrayBoolean& visible, VArrayString& names)
{
    VToolbarsUserDialog dialog(visible, names);
    return dialog.Run() != 0;
}
