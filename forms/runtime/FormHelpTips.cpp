#include "forms/runtime/FormHelpTips.h"

#include <array>
#include <cstring>
#include <string>

#include "process/TipWindow.h"
#include "forms/appearance/VIObj.h"
#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/HierListInput.h"
#include "forms/grid/GridView.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "language/runtime/HelpTips.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"
#include "structure/FormObjects.h"

namespace {

constexpr uint8_t kTipSourceFieldType = 1;
constexpr uint8_t kTipSourceActiveType = 9;

// The global mouse position.
Point TipSourceMouse()
{
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowManagerPort());
    Point point{};
    TbGetMouse(&point);
    TbSetPort(saved);
    return point;
}

int16_t TipSourceWord(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

// The tip of a list box's header under the mouse, over the header.
bool ShowListBoxHeaderTip(VFormObject& object, WindowPtr window, Point mouse)
{
    VGridView* grid = object.ListBoxGrid();
    if (grid == nullptr)
        return false;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point local = mouse;
    TbGlobalToLocal(&local);
    const Rect bounds = object.GetLocalRect();
    std::array<int16_t, 3> tip{};
    Rect header{};
    bool shown = false;
    if (grid->HeaderTipAt(local.h - bounds.left, local.v - bounds.top, &tip, &header)) {
        Point topLeft{int16_t(header.top + bounds.top), int16_t(header.left + bounds.left)};
        Point bottomRight{int16_t(header.bottom + bounds.top), int16_t(header.right + bounds.left)};
        TbLocalToGlobal(&topLeft);
        TbLocalToGlobal(&bottomRight);
        unsigned char text[256];
        const int16_t table = object.Context() != nullptr ? object.Context()->TableNumber() : int16_t(0);
        if (GetHelpTipText(tip[0], tip[1], tip[2], table, 0, text, 255)) {
            TbSetPort(saved);
            return ShowTipWindow(std::string(reinterpret_cast<const char*>(text + 1), text[0]),
                Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, 0, 0);
        }
    }
    TbSetPort(saved);
    return shown;
}

// A tab control's tip: the tab under the mouse shows its own tip beside
// it, while the mouse lies on the tab row.
bool ShowTabTip(VFormObject& object, VFormContext& context, WindowPtr window, Point mouse)
{
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point local = mouse;
    TbGlobalToLocal(&local);
    TbSetPort(saved);
    Rect tab{};
    const int32_t index = TabAtPoint(context, object, local, &tab);
    unsigned char text[256];
    if (index < 0 || !TabTipText(*object.Description(), index, context.TableNumber(), text))
        return false;
    TbSetPort(TbGetWindowPort(window));
    Point topLeft{tab.top, tab.left};
    Point bottomRight{tab.bottom, tab.right};
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    TbSetPort(saved);
    return ShowTipWindow(std::string(reinterpret_cast<const char*>(text + 1), text[0]),
        Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, 0, 0);
}

} // namespace

bool TabTipText(const FormObject& o, int32_t tab, int16_t table, unsigned char* out)
{
    int16_t list = o.helpList;
    if (list == 0 && o.helpTip != 0) {
        DesignTipsManager& manager = StructureTipsManager();
        manager.MarkStale();
        std::string text;
        int16_t item = 0;
        // A tip without text names no list.
        (void)manager.GetTipTextValue(o.helpTip, &list, &item, &text, /*resolve=*/false);
        if (list == 0 && !text.empty() && text.size() < 256) {
            unsigned char pascal[256];
            pascal[0] = uint8_t(text.size());
            std::memcpy(pascal + 1, text.data(), text.size());
            if (!ParseTipListRef(pascal, &list, &item))
                list = 0;
        }
    }
    if (list != 0)
        return tab < 32767 && GetHelpTipText(0, list, int16_t(tab + 1), table, 0, out, 255);
    return GetHelpTipText(o.helpTip, 0, 0, table, 0, out, 255);
}

bool VFormObject::ShowHelpTip(Point mouse)
{
    const FormObject* o = fDescription;
    if (o != nullptr && o->kind == FormObjectKind::kListGrid) {
        WindowPtr window = fContext != nullptr ? fContext->HostWindow() : nullptr;
        WindowPtr under = nullptr;
        (void)TbFindWindow(mouse, &under); // only the window matters, not the part
        return window != nullptr && under == window && ShowListBoxHeaderTip(*this, window, mouse);
    }
    const uint8_t type = Type();
    // A hierarchical list without a tip of its own shows the text of its
    // item that does not fit.
    if (o != nullptr && type == kTipSourceActiveType && o->helpTip == 0 && o->helpList == 0
        && IsHierListDescription(o)) {
        WindowPtr window = fContext != nullptr ? fContext->HostWindow() : nullptr;
        WindowPtr under = nullptr;
        (void)TbFindWindow(mouse, &under); // only the window matters, not the part
        return window != nullptr && under == window && ShowHierListItemTip(*this, mouse);
    }
    // A field without a help reference shows its field's help text, when
    // the structure keeps one.
    if (o == nullptr || (type != kTipSourceFieldType && type != kTipSourceActiveType)
        || (type != kTipSourceFieldType && o->helpTip == 0 && o->helpList == 0))
        return false;
    WindowPtr window = fContext != nullptr ? fContext->HostWindow() : nullptr;
    WindowPtr under = nullptr;
    (void)TbFindWindow(mouse, &under); // only the window matters, not the part
    if (window == nullptr || under != window)
        return false;
    if (type == kTipSourceActiveType && TrackedControlKind(*this) == kKindTabControl)
        return ShowTabTip(*this, *fContext, window, mouse);
    // A field's tip is read in its table's context.
    int16_t table = fContext->TableNumber();
    int16_t field = 0;
    if (type == kTipSourceFieldType) {
        field = TipSourceWord(*o, kFieldObjectNumber);
        if (const uint8_t own = o->block.size() > size_t(kFieldObjectTable) ? o->block[kFieldObjectTable] : 0;
            own != 0)
            table = own;
    }
    unsigned char text[256];
    if (!GetHelpTipText(o->helpTip, o->helpList, o->helpItem, table, field, text, 255))
        return false;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    const Rect local = GetLocalRect();
    Point topLeft{local.top, local.left};
    Point bottomRight{local.bottom, local.right};
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    TbSetPort(saved);
    const Rect global{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    return ShowTipWindow(std::string(reinterpret_cast<const char*>(text + 1), text[0]), global, 0, 0);
}

void TrackHelpTips(VFormContext& context)
{
    WindowPtr window = context.HostWindow();
    if (window == nullptr || IsTipWindowShown())
        return;
    const Point mouse = TipSourceMouse();
    WindowPtr under = nullptr;
    if (TbFindWindow(mouse, &under) != kTbInContent || under != window)
        return;
    // The rest is measured for every object alike: moving to another
    // object after a tip showed shows its tip at once.
    if (!TipDelayElapsed())
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point local = mouse;
    TbGlobalToLocal(&local);
    TbSetPort(saved);
    if (VFormObject* object = context.FindObjectAt(local, /*activeOnly=*/false); object != nullptr)
        (void)object->ShowHelpTip(mouse); // an object without a tip shows none
}
