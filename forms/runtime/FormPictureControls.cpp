// Picture buttons and picture pop-up menus of forms.
#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/VFormObjectPicture.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_EditorDrawing.h"
#include "forms/appearance/VI_ObjectOwner.h"

#include "process/WindowTable.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "db/TableState.h"

#include "protocol/RecordBuffer.h"

#include "framework/core/PStr.h"
#include "framework/core/VCursor.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbNumbers.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kPictType = 0x50494354;   // 'PICT'
constexpr uint32_t kMaskType = 0x4D41534B;   // 'MASK'
// The window kinds of the process's window table that hide a rollover.
constexpr int32_t kDocumentKinds[] = {1, 4, 5, 6};
// A picture menu's size beyond its picture and margins.
constexpr int32_t kPictureMenuExtra = 5;
// A click's menu opens this far right of and below it.
constexpr int16_t kPictureMenuOffset = 2;
// The last six bytes of a dragged picture's data: three 16-bit words for the horizontal offset,
// the vertical offset and the drawing mode.
constexpr int32_t kPicturePlacementSize = 6;

// Returns a copy, so the caller holds nothing of the handle. A null handle, one whose block is
// gone and an empty one all give no bytes, which callers take as "no picture".
std::vector<uint8_t> HandleBytes(Handle handle)
{
    if (handle == nullptr || *handle == nullptr)
        return {};
    const int32_t size = TbGetHandleSize(handle);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*handle);
    return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

// A resource of the structure's own resources (structure: the structure's
// pictures only), else of the program's open resource files.
std::vector<uint8_t> StripResource(uint32_t type, int16_t id, bool structureOnly)
{
    if (CPseudoResFile* structure = PseudoStructureFile(); structure != nullptr) {
        // The current resource file is shared state: it is switched to the structure's for this
        // one lookup and put back before anything is returned.
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(structure->RefNum());
        std::vector<uint8_t> bytes = HandleBytes(PseudoGetResource(type, id, false));
        PseudoUseResFile(saved);
        // A picture found in the structure wins. An empty result ends the search only when the
        // structure alone was asked for; otherwise the program's open files are tried.
        if (!bytes.empty() || structureOnly)
            return bytes;
    } else if (structureOnly) {
        return {};
    }
    return HandleBytes(TbGetResource(type, id));
}

// The picture of a picture variable: "<>" before the name for an
// interprocess one; none when the value is no picture.
std::vector<uint8_t> VariablePicture(const std::string& reference)
{
    // Built as a Pascal string, a length byte and then at most 255 characters; a longer reference
    // is cut.
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(reference.size(), 255));
    std::memcpy(name + 1, reference.data(), name[0]);
    NormalizeInterprocessPrefix(name);
    uint8_t kind = kProcessVariableKind;
    // More than two characters are required, so that stripping the prefix leaves a name. "<>Logo",
    // length 6, becomes "Logo": four bytes move down and the length drops to 4.
    if (name[0] > 2 && name[1] == '<' && name[2] == '>') {
        kind = kInterprocessVariableKind;
        std::memmove(name + 1, name + 3, size_t(name[0]) - 2);
        name[0] = uint8_t(name[0] - 2);
    }
    ValueCell cell;
    if (!GetVariableByName(nullptr, kind, name, &cell) || CellType(&cell) != kCellPicture)
        return {};
    Handle data = CellHandle(&cell, kCellDataHandleOffset);
    const int32_t size = CellLong(&cell, kCellDataSizeOffset);
    // The size recorded in the cell must fit inside the handle's block, or the copy below would
    // read past its end.
    if (data == nullptr || *data == nullptr || size <= 0 || size > TbGetHandleSize(data))
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The picture's own size as a rectangle at the origin, each side capped at 32767 because Rect is
// 16-bit. False also means that the strip has no picture that can be measured.
bool PictureFrame(const VPictureButtonInfoBlock& strip, Rect* frame)
{
    int32_t width = 0, height = 0;
    if (strip.picture.empty()
        || !QuickDrawPictureSize(strip.picture.data(), int32_t(strip.picture.size()), &width, &height) || width <= 0
        || height <= 0)
        return false;
    *frame = Rect{0, 0, int16_t(std::min(height, 32767)), int16_t(std::min(width, 32767))};
    return true;
}

bool IsPictureKind(uint8_t kind)
{
    return kind == kKindPictureMenu || kind == kKindPictureButton;
}

// The picture object's kind, or 0 for any other object, so that one call serves both as a test and
// as a choice between menu and button.
uint8_t PictureKindOf(const VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->kind != FormObjectKind::kActive || !IsPictureKind(o->objectType))
        return 0;
    return o->objectType;
}

int32_t ObjectValue(const VFormObject& object)
{
    double value = 0;
    (void)ReadControlValue(object, &value);   // an undefined value reads as 0
    // Clamped before the cast, since converting a double outside the range of int32_t is
    // undefined. Fractions are cut: 3.7 reads as 3.
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The form's window port made current, a painter on it, for a press.
class WindowPainter {
public:
    // The present port is remembered before anything is changed. Without a window or a device
    // context no painter is made and the port stays, so users must test Painter() for null.
    explicit WindowPainter(VFormContext& context)
    {
        fSaved = TbGetPort();
        fWindow = context.FindFrame();
        GrafPtr port = fWindow != nullptr ? TbGetWindowPort(fWindow) : nullptr;
        NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
        if (dc != nullptr) {
            TbSetPort(port);
            fPainter = std::make_unique<VPainter>(dc, /*prepare=*/true);
        }
    }
    // Restores the port on every way out; where the constructor did not switch it, this sets the
    // same port again.
    ~WindowPainter() { TbSetPort(fSaved); }
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;
    VPainter* Painter() const { return fPainter.get(); }
    // To be called after each drawing made through the painter, to tell the toolbox that the
    // window's content has changed.
    void Shown() const
    {
        if (fWindow != nullptr)
            TbWindowDrawn(fWindow);
    }

private:
    GrafPtr fSaved = nullptr;
    WindowPtr fWindow = nullptr;
    std::unique_ptr<VPainter> fPainter;
};

// One cell of a button drawn at once over what is behind it: the form with
// the button hidden for a transparent strip, else the form's background.
void DrawButtonFrame(VFormContext& context, VFormObject& object, VPainter& painter, const VPictureButtonInfoBlock& strip,
    int32_t cell)
{
    const Rect rect = object.GetLocalRect();
    {
        // The inner block limits the clip to the background. DrawPictureCell, after it, sets a
        // clip of its own.
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top),
            /*intersect=*/true);
        context.DrawBackground(painter, rect);
        if ((strip.options & kPictureTransparent) != 0) {
            // The button is hidden for a moment so that the area's content is drawn without it.
            // noRedraw keeps both changes from asking for a redraw, and the earlier state is put
            // back rather than simply "shown".
            const bool hidden = object.IsHidden();
            object.SetHidden(true, /*noRedraw=*/true);
            context.DrawAreaContent(painter, rect);
            object.SetHidden(hidden, /*noRedraw=*/true);
        }
    }
    DrawPictureCell(painter, rect, strip, cell, /*disabled=*/false);
}

// Values count from 0 here and cells of the strip from 1, so a value is drawn as cell value + 1.
// The press is followed to its release, and only then is the variable written.
bool TrackPictureButton(VFormContext& context, VFormObject& object, Point click, uint16_t modifiers)
{
    VPictureButtonInfoBlock strip;
    if (!ReadPictureStrip(object, &strip) || strip.picture.empty())
        return false;
    // A cycling button does not track: it only reports the press.
    if (strip.buttonValue > 0)
        return true;
    WindowPainter window(context);
    if (window.Painter() == nullptr)
        return false;
    VPainter& painter = *window.Painter();
    const Rect rect = object.GetLocalRect();
    const int32_t start = ObjectValue(object);
    // Shift steps backwards through the cells.
    const int32_t direction = (modifiers & kTbShiftKeyModifier) != 0 ? -1 : 1;
    int32_t shown = start;
    uint32_t last = 0;
    Point mouse = click;
    bool first = true;
    // A step at the press, then at most one every few ticks while the
    // button is held; each new cell is drawn at once.
    for (;;) {
        // The unsigned difference stays right when the tick count wraps around. The first pass
        // does not wait, so even a quick click makes one step.
        if (first || TbTickCount() - last >= kPictureStepTicks) {
            const int32_t next = NextPictureButtonCell(strip, shown, start, direction, TbPtInRect(mouse, rect));
            // The first pass draws even when the step leads nowhere, for instance at the last
            // cell; after that only a changed cell is drawn.
            if (next != shown || first) {
                shown = next;
                if (shown >= 0 && shown < INT32_MAX)
                    DrawButtonFrame(context, object, painter, strip, shown + 1);
                window.Shown();
            }
            last = TbTickCount();
            first = false;
        }
        Point release = mouse;
        // Without an input source no release could ever arrive, so the loop ends at once.
        // MouseStillDown works on a copy, and its point is taken over only when the loop ends.
        if (!TbHasInputSource() || !MouseStillDown(&release)) {
            mouse = release;
            break;
        }
        mouse = Point{0, 0};
        TbGetMouse(&mouse);
    }
    // A release outside the button puts the starting cell back before the outcome is worked out.
    if (!TbPtInRect(mouse, rect))
        shown = start;
    const PictureButtonRelease outcome = ReleasePictureButton(strip, shown, start);
    // The variable is written only when its value changes.
    if (outcome.value != start)
        (void)StoreControlValue(object, outcome.value);   // a variable that does not take the number keeps its value
    // Set before the redraw is asked for, because DrawPictureObject picks the rollover cell by
    // this flag.
    object.pictureRollover = TbPtInRect(mouse, rect);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return outcome.clicked;
}

// --- the picture menu ---

// The strip of the menu that is open (one at a time), its value and
// margins, read by the menu's definition.
struct OpenPictureMenu {
    // Filled in by TrackPictureMenu as a local variable and valid only while that call runs. The
    // value is a cell counted from 1, and width and height are those of the whole menu, margins
    // included.
    VPictureButtonInfoBlock strip;
    Rect frame = {};
    int32_t value = 0;
    int16_t width = 0;
    int16_t height = 0;
};
// The menu callbacks reach their data through this pointer, as they make no use of their first
// argument. It is null while no menu is open, and each callback tests for that.
OpenPictureMenu* sOpenMenu = nullptr;

// The margins shift the picture in from the menu's corner. Margins 4 across and 6 down with a
// picture 100 wide and 50 high give {6, 4, 56, 104} for a menu at 0, 0.
Rect PictureAt(const OpenPictureMenu& menu, int32_t left, int32_t top)
{
    const int32_t h = left + menu.strip.menuValue1;
    const int32_t v = top + menu.strip.menuValue2;
    return Rect{int16_t(v), int16_t(h), int16_t(v + menu.frame.bottom), int16_t(h + menu.frame.right)};
}

void MeasurePictureMenu(void*, int16_t* width, int16_t* height)
{
    *width = sOpenMenu != nullptr ? sOpenMenu->width : 0;
    *height = sOpenMenu != nullptr ? sOpenMenu->height : 0;
}

// Four filled bars make the frame. It starts "outside" pixels beyond the cell and grows inwards by
// the thickness: with 2 and 2 around {10, 10, 30, 40} it runs from 8 to 10 on the left and does
// not touch the cell itself.
void FrameCell(VPainter& painter, const Rect& cell, int32_t outside, int32_t thickness, uint8_t grey)
{
    painter.SetFillRGB(grey, grey, grey);
    const int32_t left = cell.left - outside;
    const int32_t top = cell.top - outside;
    const int32_t width = int32_t(cell.right) - cell.left + 2 * outside;
    const int32_t height = int32_t(cell.bottom) - cell.top + 2 * outside;
    painter.FillRectXYWH(left, top, width, thickness);
    painter.FillRectXYWH(left, top + height - thickness, width, thickness);
    painter.FillRectXYWH(left, top, thickness, height);
    painter.FillRectXYWH(left + width - thickness, top, thickness, height);
}

void DrawPictureMenu(void*, NativeDeviceContext* surface, const Rect& body, int16_t hovered)
{
    if (sOpenMenu == nullptr || surface == nullptr)
        return;
    const OpenPictureMenu& menu = *sOpenMenu;
    VPainter screen(surface, /*prepare=*/true);
    const int32_t width = int32_t(body.right) - body.left;
    const int32_t height = int32_t(body.bottom) - body.top;
    if (width <= 0 || height <= 0)
        return;
    // The menu is drawn whole into a bitmap first and then copied, so that
    // moving the mouse over its cells does not flicker.
    VOffscreenPainter offscreen(width, height, 32);
    // Without a bitmap the menu is drawn straight on the screen, with the same result but for the
    // flicker.
    const bool buffered = offscreen.HasBitmap();
    VPainter& painter = buffered ? static_cast<VPainter&>(offscreen) : screen;
    // A bitmap has its origin at its own corner, while the screen painter needs the body's place;
    // everything below is placed from these two values.
    const int32_t left = buffered ? 0 : body.left;
    const int32_t top = buffered ? 0 : body.top;
    {
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(left, top, width, height), /*intersect=*/true);
        painter.SetFillRGB(0xFF, 0xFF, 0xFF);
        painter.SetFillPattern(kPatternSolid);
        painter.FillRectXYWH(left, top, width, height);
        const Rect picture = PictureAt(menu, left, top);
        PlayQuickDrawPicture(painter, menu.strip.picture.data(), int32_t(menu.strip.picture.size()), picture);
        Rect cell;
        // The value's cell in a thin grey frame one pixel out, the cell under
        // the mouse in a thick one two pixels out, its inner line kept.
        if (GetPictureCellRect(menu.value, picture, &cell, menu.strip.columns, menu.strip.rows))
            FrameCell(painter, cell, 2, 2, 0x80);
        // A hovered cell of 0 or beyond the strip gives no rectangle and so no frame. This comes
        // after the value's frame, so that the hover frame covers it when both are the same cell.
        if (GetPictureCellRect(hovered, picture, &cell, menu.strip.columns, menu.strip.rows)) {
            FrameCell(painter, cell, 3, 3, 0x40);
            FrameCell(painter, cell, 1, 1, 0xFF);
        }
    }
    if (buffered)
        offscreen.CopyBitsTo(VShape(0, 0, width, height), screen, VShape(body.left, body.top, width, height), 0);
}

// The point arrives relative to the menu's corner, so the picture is placed from 0, 0. Point takes
// the vertical coordinate first. The cell number is capped to fit the 16-bit answer.
int16_t PictureMenuCellAt(void*, int16_t x, int16_t y)
{
    if (sOpenMenu == nullptr)
        return 0;
    // Every point of the menu is over a cell: the first or last row or
    // column beyond the picture.
    const Rect picture = PictureAt(*sOpenMenu, 0, 0);
    return int16_t(std::min<int32_t>(
        FindPictureCell(picture, sOpenMenu->strip.columns, sOpenMenu->strip.rows, Point{y, x}), INT16_MAX));
}

// Cells are numbered row by row. With 4 columns and 2 rows, down from 2 goes to 6, down from 6
// would be 10 and stays at 6, and right from 4 goes on to 5 in the next row.
int16_t MovePictureMenu(void*, int16_t hovered, TbMenuDirection direction)
{
    if (sOpenMenu == nullptr)
        return hovered;
    const int32_t columns = std::max(1, sOpenMenu->strip.columns);
    const int32_t count = columns * std::max(1, sOpenMenu->strip.rows);
    // With no cell under the mouse yet, any arrow key starts at the first one.
    if (hovered < 1)
        return 1;
    int32_t next = hovered;
    switch (direction) {
    case TbMenuDirection::kLeft: next = hovered - 1; break;
    case TbMenuDirection::kRight: next = hovered + 1; break;
    case TbMenuDirection::kUp: next = hovered - columns; break;
    case TbMenuDirection::kDown: next = hovered + columns; break;
    }
    return int16_t(next >= 1 && next <= count ? next : hovered);
}

bool TrackPictureMenu(VFormObject& object, Point click)
{
    OpenPictureMenu menu;
    // Refused while another picture menu is open, since the callbacks know only one, and when the
    // strip has no picture whose size can be read.
    if (sOpenMenu != nullptr || !ReadPictureStrip(object, &menu.strip) || !PictureFrame(menu.strip, &menu.frame))
        return false;
    menu.value = ObjectValue(object);
    // Margins count on both sides: a picture 120 wide with a margin of 4 makes the menu 120 + 8 +
    // 5 = 133 wide.
    menu.width = int16_t(std::clamp<int32_t>(menu.frame.right + 2 * menu.strip.menuValue1 + kPictureMenuExtra, 1,
        32767));
    menu.height = int16_t(std::clamp<int32_t>(menu.frame.bottom + 2 * menu.strip.menuValue2 + kPictureMenuExtra, 1,
        32767));
    // Searches upwards for a menu number not in use, as the menu is put into the toolbox's menu
    // list under it and recognised by it afterwards.
    int16_t id = kPictureMenuFirstId;
    while (TbGetMenuHandle(id) != nullptr && id < INT16_MAX)
        ++id;
    MenuHandle handle = TbNewMenu(id, nullptr);
    if (handle == nullptr)
        return false;
    TbMenuDefinition definition;
    definition.measure = MeasurePictureMenu;
    definition.draw = DrawPictureMenu;
    definition.cellAt = PictureMenuCellAt;
    definition.move = MovePictureMenu;
    TbSetMenuDefinition(handle, &definition);
    // Set before the menu is shown, because measuring, drawing and tracking all read the strip
    // through this pointer.
    sOpenMenu = &menu;
    // The menu opens right of and below the click, kept on the screen.
    Point global = click;
    TbLocalToGlobal(&global);
    int16_t screenWidth = 0, screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    // With a screen 1024 wide and a menu of 133, a click at 1000 would open at 1002 and is moved
    // back to 891. A menu larger than the screen starts at 0.
    const int16_t left = int16_t(std::clamp<int32_t>(global.h + kPictureMenuOffset, 0,
        std::max(0, screenWidth - menu.width)));
    const int16_t top = int16_t(std::clamp<int32_t>(global.v + kPictureMenuOffset, 0,
        std::max(0, screenHeight - menu.height)));
    int32_t chosen = 0;
    // The toolbox layer here keeps no layer options (the other toolbox
    // layer's option 1010 is set around this call): its pop-up tracking
    // has no setting to change for a menu with a definition of its own.
    if (TbInsertMenu(handle, kTbInsertSubmenu) == kTbNoErr) {
        // Takes the top before the left. If the menu can't be inserted, chosen stays 0 and the
        // checks below treat it as no choice.
        chosen = TbPopUpMenuSelect(handle, top, left, 0);
        TbDeleteMenu(id);
    }
    TbDisposeMenu(handle);
    // Cleared before the local strip goes out of scope; a pointer left behind would also keep
    // every later menu from opening.
    sOpenMenu = nullptr;
    // The answer packs the menu's number into the high word and the cell into the low one:
    // 0x00070003 is cell 3 of menu 7.
    const int32_t cell = int16_t(chosen & 0xFFFF);
    // Choosing the cell that is already the value counts as no choice: nothing is stored and the
    // caller gets false.
    if (int16_t(chosen >> 16) != id || cell == 0 || cell == menu.value)
        return false;
    (void)StoreControlValue(object, cell);   // a variable that does not take the number keeps its value
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return true;
}

// Whether the mouse counts as over the button: inside it, its window under
// the mouse, and no document window of the process in front of it.
bool MouseOverButton(VFormContext& context, VFormObject& object)
{
    WindowPtr window = context.FindFrame();
    if (window == nullptr)
        return false;
    // The mouse is read in the coordinates of the current port, so the button's window is made
    // current for the reading, and the global point must be worked out before the old port
    // returns.
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point local{0, 0};
    TbGetMouse(&local);
    Point global = local;
    TbLocalToGlobal(&global);
    TbSetPort(saved);
    if (!TbPtInRect(local, object.GetLocalRect()))
        return false;
    WindowPtr under = nullptr;
    (void)TbFindWindow(global, &under); // only the window matters, not the part
    // The button's rectangle may lie under another window, so the topmost window at the point must
    // be the button's own.
    if (under != window)
        return false;
    // Walks from the front window down to the button's. A visible window of a document kind ahead
    // of it suppresses the rollover even when it does not cover the button.
    for (WindowPtr w = TbGetWindowList(); w != nullptr && w != window; w = TbGetNextWindow(w)) {
        if (!TbIsWindowVisible(w))
            continue;
        const int32_t kind = GetWindowKind(w);
        if (std::find(std::begin(kDocumentKinds), std::end(kDocumentKinds), kind) != std::end(kDocumentKinds))
            return false;
    }
    return true;
}

} // namespace

// The reference's first character decides the source: ":500" looks for resource 500 in the
// structure and then in the program's files, "?500" in the structure only, and anything else is
// the name of a variable.
void VPictureButtonInfoBlock::LoadPicture()
{
    // Emptied first, so that every early return leaves a strip without a picture instead of the
    // previous one.
    picture.clear();
    hasMask = false;
    if (reference.empty())
        return;
    if (reference[0] == ':' || reference[0] == '?') {
        const int32_t id = TbParseNumber(reference.data() + 1, int32_t(reference.size()) - 1);
        // Resource numbers are 16-bit; a larger number is refused, as the cast would turn it into
        // another resource's number.
        if (id < INT16_MIN || id > INT16_MAX)
            return;
        const bool structureOnly = reference[0] == '?';
        picture = StripResource(kPictType, int16_t(id), structureOnly);
        // Only whether a mask exists is kept, not its bytes. It is looked up by the same number
        // and under the same rule as the picture.
        hasMask = !StripResource(kMaskType, int16_t(id), structureOnly).empty();
        return;
    }
    ReadPictureVariable();
}

// Replaces the picture with the variable's present one, and empties it when the variable holds
// none. References to resources are left alone, so this can be called again without losing their
// pictures.
void VPictureButtonInfoBlock::ReadPictureVariable()
{
    if (reference.empty() || reference[0] == ':' || reference[0] == '?')
        return;
    picture = VariablePicture(reference);
}

// With ';' as separator, a button's "4;2;:500;0;10" gives 4 columns, 2 rows, the reference ":500",
// options 0 and a buttonValue of 10. A menu has its two margins before the options instead.
void VPictureButtonInfoBlock::ParseFormat(const unsigned char* format, bool menu, unsigned char separator)
{
    VPictureButtonInfoBlock* strip = this;
    // The margins and options are not reset here: a format that leaves them out keeps what the
    // block held before, so a fresh block is needed for defaults.
    strip->picture.clear();
    strip->hasMask = false;
    strip->buttonValue = 0;
    std::string rest = format != nullptr ? std::string(reinterpret_cast<const char*>(format + 1), format[0]) : "";
    bool ended = false;
    // Takes the text up to the next separator. The field without a separator after it is the last
    // one; from then on every call answers false and leaves the field as it was.
    const auto take = [&](std::string* field) {
        if (ended)
            return false;
        const size_t at = rest.find(char(separator));
        *field = rest.substr(0, at);
        if (at == std::string::npos) {
            rest.clear();
            ended = true;
        } else {
            rest.erase(0, at + 1);
        }
        return true;
    };
    std::string field;
    strip->columns = take(&field) ? TbParseNumber(field.data(), int32_t(field.size())) : 0;
    strip->rows = take(&field) ? TbParseNumber(field.data(), int32_t(field.size())) : 0;
    // Cut to 255 characters, the most that the Pascal name in VariablePicture can hold.
    strip->reference = take(&field) ? field.substr(0, 255) : std::string();
    if (rest.empty())
        return;
    // An empty field between two separators keeps the present value, so "4;2;:500;;8" for a menu
    // changes only the second margin.
    const auto keep = [&](int32_t* value) {
        if (take(&field) && !field.empty())
            *value = TbParseNumber(field.data(), int32_t(field.size()));
    };
    if (menu) {
        keep(&strip->menuValue1);
        keep(&strip->menuValue2);
        if (!rest.empty())
            keep(&strip->options);
    } else {
        keep(&strip->options);
        // A negative number becomes 0, which the rest of the code reads as "does not cycle".
        if (take(&field) && !field.empty())
            strip->buttonValue = std::max(0, TbParseNumber(field.data(), int32_t(field.size())));
    }
}

bool ReadPictureStrip(const VFormObject& object, VPictureButtonInfoBlock* strip)
{
    const uint8_t kind = PictureKindOf(object);
    if (kind == 0)
        return false;
    // The form's picture objects keep their strips as read from their
    // formats.
    if (const VFormObject_PictureMenuButtonBase* kept = PictureObjectOf(&object)) {
        *strip = kept->CurrentInfoBlock();
        return true;
    }
    // Objects without a kept strip are parsed anew at each call. LoadPicture must follow
    // ParseFormat, which clears the picture and supplies the reference.
    unsigned char format[256];
    object.GetDisplayFormat(format);
    strip->ParseFormat(format, kind == kKindPictureMenu, ParameterSeparator());
    strip->LoadPicture();
    return true;
}

namespace {

// Where part index of a length cut into parts begins, from the start: what
// is left is divided by the parts left, one part at a time, so that the
// first parts get the quotient and the last (remainder) ones one more.
int64_t PartStart(int64_t length, int64_t parts, int64_t index)
{
    // A length of 10 in 4 parts has quotient 2 and remainder 2, so the parts start at 0, 2, 4 and
    // 7: two of 2 and two of 3. Index 4 gives 10, the end of the last part. There must be at least
    // one part.
    const int64_t quotient = length / parts;
    const int64_t remainder = length % parts;
    return index * quotient + std::max<int64_t>(0, index - (parts - remainder));
}

// The part (from 0) that holds the offset; the last one beyond.
int64_t PartAt(int64_t length, int64_t parts, int64_t offset)
{
    // Halves the range instead of walking it, as the number of parts comes from the format and may
    // be large. For offset 6 in a length of 10 in 4 parts it tries start 4, then start 7, and ends
    // at part 2. A negative offset gives part 0.
    int64_t low = 0;
    int64_t high = parts - 1;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (offset < PartStart(length, parts, middle + 1))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Negative counts are taken as 0, and the product is formed in 64 bits, where two 32-bit factors
// can't overflow.
int64_t CellCount(const VPictureButtonInfoBlock& strip)
{
    return int64_t(std::max(0, strip.columns)) * std::max(0, strip.rows);
}

} // namespace

// Cells count from 1, row by row. In a frame 100 wide and 50 high at 0, 0 with 4 columns and 2
// rows, cell 6 is row 1, column 1 and becomes {25, 25, 50, 50}. On false, *cell is left untouched.
bool GetPictureCellRect(int32_t n, const Rect& frame, Rect* cell, int32_t columns, int32_t rows)
{
    if (columns < 1 || rows < 1 || n < 1 || int64_t(n) > int64_t(columns) * rows)
        return false;
    // Both counts are above 0 here, so the divisions are defined. A cell's end is computed as the
    // next one's start, so neighbours meet without a gap or an overlap.
    const int64_t row = (n - 1) / columns;
    const int64_t column = (n - 1) % columns;
    const int64_t width = int64_t(frame.right) - frame.left;
    const int64_t height = int64_t(frame.bottom) - frame.top;
    if (width < 0 || height < 0)
        return false;
    *cell = Rect{int16_t(frame.top + PartStart(height, rows, row)), int16_t(frame.left + PartStart(width, columns, column)),
        int16_t(frame.top + PartStart(height, rows, row + 1)), int16_t(frame.left + PartStart(width, columns, column + 1))};
    return true;
}

// The reverse of GetPictureCellRect: in a frame 100 wide and 50 high with 4 columns and 2 rows,
// the point 30 across and 40 down is cell 6. Points outside the frame go to the nearest row and
// column.
int32_t FindPictureCell(const Rect& frame, int32_t columns, int32_t rows, Point point)
{
    const int64_t width = int64_t(frame.right) - frame.left;
    const int64_t height = int64_t(frame.bottom) - frame.top;
    if (columns < 1 || rows < 1 || width < 0 || height < 0)
        return 0;
    const int64_t column = PartAt(width, columns, int64_t(point.h) - frame.left);
    const int64_t row = PartAt(height, rows, int64_t(point.v) - frame.top);
    const int64_t cell = row * columns + column + 1;
    // 0 stands for no cell, here when the number would not fit the result.
    return cell > INT32_MAX ? 0 : int32_t(cell);
}

// The number of cells a press may step through. Eight cells with both a disabled and a rollover
// image leave 6; the result can fall below 1, which NextPictureButtonCell tests for.
int32_t PictureButtonCellsInUse(const VPictureButtonInfoBlock& strip)
{
    int32_t cells = int32_t(std::min<int64_t>(CellCount(strip), INT32_MAX));
    // A strip of one cell counts as two, so that the button still has an on and an off value.
    if (cells == 1)
        cells = 2;
    if ((strip.options & kPictureLastDisabled) != 0)
        --cells;
    // The rollover cell is taken away only while more than two are left, so a strip reduced to two
    // keeps both.
    if ((strip.options & kPictureRolloverCell) != 0 && cells > 2)
        --cells;
    return cells;
}

int32_t NextPictureButtonCell(const VPictureButtonInfoBlock& strip, int32_t shown, int32_t start, int32_t direction,
    bool inside)
{
    // Outside the button the starting cell shows again, which lets the user see that a release
    // there changes nothing.
    if (!inside)
        return start;
    const int32_t cells = PictureButtonCellsInUse(strip);
    if (cells < 1)
        return start;
    // Looping wraps at both ends: of 3 cells, 2 is followed by 0, and going backwards 0 is
    // followed by 2.
    if ((strip.options & kPictureLoopBack) != 0) {
        const int64_t next = int64_t(shown) + direction;
        if (next > cells - 1)
            return 0;
        if (next < 0)
            return cells - 1;
        return int32_t(next);
    }
    // A two-cell button goes by the value at the press, not by the cell shown, so it flips once
    // and stays there however long it is held.
    if (cells == 2)
        return start == 0 ? 1 : 0;
    // Stepping from the starting value gives one step per press; stepping from the cell shown goes
    // on while the button is held. With 4 cells and a start of 1, the first stays at 2 and the
    // second shows 2, 3 and then stops at 3.
    const int32_t from = (strip.options & kPictureSwitchContinuously) != 0 ? shown : start;
    return int32_t(std::clamp<int64_t>(int64_t(from) + direction, 0, cells - 1));
}

PictureButtonRelease ReleasePictureButton(const VPictureButtonInfoBlock& strip, int32_t cell, int32_t start)
{
    PictureButtonRelease outcome;
    // Holds the value as it was at the press; only the parameter is lowered below, so the two may
    // differ from there on.
    outcome.value = start;
    const bool rollover = (strip.options & kPictureRolloverCell) != 0;
    // With a rollover cell, a release on cell 2 is compared with the value one lower. A press that
    // starts and ends on 2 thus compares 2 with 1 and counts as a click. The lowest integer is
    // left out, as it can't be lowered.
    if (rollover && cell == 2 && start > INT32_MIN)
        start -= 1;
    if (cell != start) {
        if ((strip.options & kPictureSwitchBack) != 0) {
            // A button that switches back rests at 0; with a rollover cell it rests at 2, or at
            // the last cell in use when there are fewer. With 4 cells in use that is min(2, 3) =
            // 2.
            outcome.value = rollover ? std::min(2, std::max(0, PictureButtonCellsInUse(strip) - 1)) : 0;
            outcome.switchedBack = true;
        } else {
            outcome.value = cell;
        }
    }
    // A switch back is a click even though its value may equal the starting one, which is why it
    // is reported by a flag of its own.
    outcome.clicked = outcome.value != start || outcome.switchedBack || strip.buttonValue > 0;
    return outcome;
}

// Counts the cells differently from a press: a single cell is not doubled, and the rollover cell
// is always taken away. At least one cell remains, so the division below is defined.
int32_t CyclePictureButtonValue(const VPictureButtonInfoBlock& strip, int32_t value)
{
    int32_t cells = int32_t(std::min<int64_t>(CellCount(strip), INT32_MAX));
    if ((strip.options & kPictureLastDisabled) != 0)
        --cells;
    if ((strip.options & kPictureRolloverCell) != 0)
        --cells;
    cells = std::max(1, cells);
    // The added cells bring a negative remainder back into range: with 4 cells, 3 goes to 0 and -3
    // goes to 2. The 64-bit sum keeps the largest value from overflowing.
    return int32_t(((int64_t(value) + 1) % cells + cells) % cells);
}

void DrawPictureCell(VPainter& painter, const Rect& destination, const VPictureButtonInfoBlock& strip, int32_t n, bool disabled)
{
    const int32_t width = int32_t(destination.right) - destination.left;
    const int32_t height = int32_t(destination.bottom) - destination.top;
    if (width <= 0 || height <= 0)
        return;
    Rect frame;
    // A strip without a readable picture shows as a thin grey outline. The rectangle is drawn in
    // by one pixel and the frame put one pixel outside it, so the line runs along the
    // destination's own edge.
    if (!PictureFrame(strip, &frame)) {
        painter.SetFillRGB(0x80, 0x80, 0x80);
        painter.SetFillPattern(kPatternSolid);
        FrameCell(painter, Rect{int16_t(destination.top + 1), int16_t(destination.left + 1),
                               int16_t(destination.bottom - 1), int16_t(destination.right - 1)},
            1, 1, 0x80);
        return;
    }
    Rect cell;
    if (!GetPictureCellRect(n, frame, &cell, strip.columns, strip.rows))
        return;
    const int32_t cellWidth = int32_t(cell.right) - cell.left;
    const int32_t cellHeight = int32_t(cell.bottom) - cell.top;
    // A picture narrower than its number of columns has cells of no width, and the scaling below
    // divides by these sizes.
    if (cellWidth <= 0 || cellHeight <= 0)
        return;
    // The whole picture scaled so that the cell covers the destination.
    const int64_t left = destination.left - int64_t(cell.left) * width / cellWidth;
    // Example across: a cell from 25 to 50 of a picture 100 wide, drawn 50 wide at 100, doubles
    // the scale. The picture then runs from 100 - 50 = 50 to 250, and the cell lands on 100 to
    // 150.
    const int64_t top = destination.top - int64_t(cell.top) * height / cellHeight;
    const int64_t right = left + int64_t(frame.right) * width / cellWidth;
    const int64_t bottom = top + int64_t(frame.bottom) * height / cellHeight;
    // Small cells drawn large can push the whole picture beyond 16-bit coordinates, where casting
    // would misplace it; nothing is drawn then.
    if (left < INT16_MIN || top < INT16_MIN || right > INT16_MAX || bottom > INT16_MAX)
        return;
    {
        VPainterClipSaver clip(painter);
        // The whole picture is played, so the clip is what hides the other cells.
        painter.ClipToRect(VShape(destination.left, destination.top, width, height), /*intersect=*/true);
        // The option bits from 14 up, shifted down, are the transfer mode
        // the cell is copied with; a transparent strip leaves what is
        // behind it wherever its picture is white. Either goes through a
        // bitmap of the cell; a plain copy plays the picture in place.
        const int32_t mode = int32_t(uint32_t(strip.options) >> kPictureModeShift);
        const bool transparent = (strip.options & kPictureTransparent) != 0;
        const Rect place{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
        bool drawn = false;
        if ((mode != 0 || transparent) && painter.GetDC() != nullptr) {
            VOffscreenPainter cellBitmap(width, height, 32);
            if (cellBitmap.HasBitmap()) {
                // White is laid down first, so that the parts the picture does not paint count as
                // white and let the background through on a transparent strip.
                cellBitmap.SetFillPattern(kPatternSolid);
                cellBitmap.SetFillRGB(0xFF, 0xFF, 0xFF);
                cellBitmap.FillRectXYWH(0, 0, width, height);
                // The same placement, moved so that the destination's corner becomes the bitmap's
                // origin.
                PlayQuickDrawPicture(cellBitmap, strip.picture.data(), int32_t(strip.picture.size()),
                    Rect{int16_t(place.top - destination.top), int16_t(place.left - destination.left),
                        int16_t(place.bottom - destination.top), int16_t(place.right - destination.left)});
                if (transparent)
                    (void)painter.TransparentBlit(painter.GetDC(), painter.MapX(destination.left),
                        painter.MapY(destination.top), width, height, cellBitmap.GetDC(), 0, 0);   // always answers 1
                else
                    cellBitmap.CopyBitsTo(VShape(0, 0, width, height), painter,
                        VShape(destination.left, destination.top, width, height), mode);
                drawn = true;
            }
        }
        // Also reached when no bitmap or device context could be had: the cell is then shown as a
        // plain copy, without its mode or transparency.
        if (!drawn)
            PlayQuickDrawPicture(painter, strip.picture.data(), int32_t(strip.picture.size()), place);
    }
    if (disabled) {
        // Greyed: every other pixel painted over in the window's white, the
        // others left as they are (a grey checker of white and black copied
        // in by "or"; a plain pattern fill would paint the others too).
        VOffscreenPainter checker(width, height, 32);
        // Without a bitmap the cell stays as drawn, not greyed.
        if (NativeBitmapRef bits = checker.HasBitmap() ? checker.GetBitmap() : nullptr; bits != nullptr) {
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    NativeBitmapSetPixel(bits, x, y, ((x + y) & 1) == 0 ? 0xFFFFFFFFu : 0xFF000000u);
            VPainterClipSaver clip(painter);
            painter.ClipToRect(VShape(destination.left, destination.top, width, height), /*intersect=*/true);
            checker.CopyBitsTo(VShape(0, 0, width, height), painter,
                VShape(destination.left, destination.top, width, height), kTransferOr);
        }
    }
}

// Unlike in LoadPicture, ':' and '?' mean the same here: both look in the structure only. A lone
// ':' or '?' is too short for a number and is tried as a variable's name.
std::vector<uint8_t> BevelPictureBytes(const unsigned char* reference)
{
    const std::string text(reinterpret_cast<const char*>(reference + 1), reference[0]);
    if (text.size() >= 2 && (text[0] == ':' || text[0] == '?')) {
        const int32_t id = TbParseNumber(text.data() + 1, int32_t(text.size()) - 1);
        if (id < INT16_MIN || id > INT16_MAX)
            return {};
        return StripResource(kPictType, int16_t(id), /*structureOnly=*/true);
    }
    return text.empty() ? std::vector<uint8_t>{} : VariablePicture(text);
}

VI_ObjectOwner& BevelPictureSource()
{
    // The class keeps no state, so a single static instance can serve every caller and lasts until
    // the program ends.
    class Source : public VI_ObjectOwner {
    public:
        bool BevelPicture(const unsigned char* reference, std::vector<uint8_t>* picture) override
        {
            *picture = BevelPictureBytes(reference);
            return !picture->empty();
        }
    };
    static Source source;
    return source;
}

bool DrawEditorPictureStrip(VPainter& painter, const VI_EditorObject& object)
{
    if (object.kind != kKindPictureMenu && object.kind != kKindPictureButton)
        return false;
    unsigned char format[256];
    // ParseFormat expects a Pascal string, so the editor's text gets a length byte and is cut at
    // 255 characters.
    format[0] = uint8_t(std::min<size_t>(object.format.size(), 255));
    std::memcpy(format + 1, object.format.data(), format[0]);
    VPictureButtonInfoBlock strip;
    strip.ParseFormat(format, object.kind == kKindPictureMenu, ParameterSeparator());
    // The editor brings its own picture bytes, so LoadPicture is not called and no resource or
    // variable is read. This must come after ParseFormat, which clears the picture.
    strip.picture = object.picture;
    // A menu shows its first cell, a button its value's (0) cell.
    DrawPictureCell(painter, object.bounds, strip, 1, /*disabled=*/false);
    return true;
}

void DrawPictureObject(VPainter& painter, VFormObject& object)
{
    VPictureButtonInfoBlock strip;
    if (!ReadPictureStrip(object, &strip))
        return;
    const bool button = PictureKindOf(object) == kKindPictureButton;
    const int32_t value = ObjectValue(object);
    // A button's values start at 0 and a menu's at 1: value 2 shows cell 3 of a button and cell 2
    // of a menu, and a menu whose value is 0 shows nothing. The 64-bit sum can't overflow.
    int64_t cell = button ? int64_t(value) + 1 : value;
    const int64_t cells = CellCount(strip);
    // A disabled object shows its last cell when that is its disabled
    // image, else its value's cell greyed; only an enabled one rolls over.
    const bool disabled = object.GetBoundValue();
    bool greyed = false;
    if (disabled) {
        if ((strip.options & kPictureLastDisabled) != 0)
            cell = cells;
        else
            greyed = true;
    } else if (button && (strip.options & kPictureRolloverCell) != 0 && object.pictureRollover) {
        // The rollover image is the last cell, or the one before it when the last is the disabled
        // image: of 8 cells, 8 or 7.
        cell = (strip.options & kPictureLastDisabled) != 0 ? cells - 1 : cells;
    }
    if (cell >= 1 && cell <= INT32_MAX)
        DrawPictureCell(painter, object.GetLocalRect(), strip, int32_t(cell), greyed);
}

// For a button true means that it was clicked, for a menu that another cell was chosen; any other
// object gives false and is left alone.
bool PressPictureObject(VFormContext& context, VFormObject& object, Point click, uint16_t modifiers)
{
    const uint8_t kind = PictureKindOf(object);
    if (kind == kKindPictureButton)
        return TrackPictureButton(context, object, click, modifiers);
    if (kind == kKindPictureMenu)
        return TrackPictureMenu(object, click);
    return false;
}

// A key press is played as one forward step made inside the button: the new cell is drawn, held
// for a moment and then released by the same rules as a mouse press.
bool KeyPressPictureButton(VFormContext& context, VFormObject& object)
{
    VPictureButtonInfoBlock strip;
    if (PictureKindOf(object) != kKindPictureButton || object.IsHidden() || !ReadPictureStrip(object, &strip)
        || strip.picture.empty())
        return false;
    // A cycling button does not step: it only reports the press.
    if (strip.buttonValue > 0)
        return true;
    const int32_t start = ObjectValue(object);
    const int32_t shown = NextPictureButtonCell(strip, start, start, /*direction=*/1, /*inside=*/true);
    {
        // The block ends before the pause, so that the window's painter and the changed port are
        // not held while waiting.
        WindowPainter window(context);
        if (window.Painter() != nullptr && shown >= 0 && shown < INT32_MAX) {
            DrawButtonFrame(context, object, *window.Painter(), strip, shown + 1);
            window.Shown();
        }
    }
    PauseForKeyPress();
    // Uses the value read before the pause as the start, so the step shown and the value stored
    // belong together.
    const PictureButtonRelease outcome = ReleasePictureButton(strip, shown, start);
    if (outcome.value != start)
        (void)StoreControlValue(object, outcome.value);   // a variable that does not take the number keeps its value
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return outcome.clicked;
}

// Stores state and values but draws nothing itself: true tells the caller that the button needs a
// redraw.
bool StepPictureButton(VFormContext& context, VFormObject& object, uint32_t now)
{
    // A disabled button neither rolls over nor cycles.
    if (PictureKindOf(object) != kKindPictureButton || !object.IsShown() || object.GetBoundValue())
        return false;
    // Only the options and the interval are needed, so the format is parsed without loading the
    // picture.
    unsigned char format[256];
    object.GetDisplayFormat(format);
    VPictureButtonInfoBlock strip;
    strip.ParseFormat(format, /*menu=*/false, ParameterSeparator());
    bool redraw = false;
    const bool over = (strip.options & kPictureRolloverCell) != 0 && MouseOverButton(context, object);
    // Only entering or leaving the button asks for a redraw; a mouse resting on it costs none.
    if (over != object.pictureRollover) {
        object.pictureRollover = over;
        redraw = true;
    }
    // Cycling pauses while the rollover image shows. The unsigned difference survives a wrap of
    // the clock, and the step comes once more than buttonValue units have passed: with 10, at 11.
    if (!over && strip.buttonValue > 0 && now - object.pictureStepTime > uint32_t(strip.buttonValue)) {
        object.pictureStepTime = now;
        (void)StoreControlValue(object, CyclePictureButtonValue(strip, ObjectValue(object)));   // a variable that does not take the number keeps its value
        // A button without an area still cycles its variable but asks for no redraw.
        const Rect rect = object.GetLocalRect();
        redraw = redraw || (rect.right > rect.left && rect.bottom > rect.top);
    }
    return redraw;
}

// --- pictures dragged in their frame ---

namespace {

// Reads the high byte first whatever the machine's own byte order: FF FE is -2. PutBigWord is its
// counterpart.
int16_t BigWord(const uint8_t* at)
{
    return int16_t(uint16_t(at[0] << 8 | at[1]));
}

void PutBigWord(uint8_t* at, int16_t value)
{
    at[0] = uint8_t(uint16_t(value) >> 8);
    at[1] = uint8_t(value);
}

// The picture a variable or field object shows on its background: a
// variable's bytes are its own; a field's are a copy, stored back into the
// field of the current record at each change.
class DraggedPicture {
public:
    DraggedPicture(const VFormContext& context, const VFormObject& object) : fContext(context), fObject(object)
    {
        // Gives the cell a defined content, since the destructor releases it even when Read gave
        // up before fetching a value.
        ResetCell(&fCell);
    }
    ~DraggedPicture() { VFormObject::ReleaseValue(&fCell, fOwned); }
    // Not copyable: two copies would release the same value twice.
    DraggedPicture(const DraggedPicture&) = delete;
    DraggedPicture& operator=(const DraggedPicture&) = delete;

    // Must succeed before Bytes, Length or Store is used. It accepts only an enterable or
    // non-enterable variable, or a field, whose format shows the picture on its background.
    bool Read()
    {
        const FormObject* o = fObject.Description();
        if (o == nullptr)
            return false;
        const bool variable = o->kind == FormObjectKind::kActive
            && (o->objectType == kDisplayEnterable || o->objectType == kDisplayNonEnterable);
        if (!variable && o->kind != FormObjectKind::kField)
            return false;
        unsigned char format[256];
        fObject.GetDisplayFormat(format);
        // The format's first character must be a code below 32, and its low four bits name the
        // picture format; any other display format can't be dragged.
        if (format[0] == 0 || format[1] >= 32 || (format[1] & 0x0F) != kPictureOnBackgroundFormat)
            return false;
        if (!fObject.GetValue(&fCell, &fOwned) || CellType(&fCell) != kCellPicture)
            return false;
        Handle data = CellHandle(&fCell, kCellDataHandleOffset);
        const int32_t size = CellLong(&fCell, kCellDataSizeOffset);
        // The data must hold at least the smallest picture and the placement after it, and the
        // recorded size must lie within the handle's block.
        if (data == nullptr || *data == nullptr || size < kMinQuickDrawPicture + kPicturePlacementSize
            || size > TbGetHandleSize(data))
            return false;
        // Points into the value's own block, so that a changed placement is written in place. It
        // is good only as long as this object holds the value.
        fBytes = reinterpret_cast<uint8_t*>(*data);
        fLength = size;
        return true;
    }
    uint8_t* Bytes() const { return fBytes; }
    int32_t Length() const { return fLength; }
    // A field's copy goes back into the current record, which is marked
    // changed; a variable's bytes are already its own.
    void Store() const
    {
        const FormObject& o = *fObject.Description();
        if (o.kind != FormObjectKind::kField || !fOwned)
            return;
        int16_t field = 0;
        // Copied byte by byte, because the number may lie at an odd place in the block.
        std::memcpy(&field, o.block.data() + kFieldObjectNumber, sizeof field);
        const uint8_t tableIndex = o.block.size() > size_t(kFieldObjectTable) ? o.block[kFieldObjectTable] : 0;
        Handle definition = fContext.FieldDefinition(tableIndex);
        if (definition == nullptr)
            return;
        const TableRecordContext target = GetTableContext(definition);
        // A field that did not take the value leaves the table and record unmarked.
        if (target.record == nullptr || WriteFieldFromValue(definition, target.record, field, &fCell) != 0)
            return;
        if (target.table != nullptr)
            target.table->modified = 1;
        // A placeholder record gets no field marks; in any other the field is noted as both
        // changed and assigned.
        if (!target.record->IsPlaceholder()) {
            SetBitInBuffer(target.record->changedFields, field, true);
            SetBitInBuffer(target.record->assignedFields, field, true);
        }
    }

private:
    const VFormContext& fContext;
    const VFormObject& fObject;
    ValueCell fCell;
    // Says whether the fetched value is ours to release; Store also uses it to tell a field's copy
    // from bytes that need no writing back.
    bool fOwned = false;
    uint8_t* fBytes = nullptr;
    int32_t fLength = 0;
};

// The cursor shown while a picture is dragged in its frame.
constexpr int32_t kPictureDragCursor = 803;

// A picture moved or given another drawing mode is the object's change.
void MarkPictureModified(VFormObject& object)
{
    // Only control objects carry a modified mark, so other kinds pass without effect.
    if (auto* control = dynamic_cast<VFormObject_Control*>(&object))
        control->SetModified(true);
}

// Draws straight away instead of waiting for the next refresh, so that the picture follows the
// mouse. The background comes first, to wipe the picture's previous place.
void RedrawObjectNow(VFormContext& context, VFormObject& object, VPainter& painter)
{
    const Rect rect = object.GetLocalRect();
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top),
        /*intersect=*/true);
    context.DrawBackground(painter, rect);
    object.DrawObject(painter, 0);
}

} // namespace

// Takes the placement from the last six bytes. May rewrite those bytes in place, so the caller
// must own them; DrawPictureInFrame passes a copy.
bool ReadPicturePlacement(uint8_t* bytes, int32_t length, PicturePlacement* placement)
{
    *placement = PicturePlacement();
    if (bytes == nullptr || length < kPicturePlacementSize)
        return false;
    uint8_t* at = bytes + length - kPicturePlacementSize;
    // The fifth byte is the high one of the mode; when it is not 0 the trailer is taken as stored
    // backwards and is turned round. 03 00 0A 00 05 00 becomes 00 05 00 0A 00 03: h 5, v 10, mode
    // 3.
    if (at[4] != 0)
        std::reverse(at, at + kPicturePlacementSize);
    placement->h = BigWord(at);
    placement->v = BigWord(at + 2);
    placement->mode = BigWord(at + 4);
    return true;
}

// Overwrites the last six bytes, high byte first, and leaves the picture before them alone.
bool WritePicturePlacement(uint8_t* bytes, int32_t length, const PicturePlacement& placement)
{
    if (bytes == nullptr || length < kPicturePlacementSize)
        return false;
    uint8_t* at = bytes + length - kPicturePlacementSize;
    PutBigWord(at, placement.h);
    PutBigWord(at + 2, placement.v);
    PutBigWord(at + 4, placement.mode);
    return true;
}

void DrawPictureInFrame(VPainter& painter, const Rect& frame, const uint8_t* bytes, int32_t length)
{
    const int32_t width = int32_t(frame.right) - frame.left;
    const int32_t height = int32_t(frame.bottom) - frame.top;
    int32_t pw = 0, ph = 0;
    if (width <= 0 || height <= 0 || bytes == nullptr || length < kMinQuickDrawPicture + kPicturePlacementSize
        || !QuickDrawPictureSize(bytes, length, &pw, &ph))
        return;
    // The bytes are const and reading the placement may turn them round, hence the copy of the
    // trailer.
    uint8_t trailer[kPicturePlacementSize];
    std::memcpy(trailer, bytes + length - kPicturePlacementSize, sizeof trailer);
    PicturePlacement placement;
    (void)ReadPicturePlacement(trailer, kPicturePlacementSize, &placement);   // six bytes are always read
    // The picture is drawn at its own size, moved by its offsets from the frame's corner and not
    // scaled. Formed in 64 bits so that the range test below sees the true sums.
    const int64_t left = int64_t(frame.left) + placement.h;
    const int64_t top = int64_t(frame.top) + placement.v;
    if (left < INT16_MIN || top < INT16_MIN || left + pw > INT16_MAX || top + ph > INT16_MAX)
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(frame.left, frame.top, width, height), /*intersect=*/true);
    PlayQuickDrawPicture(painter, bytes, length,
        Rect{int16_t(top), int16_t(left), int16_t(top + ph), int16_t(left + pw)});
}

// True means that the press was used up here, by a drag or by the choice of a mode; false leaves
// it to the caller as an ordinary click.
bool TrackPictureClick(VFormContext& context, VFormObject& object, Point click, uint32_t when)
{
    DraggedPicture picture(context, object);
    if (!picture.Read())
        return false;
    uint8_t* const bytes = picture.Bytes();
    const int32_t length = picture.Length();
    PicturePlacement placement;
    if (!ReadPicturePlacement(bytes, length, &placement))
        return false;
    // A second click soon after the last one chooses the drawing mode.
    if (object.pictureClickTime != 0 && when - object.pictureClickTime <= TbGetDoubleClickTime()) {
        // Forgotten at once, so that a third quick click starts a new pair instead of opening the
        // window again.
        object.pictureClickTime = 0;
        int16_t index = placement.mode;
        if (ChooseDrawingMode(&index)) {
            placement.mode = index;
            (void)WritePicturePlacement(bytes, length, placement);   // the length was checked above
            picture.Store();
            MarkPictureModified(object);
            object.MarkDirty(/*force=*/false);
            object.Invalidate(/*force=*/false);
        }
        // The second click is used up even when the window was closed without a choice.
        return true;
    }
    // 0 means that there was no earlier click, so a click at time 0 is remembered as 1.
    object.pictureClickTime = when == 0 ? 1 : when;
    // The drag waits for the mouse to move a little; a release first
    // leaves the press to the form.
    Point mouse = click;
    for (;;) {
        Point release = mouse;
        if (!TbHasInputSource() || !MouseStillDown(&release))
            return false;
        TbGetMouse(&mouse);
        // Either direction alone is enough to start the drag. The click time stays set, so a short
        // click that ends above can still become the first of a double click.
        if (std::abs(mouse.h - click.h) >= kPictureDragSlop || std::abs(mouse.v - click.v) >= kPictureDragSlop)
            break;
    }
    WindowPainter window(context);
    // The dragging hand shows until the release.
    const int32_t cursor = gCursor != nullptr ? gCursor->GetCursorId() : kCursorArrow;
    if (gCursor != nullptr)
        gCursor->SetCursorId(kPictureDragCursor);
    // While it is dragged the picture carries the dragging mode in its stored bytes; its own mode
    // is kept here and written back at the end.
    const int16_t own = placement.mode;
    placement.mode = kDraggingModeIndex;
    Point last = click;
    const auto follow = [&](Point to) {
        if (to.h == last.h && to.v == last.v)
            return;
        // Moves by the difference from the last point, so the picture keeps its place under the
        // mouse: from 100 to 107, an offset of 12 becomes 19. The sum is clamped to what the
        // stored word can hold.
        placement.h = int16_t(std::clamp<int32_t>(placement.h + (to.h - last.h), INT16_MIN, INT16_MAX));
        placement.v = int16_t(std::clamp<int32_t>(placement.v + (to.v - last.v), INT16_MIN, INT16_MAX));
        last = to;
        (void)WritePicturePlacement(bytes, length, placement);   // the length was checked above
        // Stored before the redraw, because drawing the object reads its value again: for a field
        // that comes from the record, not from these bytes.
        picture.Store();
        if (window.Painter() != nullptr) {
            RedrawObjectNow(context, object, *window.Painter());
            window.Shown();
        }
    };
    // Catches up with the distance the mouse covered while the drag was still waiting to start.
    follow(mouse);
    for (;;) {
        Point release = mouse;
        if (!TbHasInputSource() || !MouseStillDown(&release)) {
            // The release point counts as the last move, so the picture ends where the button was
            // let go.
            follow(release);
            break;
        }
        TbGetMouse(&mouse);
        follow(mouse);
    }
    if (gCursor != nullptr)
        gCursor->SetCursorId(cursor);
    // Puts the picture's own mode back beside the final offsets; without this the dragging mode
    // would stay in the data.
    placement.mode = own;
    (void)WritePicturePlacement(bytes, length, placement);   // the length was checked above
    picture.Store();
    MarkPictureModified(object);
    object.MarkDirty(/*force=*/true);
    object.Invalidate(/*force=*/false);
    return true;
}

namespace {

// The drawing-mode window: 4 x 2 cells of 75 x 60 pixels, 100 pixels from
// the left and 60 below the bar; its title item 4 of string list 15.
constexpr int16_t kModeWindowLeft = 100;
constexpr int16_t kModeWindowTop = 60;
constexpr int32_t kModeCellWidth = 75;
constexpr int32_t kModeCellHeight = 60;
constexpr int32_t kModeColumns = 4;
constexpr int16_t kModeTitleList = 15;
constexpr int16_t kModeTitleItem = 4;
constexpr int32_t kModeSquare = 24;
constexpr uint8_t kEscapeKey = 27;
// Drawing mode index i draws in transfer mode 8 + i.
constexpr int32_t kFirstDrawingTransferMode = 8;

void DrawModeWindow(WindowPtr window, int16_t current)
{
    GrafPtr port = TbGetWindowPort(window);
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(0, 0, kModeColumns * kModeCellWidth, 2 * kModeCellHeight);
    // The squares drawn over the dark one: a black one and a light grey one.
    VOffscreenPainter squares(2 * kModeSquare, kModeSquare, 32);
    squares.SetFillPattern(kPatternSolid);
    squares.SetFillRGB(0, 0, 0);
    squares.FillRectXYWH(0, 0, kModeSquare, kModeSquare);
    squares.SetFillRGB(0xC0, 0xC0, 0xC0);
    squares.FillRectXYWH(kModeSquare, 0, kModeSquare, kModeSquare);
    for (int16_t i = 0; i < kDrawingModeCount; ++i) {
        // Index 5 lies in column 1 of row 1, at 75, 60. ChooseDrawingMode turns a click back into
        // an index by the same grid.
        const int32_t x = (i % kModeColumns) * kModeCellWidth;
        const int32_t y = (i / kModeColumns) * kModeCellHeight;
        painter.SetFillRGB(0x40, 0x40, 0x40);
        painter.FillRectXYWH(x + 12, y + 12, 2 * kModeSquare, kModeSquare + 12);
        const int32_t mode = kFirstDrawingTransferMode + i;
        // The black square and the grey one overlap each other and lie on the dark block, so each
        // sample shows what its mode does with several colours.
        squares.CopyBitsTo(VShape(0, 0, kModeSquare, kModeSquare), painter,
            VShape(x + 18, y + 18, kModeSquare, kModeSquare), mode);
        squares.CopyBitsTo(VShape(kModeSquare, 0, kModeSquare, kModeSquare), painter,
            VShape(x + 30, y + 24, kModeSquare, kModeSquare), mode);
        // The current mode gets a blue frame two pixels thick, the others a black one of a single
        // pixel.
        if (i == current) {
            painter.SetFillRGB(0, 0, 0xFF);
            painter.FillRectXYWH(x + 2, y + 2, kModeCellWidth - 4, 2);
            painter.FillRectXYWH(x + 2, y + kModeCellHeight - 4, kModeCellWidth - 4, 2);
            painter.FillRectXYWH(x + 2, y + 2, 2, kModeCellHeight - 4);
            painter.FillRectXYWH(x + kModeCellWidth - 4, y + 2, 2, kModeCellHeight - 4);
        } else {
            painter.SetFillRGB(0, 0, 0);
            painter.FillRectXYWH(x + 2, y + 2, kModeCellWidth - 4, 1);
            painter.FillRectXYWH(x + 2, y + kModeCellHeight - 3, kModeCellWidth - 4, 1);
            painter.FillRectXYWH(x + 2, y + 2, 1, kModeCellHeight - 4);
            painter.FillRectXYWH(x + kModeCellWidth - 3, y + 2, 1, kModeCellHeight - 4);
        }
    }
    TbWindowDrawn(window);
}

} // namespace

// Runs its own event loop until a cell is clicked or the window is closed. *index is changed only
// when the answer is true.
bool ChooseDrawingMode(int16_t* index)
{
    unsigned char title[256] = {};
    TbGetIndString(title, kModeTitleList, kModeTitleItem);
    // With no such string in the resources, the title falls back to a fixed text, written as a
    // Pascal string without the terminating zero.
    if (title[0] == 0) {
        static const char kTitle[] = "Drawing mode";
        title[0] = uint8_t(sizeof kTitle - 1);
        std::memcpy(title + 1, kTitle, sizeof kTitle - 1);
    }
    const int16_t top = int16_t(TbGetMenuBarHeight() + kModeWindowTop);
    // Under a menu bar 20 high the content is {80, 100, 200, 400}, exactly the grid of 4 by 2
    // cells.
    const Rect bounds{top, kModeWindowLeft, int16_t(top + 2 * kModeCellHeight),
        int16_t(kModeWindowLeft + kModeColumns * kModeCellWidth)};
    WindowPtr window = TbNewColorWindow(nullptr, bounds, title, /*visible=*/true, kTbNoGrowDocumentProc, TbInFront(),
        /*goAwayFlag=*/true, 0);
    if (window == nullptr)
        return false;
    DrawModeWindow(window, *index);
    // Stays -1 when the window is closed, Escape is pressed or the input ends.
    int32_t chosen = -1;
    bool open = true;
    while (open) {
        // With no input source and no posted events left, nothing could ever close the window, so
        // the loop gives up; events already posted are still handled.
        if (!TbHasInputSource() && TbCountPostedEvents() == 0)
            break;
        TbPumpInput(2);
        TbEventRecord event{};
        if (!TbGetNextEvent(uint16_t(TbEventMaskOf(kTbMouseDownEvent) | TbEventMaskOf(kTbKeyDownEvent)), &event))
            continue;
        if (event.what == kTbKeyDownEvent) {
            // Only Escape closes the window; other keys are swallowed.
            open = uint8_t(event.message & 0xFF) != kEscapeKey;
            continue;
        }
        WindowPtr hit = nullptr;
        const int16_t part = TbFindWindow(event.where, &hit);
        // A click in another window is taken from the queue and ignored, so the choice has to be
        // finished first.
        if (hit != window)
            continue;
        if (part == kTbInGoAway) {
            // Closes only if the button is released inside the close box.
            open = !TbTrackGoAway(window, event.where);
        } else if (part == kTbInContent) {
            // Event points are global, so the content's corner is subtracted; this relies on the
            // window staying where it was opened, and the loop handles no dragging. With the top
            // at 80, a click at 330 across and 150 down gives 230 and 70, column 3 of row 1, index
            // 7.
            const int32_t h = event.where.h - bounds.left;
            const int32_t v = event.where.v - bounds.top;
            chosen = std::clamp(h / kModeCellWidth, 0, kModeColumns - 1) + kModeColumns * std::clamp(v / kModeCellHeight, 0, 1);
            open = false;
        }
    }
    TbDisposeWindow(window);
    // Choosing the current mode again counts as no change, so the caller neither stores the
    // picture nor marks it modified.
    if (chosen < 0 || chosen == *index)
        return false;
    *index = int16_t(chosen);
    return true;
}

