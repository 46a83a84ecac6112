// The look manager and the drawing and tracking entry points.
#include "forms/appearance/VI_Manager.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler_2000.h"
#include "forms/appearance/VI_Handler_MacOS.h"
#include "forms/appearance/VI_Handler_Platinum.h"
#include "forms/appearance/VI_Handler_Printer.h"
#include "forms/appearance/VI_ObjectOwner.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"
#include "forms/appearance/VI_Tracker.h"

#include "framework/files/ResourceHelpers.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Owns the table of look handlers and routes the drawing, colouring and mouse tracking of control
// descriptions to one of them. Settings choose which table entry serves the application, the
// design environment and the current look. The colour helpers map a handler back to its table
// entry, while the drawing calls ask the description for its handler. FindTab, CallDrawHook and
// TrackObject open drawing on the description, apply its font, call the handler and close drawing
// again. Tracking polls a replaceable mouse source and turns its positions into tracker calls.
constexpr uint8_t kNoLook = 255;
// Ticks a tracking step waits for input.
// How long a tracking step waits when the mouse stood still.
constexpr int32_t kIdleMilliseconds = 4;

// Null before CreateLookManager and again after DeleteLookManager; the colour helpers that go
// through HandlerForLookOf do nothing while it is null.
VI_Manager* sManager = nullptr;
VI_MouseSource sToolboxMouse;
VI_MouseSource* sMouse = &sToolboxMouse;

bool ValidLook(int32_t id)
{
    // Entry 0 of the table is never filled, so 0 counts as no look; the bounds also keep an id
    // from indexing past the table's eight entries.
    return id >= 1 && id <= 7;
}

} // namespace

// --- the mouse ---

bool VI_MouseSource::StillDown()
{
    // One piece of input a step, so that every position is seen.
    fReleased = false;
    if (TbMouseStillDown())
        return true;
    // The release is taken from the queue, and only it: the presses and
    // releases after it stay for the program.
    TbEventRecord up;
    // If the queue holds no release, fReleased stays false and Location falls back to the live
    // mouse position.
    if (TbGetNextEvent(TbEventMaskOf(kTbMouseUpEvent), &up)) {
        fRelease = up.where;
        // The event carries global coordinates, while the tracking loop compares points with the
        // description's local bounds.
        TbGlobalToLocal(&fRelease);
        fReleased = true;
    }
    return false;
}

void VI_MouseSource::Idle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMilliseconds));
}

Point VI_MouseSource::Location()
{
    if (fReleased)
        return fRelease;
    Point p{0, 0};
    TbGetMouse(&p);
    return p;
}

void SetMouseSource(VI_MouseSource* source)
{
    // The source is borrowed, not owned: it must outlive its use here, and passing null puts the
    // toolbox mouse back.
    sMouse = source != nullptr ? source : &sToolboxMouse;
}

// --- the manager ---

VI_Manager::VI_Manager()
{
    // Entries 1 Mac OS, 2 Windows 3.1, 3 Windows 2000, 4 and 5 Platinum,
    // 7 the printer. The themed look of entry 6 needs visual styles, which
    // this system lacks: it draws as the Windows 2000 look.
    handlers[3] = new VI_Handler_2000(kLookIdWindows2000);
    handlers[5] = new VI_Handler_Platinum(kLookIdPlatinum);
    handlers[4] = new VI_Handler_Platinum(kLookIdPlatinum);
    handlers[2] = new VI_Handler_311(kLookIdWindows311);
    handlers[1] = new VI_Handler_MacOS(kLookIdMacOS);
    handlers[7] = new VI_Handler_Printer();
    handlers[6] = new VI_Handler_2000(kLookIdWindows2000);
    // Both pointers are aliases of entry 6 and own nothing. This is the state until
    // ReadLookSettings picks the current handler.
    nativeHandler = handlers[6];
    currentHandler = handlers[6];
    // Entry 0 stays null, hence the test.
    for (VI_Handler* h : handlers)
        if (h != nullptr)
            h->Initialize();
}

VI_Manager::~VI_Manager()
{
    // Taken by reference so that the table entry itself becomes null. Terminate has to run while
    // the handler still exists, and deleting through the table alone frees each handler once,
    // since the two pointers below only alias entries.
    for (VI_Handler*& h : handlers) {
        if (h == nullptr)
            continue;
        h->Terminate();
        delete h;
        h = nullptr;
    }
    nativeHandler = nullptr;
    currentHandler = nullptr;
}

void VI_Manager::ReadLookSettings(const VI_LookSettingsSource& source)
{
    // Both looks start again from native on each call, so nothing from an earlier structure
    // survives. They hold only values from 1 to 7 from here on, which is why applicationLook can
    // index the table unchecked elsewhere.
    applicationLook = kLookNative;
    designLook = kLookNative;
    if (source.structureOpen) {
        uint8_t look = kNoLook;
        // A failed read may have touched the byte, so the default is put back. Stored values
        // outside 1 to 7, such as 0 or 255, end as the native look.
        if (ReadResourceInto(kLookResourceType, kApplicationLookResource, &look, 1, /*pseudo=*/true) != 0)
            look = kNoLook;
        applicationLook = look == kNoLook || !ValidLook(look) ? kLookNative : int16_t(look);
        // Without a design resource the flag decides: flag 0 gives look 1, while any other flag
        // gives 255, which the check below turns into native look 6.
        uint8_t design = source.structureFlag74 == 0 ? uint8_t(1) : kNoLook;
        if (ReadResourceInto(kLookResourceType, kDesignLookResource, &design, 1, /*pseudo=*/true) != 0)
            design = source.structureFlag74 == 0 ? uint8_t(1) : kNoLook;
        designLook = design == kNoLook || !ValidLook(design) ? kLookNative : int16_t(design);
    }
    if (source.hasShellLook) {
        // The shell counts looks from 0 and the table from 1, so shell look 2 becomes entry 3. A
        // result outside 1 to 7, from -1 or 7 for example, leaves the looks read above in force; a
        // valid one overrides both the application and the design look.
        const int32_t look = source.shellLook == -1 ? -1 : source.shellLook + 1;
        if (!ValidLook(look)) {
            currentHandler = handlers[applicationLook];
        } else {
            currentHandler = handlers[look];
            applicationLook = int16_t(look);
            designLook = int16_t(look);
        }
        return;
    }
    currentHandler = handlers[applicationLook];
}

VI_Handler* VI_Manager::GetHandler(int32_t lookId) const
{
    return handlers[ValidLook(lookId) ? lookId : applicationLook];
}

int16_t VI_Manager::SetCurrentLook(int32_t lookId)
{
    const int16_t look = ValidLook(lookId) ? int16_t(lookId) : applicationLook;
    currentHandler = handlers[look];
    return look;
}

int16_t VI_Manager::GetLookForEnvironment(int32_t code) const
{
    // Codes -1 and 3 ask for the application's look and 4 for the design look; every other code
    // gets the fixed entry 5, whatever the settings say.
    if (code == -1 || code == 3)
        return applicationLook;
    if (code == 4)
        return designLook;
    return 5;
}

int16_t VI_Manager::GetObjectLookId(const VI_Handler* handler) const
{
    if (handler == nullptr)
        return currentHandler != nullptr ? currentHandler->LookId() : applicationLook;
    // The pointer value -1 is a marker and not an object, so it has to be caught before the LookId
    // call below dereferences the handler.
    if (handler == reinterpret_cast<const VI_Handler*>(intptr_t(-1)))
        return applicationLook;
    return handler->LookId();
}

int16_t VI_Manager::CurrentLookNumber() const
{
    // Compares pointers rather than look ids, because several entries share an id: 4 and 5 are
    // both Platinum, 3 and 6 both Windows 2000. Only the pointer tells which entry is current.
    for (int16_t i = 1; i < kLookCount; ++i)
        if (handlers[i] == currentHandler)
            return i;
    return kLookNative;
}

bool VI_Manager::IsNativeThemeActive() const
{
    // Visual styles are absent here: the look-6 handler is never themed.
    return false;
}

// --- the program-wide manager ---

void CreateLookManager(const VI_LookSettingsSource& source)
{
    // A second call keeps the existing manager and ignores its source; use ReadLookSettings to
    // change the settings later.
    if (sManager != nullptr)
        return;
    GetIconList();
    sManager = new VI_Manager();
    sManager->ReadLookSettings(source);
}

void DeleteLookManager()
{
    delete sManager;
    sManager = nullptr;
}

VI_Manager* LookManager()
{
    return sManager;
}

void ReadLookSettings(const VI_LookSettingsSource& source)
{
    if (sManager != nullptr)
        sManager->ReadLookSettings(source);
}

bool SameLook(int32_t a, int32_t b)
{
    // Entry 6 draws with the Windows 2000 handler class, as entry 3 does, so 6 and 3 compare
    // equal. Entries 4 and 5 are still told apart.
    if (a == 6)
        a = 3;
    if (b == 6)
        b = 3;
    return a == b;
}

// --- colours ---

namespace {

VI_Handler* HandlerForLookOf(const VI_Handler* handler)
{
    if (sManager == nullptr)
        return nullptr;
    // Goes through the look id rather than using the pointer given, so the result is a handler
    // from the manager's own table even when the caller passes null or the -1 marker.
    const int16_t id = sManager->GetObjectLookId(handler);
    return sManager->handlers[ValidLook(id) ? id : sManager->applicationLook];
}

VI_Handler* HandlerFor(const VIObj& ctl, VI_Handler* given)
{
    return ctl.FindHandler(given);
}

} // namespace

void SetLookForeColor(VIObj& ctl, int32_t index, const VI_Handler* handler)
{
    if (VI_Handler* h = HandlerForLookOf(handler))
        h->SetForeFromPalette(ctl, index);
}

void SetLookBackColor(VIObj& ctl, int32_t index, const VI_Handler* handler)
{
    if (VI_Handler* h = HandlerForLookOf(handler))
        h->SetBackFromPalette(ctl, index);
}

void SetForeFromColorCode(VIObj& ctl, int32_t code, const VI_Handler* handler)
{
    if (VI_Handler* h = HandlerForLookOf(handler))
        h->SetForeFromCode(ctl, code);
}

void ApplyColorCodes(VPainter& painter, int32_t foreCode, int32_t backCode, uint8_t kind, int32_t value,
    VI_Handler* handler)
{
    // Takes both codes or neither: with a red foreground 0x00FF0000 and a background of -2, the
    // look decides on both colours through the temporary description below.
    if (foreCode >= 0 && backCode >= 0) {
        painter.SetTextColor(VIObj_DrawingContext::ToColorRef(VIObj_DrawingContext::FromRGB(uint32_t(foreCode))));
        painter.SetBackColor(VIObj_DrawingContext::ToColorRef(VIObj_DrawingContext::FromRGB(uint32_t(backCode))));
        return;
    }
    VIObj ctl;
    ctl.handler = handler;
    ctl.desc.foreColorCode = foreCode;
    ctl.desc.backColorCode = backCode;
    ctl.SetControlKind(kind, false);
    ctl.desc.value = value;
    switch (kind) {
    case kKindPushButton:
    case kKindPushButtonOther: ctl.desc.partCode = kPartPushButton; break;
    case kKindRadioButton: ctl.desc.partCode = kPartRadioButton; break;
    case kKindCheckBox: ctl.desc.partCode = kPartCheckBox; break;
    case kKindDropDownList:
    case kKindHierarchicalPopup:
    case kKindPopupAsCombo: ctl.desc.partCode = kPartPopupMenu; break;
    case kKindSplitter: ctl.desc.partCode = kPartSplitter; break;
    default: ctl.desc.partCode = kPartAreaFrame; break;
    }
    ApplyColorsOf(painter, ctl);
}

// --- drawing ---

void DrawControl(VPainter& painter, VIObj& ctl, VI_Handler* handler)
{
    VI_Handler* h = HandlerFor(ctl, handler);
    if (h != nullptr)
        h->DrawObject(painter, ctl, false, false);
}

void DrawScrollBarPart(VPainter& painter, const Rect& rect)
{
    // The description and its gauge settings live on the stack, so the pointer to them is good
    // only for this one draw. The geometry is updated once the bounds are set, since it is derived
    // from them.
    VIObj ctl;
    ctl.desc.bounds = rect;
    ctl.UpdateGeometry();
    ctl.desc.partCode = kPartScrollBar;
    VI_GaugeSettings settings;
    settings.min = 0;
    settings.max = 100;
    ctl.desc.gaugeSettings = &settings;
    DrawControl(painter, ctl);
}

void ApplyColorsOf(VPainter& painter, VIObj& ctl)
{
    VI_Handler* h = HandlerFor(ctl, nullptr);
    if (h == nullptr)
        return;
    ctl.BeginDrawing(painter);
    h->ApplyColors(ctl);
    // The colours are deliberately left on the painter: handing them to the caller is the whole
    // result of this call.
    ctl.EndDrawing(/*restoreColors=*/false);
}

int32_t FindTab(VPainter& painter, VIObj& ctl, Point point, Rect* out)
{
    VI_Handler* h = HandlerFor(ctl, nullptr);
    auto* tabs = static_cast<VI_TabInfoBlock*>(ctl.desc.extra);
    if (h == nullptr || tabs == nullptr || ctl.desc.partCode != kPartTabControl)
        return -1;
    ctl.BeginDrawing(painter);
    ctl.ApplyFont();
    // The tab rectangles depend on the measured label widths, so the layout has to follow
    // ApplyFont. It can also scroll the row to bring the chosen tab into view, so a mere search
    // may change firstVisible.
    h->LayoutTabs(ctl);
    int32_t found = -1;
    for (int32_t i = tabs->firstVisible; i < tabs->tabCount && i <= tabs->lastVisible; ++i) {
        const VI_TabRecord* tab = tabs->GetTab(i);
        if (tab != nullptr && TbPtInRect(point, tab->rect)) {
            found = i;
            if (out != nullptr)
                *out = tab->rect;
            break;
        }
    }
    ctl.EndDrawing(true);
    return found;
}

void CallDrawHook(VPainter& painter, VIObj& ctl, int32_t a, int32_t b)
{
    VI_Handler* h = HandlerFor(ctl, nullptr);
    if (h == nullptr)
        return;
    ctl.BeginDrawing(painter);
    ctl.ApplyFont();
    h->DrawHook(ctl, a, b);
    ctl.EndDrawing(true);
}

void CaptureBackground(VPainter& painter, VIObj& ctl, const Rect* rect)
{
    // Dropped first, so that a failure on any later path leaves no stale image behind.
    ctl.savedBackground.reset();
    VI_Handler* h = HandlerFor(ctl, nullptr);
    if (h == nullptr)
        return;
    // Without an owner there is nobody to draw what lies behind, so a plain background is painted
    // straight into the painter and nothing is saved. With an owner the rect argument is ignored
    // and the handler's draw rectangle is used.
    if (ctl.owner == nullptr) {
        if (rect == nullptr)
            return;
        VIObj plain;
        plain.desc.bounds = *rect;
        plain.UpdateGeometry();
        plain.desc.partCode = kPartBackground;
        plain.desc.backColorCode = -2;
        h->DrawObject(painter, plain, false, false);
        return;
    }
    Rect area;
    h->GetDrawRect(ctl, &area);
    if (TbEmptyRect(area))
        return;
    auto world = std::make_unique<VOffscreenPainter>(area.right - area.left, area.bottom - area.top, 32);
    if (world->GetDC() == nullptr)
        return;
    // Shifts the origin so that the area's top left corner lands on pixel 0,0 of the image: an
    // area starting at left 100, top 50 is moved by -100, -50, and the owner can draw in its usual
    // coordinates.
    world->PushOrigin(-area.left, -area.top);
    const bool drawn = ctl.owner->DrawBackground(*world, area);
    world->PopOrigin();
    if (!drawn)
        return;
    ctl.savedBackground = std::move(world);
    ctl.desc.savedBackgroundRect = area;
}

// --- tracking ---

bool TrackObject(VPainter& painter, VIObj& ctl, Point start, VI_Handler* handler)
{
    VI_Handler* h = HandlerFor(ctl, handler);
    if (h == nullptr)
        return false;
    const double fontSize = painter.GetFontSize();
    const uint8_t fontStyle = painter.GetFontStyle();
    // The capture has to come before the tracker draws anything, or the pressed state would end up
    // in the saved background.
    const bool captured = h->NeedsBackgroundSave(ctl);
    if (captured)
        CaptureBackground(painter, ctl, nullptr);
    ctl.BeginDrawing(painter);
    ctl.ApplyFont();
    std::unique_ptr<VI_Tracker> tracker(h->NewTracker(ctl));
    bool result = false;
    if (tracker != nullptr) {
        tracker->startPoint = start;
        tracker->startTicks = TbTickCount();
        ctl.pressKind = kPressOrdinary;
        ctl.accepted = kAcceptedOutside;
        tracker->Begin(start);
        Point release = start;
        // A tracker that finishes inside Begin gets neither the loop nor End.
        if (tracker->done == 0) {
            bool inside = TbPtInRect(start, ctl.desc.bounds);
            if (inside)
                tracker->Enter(start);
            Point last = start;
            bool wasDown = false;
            // The test of done comes first, so no more input is consumed once the tracker has
            // finished.
            while (tracker->done == 0 && sMouse->StillDown()) {
                wasDown = true;
                const Point p = sMouse->Location();
                release = p;
                const bool now = TbPtInRect(p, ctl.desc.bounds);
                const bool moved = p.h != last.h || p.v != last.v;
                // Each step sends at most one of Enter, Move and Leave. Crossing into the bounds
                // sends Enter without a Move for the same point, and Move is held back when the
                // mouse stood still or the long press has elapsed.
                if (now && !inside) {
                    tracker->Enter(p);
                } else if (now && inside) {
                    if (!tracker->LongPressElapsed(p) && moved)
                        tracker->Move(p);
                } else if (!now && inside) {
                    tracker->Leave(p);
                }
                inside = now;
                last = p;
                if (!moved)
                    sMouse->Idle();
            }
            // The release point is where the button went up; start when
            // it was up already.
            if (tracker->done == 0 && wasDown)
                release = sMouse->Location();
            tracker->End(release);
        }
        if (tracker->longPressed != 0)
            ctl.pressKind = kPressLong;
        result = ctl.pressKind != 0 && ctl.accepted != 0;
    }
    // The tracker goes while the description's drawing is still open, because EndDrawing follows.
    tracker.reset();
    ctl.EndDrawing(true);
    if (captured && ctl.owner != nullptr)
        ctl.owner->Invalidate();
    if (painter.GetFontSize() != fontSize)
        painter.SetFontSize(fontSize, false);
    painter.SetFontStyle(fontStyle);
    return result;
}
