// The progress dials of the processes and their windows.
#include "app/dialogs/ProgressDial.h"

#include "app/dialogs/ToolViewDrawing.h"
#include "app/dialogs/WindowKinds.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_LookServices.h"
#include "forms/appearance/VI_Manager.h"

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "net/ServerProgress.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/graphics/VPainter.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A kind's own title: string list and item; any other kind has none.
struct KindTitle {
    int16_t kind;
    int16_t list;
    int16_t item;
};
// Kinds 8 and 22 share one string. The lookup takes the first match, so the order is free as long
// as each kind is listed once.
constexpr KindTitle kKindTitles[] = {{6, 58, 1}, {7, 25, 5}, {8, 25, 6}, {22, 25, 6}, {10, 39, 7},
    {12, 144, 1}, {15, 101, 9}, {18, 138, 5}, {19, 138, 7}, {20, 171, 1}, {21, 178, 2}, {23, 175, 2},
    {24, 2000, 5}, {25, 25, 20}, {27, 25, 21}};

// The stop button's text.
constexpr int16_t kStopList = 12;
constexpr int16_t kStopItem = 5;
// The title's baseline and the thermometer's and button's places.
constexpr int32_t kTitleBaseline = 17;
constexpr int16_t kButtonInset = 115;
// The title's colours: red while a temporary title shows.
constexpr NativeColor kTitleRed = 0x0000FF;
constexpr NativeColor kTitleBlack = 0x000000;

// Titles are Pascal strings: a four-letter title copies five bytes, length included. The
// destination needs 256 bytes and must not be the source, because its length byte is cleared
// before the source's is read.
void CopyTitle(unsigned char* to, const unsigned char* from)
{
    to[0] = 0;
    if (from != nullptr)
        std::memcpy(to, from, size_t(from[0]) + 1);
}

// Kind 7, for example, reads item 5 of list 25; a kind not in the table leaves the title empty.
void KindsTitle(int16_t kind, unsigned char* title)
{
    title[0] = 0;
    for (const KindTitle& entry : kKindTitles) {
        if (entry.kind == kind) {
            TbGetIndString(title, entry.list, entry.item);
            return;
        }
    }
}

std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// A process's dial and what the process keeps about it.
struct ProcessDial {
    std::unique_ptr<ACadran> dial;
    // Opens not yet closed, counted even when no dial could be made.
    int32_t nesting = 0;
    bool allowsWindow = true;
    // Set while one of the process's dials has its window open; it blocks a second one.
    bool shown = false;
    // Content rectangle of the last window closed, so the next opens in the same place; empty
    // until then.
    Rect lastRect{};
};
std::map<int16_t, ProcessDial>& Dials()
{
    static std::map<int16_t, ProcessDial> dials;
    return dials;
}
// Makes a default entry on first use. The map keeps references to an entry valid while entries for
// other processes are added.
ProcessDial& DialOfProcess(int16_t n)
{
    return Dials()[n];
}
ProcessDial& RunningProcessDial()
{
    return DialOfProcess(CurrentProcessNumber());
}

ProgressDialObserver* sObserver = nullptr;

// --- the connection layer's progress calls ---

class ProcessDials final : public ServerProgressDial {
public:
    void Open(const unsigned char* title, int16_t kind, int16_t options, int16_t windowStyle) override;
    bool Update(int32_t value, int32_t maximum, int16_t flags) override;
    void Close() override;
};
ProcessDials sProcessDials;

void ProcessDials::Open(const unsigned char* title, int16_t kind, int16_t options, int16_t windowStyle)
{
    ProcessDial& process = RunningProcessDial();
    // A nested operation takes over the open dial instead of stacking another; its window style is
    // not used. Two opens followed by one close therefore leave the dial up until the second
    // close.
    if (process.nesting > 0 && process.dial != nullptr)
        process.dial->Reset(title, kind, options & ~kDialDelayedWindow);
    else if (process.allowsWindow)
        process.dial = std::make_unique<ACadran_Ecran>(title, kind, options, windowStyle);
    // Counted whether or not a dial exists, so that closes stay balanced for a process that may
    // not show a window.
    ++process.nesting;
}

bool ProcessDials::Update(int32_t value, int32_t maximum, int16_t flags)
{
    ProcessDial& process = RunningProcessDial();
    bool stop = false;
    if (process.dial != nullptr) {
        // Non-zero flags redraw without storing the value and maximum.
        process.dial->Update(value, maximum, flags != 0);
        if (auto* screen = dynamic_cast<ACadran_Ecran*>(process.dial.get()))
            stop = screen->TakeStopPress();
    }
    // Yields even without a dial. Other processes may run here, so nothing of the process's entry
    // is used afterwards.
    SchedulerCheckTimeSlice();
    return !stop;
}

void ProcessDials::Close()
{
    ProcessDial& process = RunningProcessDial();
    // A close without an open ends here too, and the count returns to 0 instead of staying
    // negative.
    if (--process.nesting <= 0) {
        process.dial.reset();
        process.nesting = 0;
    }
}

} // namespace

// --- ACadran ---

ACadran::ACadran(const unsigned char* title, int16_t kind, int32_t options)
{
    fOptions = options | kDialAlwaysSet;
    fKind = kind;
    if (title != nullptr)
        CopyTitle(fTitle, title);
    else
        KindsTitle(kind, fTitle);
}

void ACadran::Update(int32_t value, int32_t total, bool noStore)
{
    bool changed = false;
    if (!noStore) {
        if (total == -1)
            total = fTotal;
        // Compared before the new total is stored. After a total of 100, an update of 30 with
        // total -1 stores 30, keeps 100 and reports no change.
        changed = total != fTotal;
        fValue = value;
        fTotal = total;
    }
    const uint32_t now = TbTickCount();
    // The value is already stored, so a skipped drawing loses nothing: the next one shows the
    // latest value. The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to
    // 0x10 is 32 ticks. The first update is not held back.
    if ((fOptions & kDialEveryUpdate) == 0 && fEverDrawn && now - fLastDraw < fInterval)
        return;
    fLastDraw = now;
    fEverDrawn = true;
    Draw(changed);
}

void ACadran::Draw(bool)
{
    ++fDrawCount;
}

void ACadran::Reset(const unsigned char* title, int16_t kind, int32_t options)
{
    fValue = 0;
    fTotal = 0;
    // Only the delayed-window bit survives from the old options: 0x44 reset with 0x20 gives 0x64.
    // A temporary title's red goes unless the new options ask for it.
    fOptions = (options & ~kDialDelayedWindow) | (fOptions & kDialDelayedWindow) | kDialAlwaysSet;
    fKind = kind;
    if (title != nullptr)
        CopyTitle(fTitle, title);
    else
        KindsTitle(kind, fTitle);
}

void ACadran::PushTitle(const unsigned char* title)
{
    // Only one title is kept, so a second push replaces the saved one. If the handle cannot be
    // allocated, the new title still shows and PopTitle has nothing to restore.
    fSavedTitle.Reset(TbNewHandle(int32_t(fTitle[0]) + 1));
    if (fSavedTitle.Get() != nullptr)
        std::memcpy(*fSavedTitle.Get(), fTitle, size_t(fTitle[0]) + 1);
    CopyTitle(fTitle, title);
    fOptions |= kDialTemporaryTitle;
}

void ACadran::PopTitle()
{
    // With nothing saved the current title stays, and only the temporary mark is removed.
    if (fSavedTitle.Get() != nullptr && *fSavedTitle.Get() != nullptr)
        CopyTitle(fTitle, reinterpret_cast<const unsigned char*>(*fSavedTitle.Get()));
    fSavedTitle.Reset(nullptr);
    fOptions &= ~kDialTemporaryTitle;
}

// --- ACadran_Ecran ---

ACadran_Ecran::ACadran_Ecran(const unsigned char* title, int16_t kind, int32_t options, int16_t windowStyle)
    : ACadran(title, kind, options)
{
    fCreated = TbTickCount();
    // Remembered because the dial may be deleted while another process runs, as
    // UnregisterProgressDial can do.
    fProcess = CurrentProcessNumber();
    // The structure's style is the thermometer's.
    fWindowStyle = windowStyle == -1 ? 1 : windowStyle;
    fStopSecondFlag = (options & kDialStopPlain) == 0;
    // A delayed dial starts without a window; Draw opens it later, measuring from fCreated.
    if ((fOptions & kDialDelayedWindow) == 0)
        CreateDialWindow();
}

ACadran_Ecran::~ACadran_Ecran()
{
    CloseDialWindow();
}

void ACadran_Ecran::CreateDialWindow()
{
    ProcessDial& process = DialOfProcess(fProcess);
    if (fWindow != nullptr || process.shown)
        return;
    Rect bounds = process.lastRect;
    // An empty rectangle means no earlier window left its place. On a 1024 by 768 screen the
    // centred dial starts at left 352, top 329, and the corner one at left 694, top 578.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        if ((fOptions & kDialNearCorner) != 0) {
            bounds.left = int16_t(width - 330);
            bounds.top = int16_t(height - 190);
        } else {
            bounds.left = int16_t((width - kDialWidth) / 2);
            bounds.top = int16_t((height - kDialHeight) / 2);
        }
        bounds.right = int16_t(bounds.left + kDialWidth);
        bounds.bottom = int16_t(bounds.top + kDialHeight);
    }
    // Created hidden, then registered to its process before it is shown.
    fWindow = CreateWindowFromRect(bounds, /*keepOnScreen=*/true, fTitle, /*visible=*/false, 0, kDialWindowKind,
        TbInFront(), /*goAway=*/false, 0);
    if (fWindow == nullptr)
        return;   // no window: updates only yield
    RegisterWindow(kWindowClassFloating, fWindow, fProcess, false);
    ShowProcessWindow(fWindow);
    process.shown = true;
}

void ACadran_Ecran::CloseDialWindow()
{
    if (fWindow == nullptr)
        return;
    ProcessDial& process = DialOfProcess(fProcess);
    // A window the process's end already closed is not closed again.
    if (TbIsWindow(fWindow)) {
        // Read before the window closes, while it still has a place to remember.
        process.lastRect = TbGetWindowContentRect(fWindow);
        HideAndCloseWindow(fWindow);
    }
    // Cleared so that a repeated call does nothing.
    fWindow = nullptr;
    process.shown = false;
}

void ACadran_Ecran::Draw(bool changed)
{
    ACadran::Draw(changed);
    // Checked only when a drawing is due. With drawings at 0, 30, 60 and 90 ticks after creation,
    // the window opens at 90, since 60 is still short of the delay.
    if (fWindow == nullptr && (fOptions & kDialDelayedWindow) != 0 && TbTickCount() - fCreated >= kDialWindowDelay)
        CreateDialWindow();
    if (fWindow == nullptr || !TbIsWindow(fWindow))
        return;
    if (!TbIsWindowVisible(fWindow))
        ShowProcessWindow(fWindow);
    DrawContent();
    if (sObserver != nullptr)
        sObserver->DialDrawn(*this);
}

void ACadran_Ecran::Reset(const unsigned char* title, int16_t kind, int32_t options)
{
    // The content is then redrawn at once, outside the throttle and without counting a drawing or
    // telling the observer. The delay of a window not yet open still runs from the dial's
    // creation.
    ACadran::Reset(title, kind, options);
    fStopSecondFlag = (options & kDialStopPlain) == 0;
    if (fWindow != nullptr && TbIsWindow(fWindow))
        DrawContent();
}

void ACadran_Ecran::PushTitle(const unsigned char* title)
{
    ACadran::PushTitle(title);
    if (fWindow != nullptr && TbIsWindow(fWindow))
        DrawContent();
}

void ACadran_Ecran::PopTitle()
{
    ACadran::PopTitle();
    if (fWindow != nullptr && TbIsWindow(fWindow))
        DrawContent();
}

Rect ACadran_Ecran::ThermometerRect() const
{
    // Rect is top, left, bottom, right: the thermometer is 300 wide and 16 high. The count's
    // taller area ends at 71, which DrawContent trims to 66 to stay above the button's top at 70.
    if (fWindowStyle != 0)
        return Rect{35, 10, 51, 310};
    return Rect{35, 5, int16_t(59 + 12), 315};
}

Rect ACadran_Ecran::StopButtonRect() const
{
    // Gives top 70, left 115, bottom 90, right 205. Drawing and TakeStopPress share it, so the
    // pressed area follows the drawn button.
    return Rect{int16_t(kDialHeight - 40), kButtonInset, int16_t(kDialHeight - 20), int16_t(kDialWidth - kButtonInset)};
}

void ACadran_Ecran::DrawContent()
{
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(fWindow));
    // Without a drawing context the caller's port must still be put back, as at the normal end.
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr) {
        TbSetPort(saved);
        return;
    }
    const Rect content{0, 0, kDialHeight, kDialWidth};
    ToolClipNone();
    ToolFillRect(content, kToolBackground);
    const int16_t font = ToolDefaultFont();
    const int16_t size = ToolDefaultSize();
    const std::string title = Text(fTitle);
    const int32_t width = ToolTextWidth(title, font, size, 0);
    // A title 100 wide starts at 110; one wider than the dial starts left of its edge.
    ToolDrawTextAt((kDialWidth - width) / 2, kTitleBaseline, title, font, size, 0,
        (fOptions & kDialTemporaryTitle) != 0 ? kTitleRed : kTitleBlack);

    VPainter painter(dc, /*prepare=*/true);
    VI_Handler* handler = LookManager() != nullptr ? LookManager()->GetHandler(-1) : nullptr;
    // The stop button.
    unsigned char stop[256];
    TbGetIndString(stop, kStopList, kStopItem);
    // Fallback when the string list gives no text: a length byte of 4 and four letters, five bytes
    // in all.
    if (stop[0] == 0)
        std::memcpy(stop, "\x04Stop", 5);
    const Rect button = StopButtonRect();
    VI_FormObjectFacts facts;
    facts.type = kFormObjectActive;
    facts.subtype = kKindPushButton;
    facts.bounds = &button;
    facts.title = stop;
    VIObj control;
    control.SetFromFormObject(facts);
    if (fStopSecondFlag)
        control.desc.flags2 |= kFlags2MenuAtOnce;
    if (handler != nullptr)
        DrawControl(painter, control, handler);
    // The progress: a thermometer of 0 to the total, or the count.
    const Rect gauge = ThermometerRect();
    // A total of 0 or less is drawn as 1, so the thermometer's range is never empty.
    if (fWindowStyle != 0) {
        VIObj thermometer;
        thermometer.desc.bounds = gauge;
        thermometer.desc.kind = kKindThermometer;
        thermometer.desc.partCode = kPartThermometer;
        thermometer.desc.flags |= kFlagActive | kFlagEnabled;
        // Without a look there is no thermometer to draw.
        (void)DrawProgressThermometer(painter, thermometer, 0, fTotal > 0 ? fTotal : 1, 0, fValue, 0, nullptr);
    } else {
        Rect count = gauge;
        count.bottom = int16_t(count.bottom - 5);
        ToolFillRect(count, kToolBackground);
        ToolDrawWrappedText(count, std::to_string(fValue), font, size, 0, 1, kTitleBlack);
    }
    // Marks the content as drawn, so the window does not ask for it again.
    TbValidRect(content);
    TbWindowDrawn(fWindow);
    TbSetPort(saved);
}

bool ACadran_Ecran::TakeStopPress()
{
    if (fWindow == nullptr || !TbIsWindow(fWindow))
        return false;
    constexpr uint16_t kMouseDownMask = uint16_t(1u << kTbMouseDownEvent);
    TbEventRecord event{};
    // Only looks at the first pending press. It leaves the queue at the end, once it proves to be
    // on this button.
    if (!TbEventAvail(kMouseDownMask, &event))
        return false;
    WindowPtr hit = nullptr;
    if (TbFindWindow(event.where, &hit) != kTbInContent || hit != fWindow)
        return false;
    const Rect content = TbGetWindowContentRect(fWindow);
    // From screen to content coordinates: with the content at top 200, left 300, a press at v 280,
    // h 450 becomes 80, 150, inside the button.
    const Point local{int16_t(event.where.v - content.top), int16_t(event.where.h - content.left)};
    const Rect button = StopButtonRect();
    if (local.v < button.top || local.v >= button.bottom || local.h < button.left || local.h >= button.right)
        return false;
    // The press is the dial's: taken from the queue.
    return TbGetNextEvent(kMouseDownMask, &event);
}

// --- the program's side ---

void SetProgressDialObserver(ProgressDialObserver* observer)
{
    // Not owned: it must outlive its registration, and null turns the calls off.
    sObserver = observer;
}

void RegisterProgressDial()
{
    SetServerProgressDial(sProcessDials);
}

void UnregisterProgressDial()
{
    ResetServerProgressDial();
    // Each dial closes its window into its process's entry first.
    for (auto& entry : Dials())
        entry.second.dial.reset();
    // Cleared only after the dials are gone: a dial deleted during the clear would look up its
    // entry in the map being emptied. Remembered places and window permissions go too.
    Dials().clear();
}

ACadran* CurrentProgressDial()
{
    // Looks up without adding, so asking leaves no entry behind.
    auto found = Dials().find(CurrentProcessNumber());
    return found != Dials().end() ? found->second.dial.get() : nullptr;
}

int32_t CurrentProgressNesting()
{
    auto found = Dials().find(CurrentProcessNumber());
    return found != Dials().end() ? found->second.nesting : 0;
}

void SetProcessAllowsProgressWindow(bool allows)
{
    // Read by the next Open that needs a new dial; one already open stays.
    RunningProcessDial().allowsWindow = allows;
}

bool UpdateProgressLong(int64_t value, int64_t total, int16_t flags)
{
    // Halving both keeps the ratio: 3,000,000,000 of 6,000,000,000 becomes 750,000,000 of
    // 1,500,000,000. A total of -1 passes unchanged and still keeps the previous total.
    while (total > INT32_MAX) {
        value /= 2;
        total /= 2;
    }
    return UpdateProgress(int32_t(value), int32_t(total), flags);
}
