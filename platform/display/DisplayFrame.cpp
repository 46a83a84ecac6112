// The frame's part shared by both kinds: the surface, the registration with
// the toolbox layer, the delivery of input and the waits.
#include "platform/display/DisplayFrame.h"

#include "platform/display/ClipboardExchange.h"
#include "platform/display/DisplayCompositor.h"
#include "platform/display/DisplayKeyboard.h"
#include "platform/display/DisplayMenus.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/SdlFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeMessage.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeSystem.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Joins a frame to the toolbox and runs what both kinds of frame share: a bitmap with its device
// context, and an epoll set on which waits sleep. Install hands the toolbox static functions with
// the frame as their context, so requests for surfaces, waits, beeps and outlines come back to the
// one frame in sInstalled. Input goes through Deliver into the toolbox's mouse and key state and
// its event queue. A changed screen only sets fDirty, and WaitForInput repaints it before it
// sleeps, while a drag outline is shown at once. InitSurface has to succeed first, as it makes the
// surface and size that the rest uses.
DisplayFrame* sInstalled = nullptr;
NullDisplayKeyboardHandler sNullKeyboard;
// Never null: a reset points it back at sNullKeyboard, so Deliver and DeliverComposition call it
// without a check. The handler is borrowed and must outlive its registration.
DisplayKeyboardHandler* sKeyboard = &sNullKeyboard;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kKeyboardSlotListed = (RegisterDelegateSlot("DisplayKeyboardHandler",
    [](const void*) { return sKeyboard != &sNullKeyboard; }, nullptr), true);

constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr int32_t kMillisecondsPerTick = 17;   // 1000 / 60, rounded up
constexpr int32_t kDefaultDpi = 96;
constexpr double kMillimetresPerInch = 25.4;

// Saturates where a bare cast would wrap: 40000 becomes 32767, not -25536.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

// The first call counts the rectangles, the second fetches them. The region returned is the
// caller's to delete, and the caller has to check it for null.
NativeRegionRef ToNativeRegion(RgnHandle region)
{
    const int32_t count = TbGetRegionRects(region, nullptr, 0);
    std::vector<Rect> rects(size_t(std::max(count, 0)));
    TbGetRegionRects(region, rects.data(), count);
    std::vector<NativeRegionRect> native;
    native.reserve(rects.size());
    for (const Rect& r : rects)
        native.push_back(NativeRegionRect{r.left, r.top, r.right, r.bottom});
    return NativeRegionCreateFromRects(native.data(), int32_t(native.size()));
}

// The client origins of the installed frame's windows: their content
// rectangles' corners.
class FrameWindowOrigins final : public NativeWindowOrigins {
public:
    bool ClientOrigin(void* window, int32_t* h, int32_t* v) override
    {
        // A window the toolbox doesn't know gives false and leaves *h and *v untouched.
        WindowPtr record = TbWindowFromNative(window);
        if (record == nullptr)
            return false;
        const Rect content = TbGetWindowContentRect(record);
        *h = content.left;
        *v = content.top;
        return true;
    }
};
FrameWindowOrigins sWindowOrigins;

// Only ASCII passes through, because its codes are the same in UTF-16 and Mac Roman; any other
// character becomes 0, and the key code still tells which key it was.
void DefaultTranslate(uint16_t virtualKey, uint16_t character, uint8_t* outChar, uint8_t* outKeyCode)
{
    *outChar = character < 0x80 ? uint8_t(character) : 0;
    *outKeyCode = uint8_t(virtualKey & 0xFF);
}

// TbGetMouse answers in the coordinates of the current port. With no port set it gives screen
// coordinates, and the caller's port is put back before returning.
Point GlobalMouse()
{
    GrafPtr port = TbGetPort();
    TbSetPort(nullptr);
    Point mouse{0, 0};
    TbGetMouse(&mouse);
    TbSetPort(port);
    return mouse;
}

// Hidden is tested first, since a hidden cursor still has a shape. The standard shapes are told
// apart by comparing handles, so a cursor with the same picture under another handle counts as
// custom.
DisplayCursorKind CursorKindNow()
{
    if (!TbIsCursorVisible())
        return DisplayCursorKind::kHidden;
    if (TbIsArrowCursor())
        return DisplayCursorKind::kArrow;
    Handle current = TbCurrentCursor();
    if (current == TbGetCursor(kTbIBeamCursor))
        return DisplayCursorKind::kIBeam;
    if (current == TbGetCursor(kTbCrossCursor))
        return DisplayCursorKind::kCross;
    if (current == TbGetCursor(kTbPlusCursor))
        return DisplayCursorKind::kPlus;
    if (current == TbGetCursor(kTbWatchCursor))
        return DisplayCursorKind::kWatch;
    return DisplayCursorKind::kCustom;
}

// The native messages of the key events the frame posted and nobody took
// yet, oldest first; events taken from the toolbox's queue by other readers
// leave theirs behind, so the list keeps its newest entries only.
struct KeyMessages {
    // The event as posted; TakeDisplayKeyMessages finds the entry by comparing with it.
    TbEventRecord event;
    NativeMessage keyDown;
    // Stays at its initial value when the press typed no character.
    NativeMessage character;
};
std::vector<KeyMessages> sKeyMessages;
constexpr size_t kKeyMessagesKept = 64;

void KeepKeyMessages(const TbEventRecord& event, const DisplayInput& input)
{
    KeyMessages kept{};
    kept.event = event;
    kept.keyDown.kind = NativeMessageKind::kKeyDown;
    kept.keyDown.time = NativeMillisecondCount();
    kept.keyDown.cursorH = event.where.h;
    kept.keyDown.cursorV = event.where.v;
    kept.keyDown.virtualKey = input.virtualKey;
    kept.keyDown.wasDown = input.repeat;
    if (input.character != 0) {
        kept.character = kept.keyDown;
        // A system character needs Alt really held down and not as part of AltGr. The option
        // modifier is read from the event, after the keyboard handler has had its chance to change
        // the modifiers.
        kept.character.kind = (event.modifiers & kTbOptionKeyModifier) != 0 && !input.altGr
                && TbIsKeyDown(int16_t(kNativeKeyAlt))
            ? NativeMessageKind::kSysChar
            : NativeMessageKind::kChar;
        kept.character.virtualKey = 0;
        kept.character.character = input.character;
    }
    // The oldest entry goes before the new one is added, so the list never exceeds
    // kKeyMessagesKept.
    if (sKeyMessages.size() >= kKeyMessagesKept)
        sKeyMessages.erase(sKeyMessages.begin());
    sKeyMessages.push_back(kept);
}

} // namespace

// Leaves the modifiers as they are; its parameter for them is unnamed because it isn't used.
void NullDisplayKeyboardHandler::Translate(uint16_t virtualKey, uint16_t character, uint16_t*, uint8_t* outChar,
    uint8_t* outKeyCode)
{
    DefaultTranslate(virtualKey, character, outChar, outKeyCode);
}

// Keeps the address only. Call ResetDisplayKeyboardHandler before the handler is destroyed.
void SetDisplayKeyboardHandler(DisplayKeyboardHandler& handler)
{
    sKeyboard = &handler;
}

void ResetDisplayKeyboardHandler()
{
    sKeyboard = &sNullKeyboard;
}

// On false both outputs are left untouched. Key releases always end that way, because Deliver
// keeps messages for presses only.
bool TakeDisplayKeyMessages(const TbEventRecord& event, NativeMessage* keyDown, NativeMessage* character)
{
    for (auto it = sKeyMessages.begin(); it != sKeyMessages.end(); ++it) {
        const TbEventRecord& kept = it->event;
        // The mouse position isn't compared. Should two presses agree in all four fields, the
        // older entry is found first, which matches the order in which they were posted.
        if (kept.what != event.what || kept.message != event.message || kept.when != event.when
            || kept.modifiers != event.modifiers)
            continue;
        *keyDown = it->keyDown;
        *character = it->character;
        // Those before it were taken by other readers of the queue.
        sKeyMessages.erase(sKeyMessages.begin(), it + 1);
        return true;
    }
    return false;
}

// --- life ---

DisplayFrame::DisplayFrame()
{
    // Nonblocking, because DrainWake reads it whether or not a wake was posted; a blocking read
    // would hang there.
    fWakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    fOutline = TbNewRegion();
    // One descriptor stands for everything a wait ends on: this frame's
    // wake, the process queues' wake and what the kind adds (its input).
    fWaitSet = epoll_create1(EPOLL_CLOEXEC);
    // A constructor can't report failure: a descriptor of -1 is refused here, and InitSurface
    // returns false for it later.
    AddWaitDescriptor(fWakeDescriptor);
    AddWaitDescriptor(NativeWakeDescriptor());
}

DisplayFrame::~DisplayFrame()
{
    // Has to come first: the toolbox's hooks carry this frame as their context and must be gone
    // before its members are.
    Uninstall();
    // The context goes before the bitmap selected in it. The frame holds a reference of its own to
    // fSurface, hence the second delete.
    NativeDCDelete(fSurfaceDC);
    NativeBitmapDelete(fSurface);
    TbDisposeRegion(fOutline);
    if (fWakeDescriptor >= 0)
        close(fWakeDescriptor);
    if (fWaitSet >= 0)
        close(fWaitSet);
}

bool DisplayFrame::AddWaitDescriptor(int descriptor)
{
    if (fWaitSet < 0 || descriptor < 0)
        return false;
    epoll_event entry{};
    // Level triggered: a descriptor that nobody reads stays ready, so further waits return at once
    // until it is drained.
    entry.events = EPOLLIN;
    entry.data.fd = descriptor;
    // A descriptor already in the set counts as added, so calling this twice does no harm.
    return epoll_ctl(fWaitSet, EPOLL_CTL_ADD, descriptor, &entry) == 0 || errno == EEXIST;
}

// Replaces the poll in WaitForDescriptors; a null function brings the poll back. The context is
// only passed along and must stay good as long as the function is set.
void DisplayFrame::SetOutsideWait(OutsideWait wait, void* context)
{
    fOutsideWait = wait;
    fOutsideWaitContext = context;
}

// Only sleeps; it reads nothing and doesn't tell what ended the wait. The caller looks at its
// input and wakes afterwards.
void DisplayFrame::WaitForDescriptors(int32_t timeoutMs)
{
    if (timeoutMs <= 0 || fWaitSet < 0)
        return;
    if (fOutsideWait != nullptr) {
        // An epoll descriptor can itself be waited on, so a single descriptor tells the outside
        // wait about the whole set.
        fOutsideWait(fWaitSet, timeoutMs, fOutsideWaitContext);
        return;
    }
    pollfd entry{fWaitSet, POLLIN, 0};
    // poll takes -1 for no limit. A signal restarts the wait with the full timeout, so it may last
    // longer than asked.
    while (poll(&entry, 1, timeoutMs == kNativeWaitForever ? -1 : timeoutMs) < 0 && errno == EINTR) {
    }
}

bool DisplayFrame::InitSurface(int32_t width, int32_t height)
{
    // At least one pixel each way, so a size of 0 or less still gives a surface.
    fSurface = NativeBitmapCreate(std::max(width, 1), std::max(height, 1));
    if (fSurface == nullptr)
        return false;
    fSurfaceDC = NativeDCCreateForBitmap(fSurface);
    if (fSurfaceDC == nullptr)
        return false;
    fWidth = NativeBitmapWidth(fSurface);
    fHeight = NativeBitmapHeight(fSurface);
    fDirty = true;
    // Reports here what the constructor could not. On any failure the parts already made stay in
    // the members for the destructor.
    return fWakeDescriptor >= 0 && fOutline != nullptr;
}

bool DisplayFrame::ResizeSurface(int32_t width, int32_t height)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(std::max(width, 1), std::max(height, 1));
    // The new bitmap is made before the old one is touched, so a failure leaves the surface and
    // its size as they were.
    if (bitmap == nullptr)
        return false;
    // The select returns the old bitmap, and this delete drops the frame's own reference to it.
    // The context stays the same, so pointers handed out by DesktopSurface remain good.
    NativeBitmapDelete(NativeDCSelectBitmap(fSurfaceDC, bitmap));
    fSurface = bitmap;
    fWidth = NativeBitmapWidth(bitmap);
    fHeight = NativeBitmapHeight(bitmap);
    // A frame that isn't installed leaves the screen's size alone; Install sets it from fWidth and
    // fHeight later.
    if (IsInstalled()) {
        TbSetScreenSize(Clamp16(fWidth), Clamp16(fHeight));
        NativeDisplayMetrics metrics = NativeGetDisplayMetrics();
        metrics.horzRes = fWidth;
        metrics.vertRes = fHeight;
        // The size in millimetres follows from the resolution already set: 1024 pixels at 96 per
        // inch make 270.9, and adding 0.5 before the cast rounds that to 271.
        metrics.horzSize = std::max(1, int32_t(fWidth * kMillimetresPerInch / metrics.logPixelsX + 0.5));
        metrics.vertSize = std::max(1, int32_t(fHeight * kMillimetresPerInch / metrics.logPixelsY + 0.5));
        NativeSetDisplayMetrics(&metrics);
    }
    fDirty = true;
    return true;
}

// --- registration ---

void DisplayFrame::Install()
{
    // One frame at a time: the former one takes its hooks away before this one sets its own.
    // Installing the same frame again skips this step.
    if (sInstalled != nullptr && sInstalled != this)
        sInstalled->Uninstall();
    sInstalled = this;
    // The toolbox gets static functions and this frame's bare pointer, which is why the destructor
    // calls Uninstall.
    TbScreenHooks screen;
    screen.createSurface = CreateWindowSurface;
    screen.resizeSurface = ResizeWindowSurface;
    screen.disposeSurface = DisposeWindowSurface;
    screen.clipSurface = ClipWindowSurface;
    screen.desktopSurface = DesktopSurface;
    screen.screenChanged = ScreenChanged;
    screen.showOutline = ShowOutline;
    screen.measureMenuText = [](const unsigned char* text, void*) { return MeasureMenuTextWidth(text); };
    screen.measureMenuTextInFont = [](const TbMenuFont& font, const unsigned char* text, void*) {
        return MeasureMenuTextWidth(text, &font);
    };
    screen.context = this;
    TbSetScreenHooks(screen);
    TbInputWaitHooks wait;
    wait.waitForInput = WaitForInputTicks;
    wait.context = this;
    TbSetInputWaitHooks(wait);
    TbBeepHooks beep;
    beep.beep = SoundBeep;
    beep.context = this;
    TbSetBeepHooks(beep);
    // The program's scrap follows this frame's clipboard.
    InstallClipboardExchange(this);
    SetNativeWindowOrigins(sWindowOrigins);
    TbSetScreenSize(Clamp16(fWidth), Clamp16(fHeight));
    // Starts from kDefaultDpi, whereas ResizeSurface keeps whatever resolution is set by then.
    NativeDisplayMetrics metrics{fWidth, fHeight,
        std::max(1, int32_t(fWidth * kMillimetresPerInch / kDefaultDpi + 0.5)),
        std::max(1, int32_t(fHeight * kMillimetresPerInch / kDefaultDpi + 0.5)), kDefaultDpi, kDefaultDpi};
    NativeSetDisplayMetrics(&metrics);
    fDirty = true;
}

void DisplayFrame::Uninstall()
{
    // Keeps the destruction of a frame already replaced by another from removing the new one's
    // hooks.
    if (sInstalled != this)
        return;
    TbSetScreenHooks(TbScreenHooks{});   // the windows' surfaces are freed now
    TbSetInputWaitHooks(TbInputWaitHooks{});
    TbSetBeepHooks(TbBeepHooks{});
    InstallClipboardExchange(nullptr);
    ResetNativeWindowOrigins();
    NativeSetDisplayMetrics(nullptr);
    // Cleared last, so IsInstalled still answers true while the hooks are being removed.
    sInstalled = nullptr;
}

void DisplayFrame::SoundBeep(int16_t duration, void* context)
{
    static_cast<DisplayFrame*>(context)->Beep(duration);
}

bool DisplayFrame::IsInstalled() const
{
    return sInstalled == this;
}

// --- showing ---

void DisplayFrame::Refresh()
{
    CompositeScreen(fSurfaceDC, fOutline);
    SyncCursor();
    Present();
    fDirty = false;
    // Taken after Present, so the pause that WaitForInput measures runs from the end of one
    // repaint and a slow one doesn't eat it up.
    fLastRefresh = std::chrono::steady_clock::now();
}

void DisplayFrame::SyncCursor()
{
    const DisplayCursorKind kind = CursorKindNow();
    const uint32_t changes = TbCursorChangeCount();
    // The kind alone isn't enough: one custom cursor replaced by another leaves it at kCustom, and
    // only the change count shows the difference.
    if (kind == fCursor && changes == fCursorChanges)
        return;
    fCursor = kind;
    fCursorChanges = changes;
    ApplyCursor(kind);
}

void DisplayFrame::SetOutline(TbRegion* outline)
{
    // The region is copied, so the caller keeps its own and may change or dispose of it. Null
    // empties the copy, and the next composite then draws no outline.
    if (outline == nullptr)
        TbSetEmptyRegion(fOutline);
    else
        TbCopyRegion(outline, fOutline);
    // The outline follows the mouse inside a tracking loop, which does not
    // come back to the event wait: show it now.
    Refresh();
}

// --- input ---

bool DisplayFrame::WaitForInput(int32_t timeoutMs)
{
    // A caller about to wait gets the repaint at once; one that only polls gets it no sooner than
    // fBusyRefreshMs after the last. With 50, a poll 20 ms after a repaint leaves fDirty set and
    // one at 60 ms repaints. A value of 0 lifts the limit.
    if (fDirty
        && (timeoutMs > 0 || fBusyRefreshMs == 0
            || std::chrono::steady_clock::now() - fLastRefresh >= std::chrono::milliseconds(fBusyRefreshMs)))
        Refresh();
    // Called even when the repaint was put off, so the cursor follows without that delay.
    SyncCursor();
    // A caller that may wait has nothing else to do: the scheduler sleeps
    // only when no process is ready and no server request is under way, and
    // the toolbox's tracking loops wait for the user. kNativeWaitForever
    // (NativeSocket.h) waits without a limit.
    fWaitingIdle = timeoutMs > 0;
    // Both questions are asked every time: a wake post is consumed even when
    // input came with it.
    bool arrived = TakeNativeInput();
    // DrainWake stands on the left so that the || can't skip it.
    arrived = DrainWake() || arrived;
    if (arrived || timeoutMs <= 0) {
        fWaitingIdle = false;
        return arrived;
    }
    WaitNative(timeoutMs, fWakeDescriptor);
    // The process queues' wake is the scheduler's to take (it looks at it
    // before it waits again); the frame's own is taken here.
    arrived = TakeNativeInput();
    fWaitingIdle = false;
    // False after a timeout, and also when only the process queues' wake ended the wait.
    return DrainWake() || arrived;
}

// --- the clipboard ---

bool DisplayFrame::SetClipboardText(const std::string& text)
{
    fClipboardText = text;
    return true;
}

bool DisplayFrame::GetClipboardText(std::string* out)
{
    if (out == nullptr)
        return false;
    *out = fClipboardText;
    return true;
}

bool DisplayFrame::PutClipboardData(const std::string& format, const std::vector<uint8_t>& data)
{
    try {
        // Replaces what the format held before and leaves the other formats alone.
        fClipboardFormats[format] = data;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool DisplayFrame::GetClipboardData(const std::string& format, std::vector<uint8_t>* out) const
{
    auto it = fClipboardFormats.find(format);
    // A format stored with no bytes is still found and gives true with an empty vector; only an
    // absent one gives false.
    if (out == nullptr || it == fClipboardFormats.end())
        return false;
    try {
        *out = it->second;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void DisplayFrame::ClearClipboard()
{
    // The text and the other formats are stored apart, so clearing takes both steps.
    fClipboardFormats.clear();
    (void)SetClipboardText(std::string());   // a headless frame's clipboard takes anything
}

void DisplayFrame::TakeClipboardFromOutside(const std::string& text)
{
    fClipboardFormats.clear();
    (void)SetClipboardText(text);   // a headless frame's clipboard takes anything
    // Comes after the new text is stored, because the scrap is told of the change in there and may
    // read the clipboard at once.
    NoteClipboardChangedOutside();
}

void DisplayFrame::NoteClipboardChangedOutside()
{
    // These blocks belonged to the clipboard as the program left it; kept, they would be read as
    // if they came with the other program's text.
    fClipboardFormats.clear();
    ++fClipboardOutsideChanges;
    // Another program's clipboard holds text (the one format that crosses
    // programs here); the scrap follows it now.
    (void)ClipboardCallback(kClipboardChanged, std::string(), 0, nullptr, nullptr, nullptr);   // text is readable
}

void DisplayFrame::SetTitle(const std::string& title)
{
    // An unchanged title never reaches ApplyTitle.
    if (title == fTitle)
        return;
    fTitle = title;
    ApplyTitle(fTitle);
}

void DisplayFrame::PostWake()
{
    if (fWakeDescriptor >= 0) {
        // The eventfd adds this to its counter, so several posts before a drain merge into one
        // wake. The write's result can be ignored: it would block only with the counter at its
        // limit, when a wake is pending anyway.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fWakeDescriptor, &one, sizeof one);
    }
    // Called even if there is no descriptor, so the kind of frame still learns of the wake.
    OnWakePosted();
}

bool DisplayFrame::DrainWake()
{
    uint64_t count = 0;
    // Reading returns the count and sets it back to 0: after three posts the first call gives true
    // and the next false. With nothing posted the read fails at once.
    return fWakeDescriptor >= 0 && read(fWakeDescriptor, &count, sizeof count) == ssize_t(sizeof count)
        && count > 0;
}

namespace {

// Ctrl+Q and Alt+F4 (nothing else held down with them) close the frame.
bool IsCloseKey(uint16_t virtualKey)
{
    // Reads the toolbox's key state, so Deliver has to record the key before it asks.
    const bool control = TbIsKeyDown(kNativeKeyControl), alt = TbIsKeyDown(kNativeKeyAlt);
    const bool shift = TbIsKeyDown(kNativeKeyShift);
    if (shift)
        return false;
    // 'Q' lies 16 after 'A', and F1 + 3 is F4. With Ctrl and Alt both down neither half matches,
    // so a character typed with AltGr and Q doesn't close the frame.
    return (virtualKey == kNativeKeyLetterA + ('Q' - 'A') && control && !alt)
        || (virtualKey == kNativeKeyF1 + 3 && alt && !control);
}

} // namespace

// Null while no frame is installed.
DisplayFrame* InstalledDisplayFrame()
{
    return sInstalled;
}

std::vector<uint16_t> DisplayFrame::KeyboardLayouts()
{
    // With no layouts known the US one stands in, so the list is never empty; ActiveKeyboardLayout
    // and ActivateKeyboardLayout treat that case alike.
    if (fKeyboardLayouts.empty())
        return {kKeyboardLanguageUs};
    return fKeyboardLayouts;
}

uint16_t DisplayFrame::ActiveKeyboardLayout()
{
    // The bounds test also covers an empty list and an index left over from a longer one.
    return fActiveKeyboardLayout < fKeyboardLayouts.size() ? fKeyboardLayouts[fActiveKeyboardLayout]
                                                           : kKeyboardLanguageUs;
}

bool DisplayFrame::ActivateKeyboardLayout(uint16_t language)
{
    if (fKeyboardLayouts.empty())
        return language == kKeyboardLanguageUs;
    for (size_t i = 0; i < fKeyboardLayouts.size(); ++i) {
        // The language 0 can't be activated, even if it is in the list. On false the active layout
        // stays as it was.
        if (fKeyboardLayouts[i] == language && language != 0) {
            fActiveKeyboardLayout = i;
            return true;
        }
    }
    return false;
}

// Sends one press per UTF-16 unit and no releases. A character outside the basic plane therefore
// arrives as two presses, one for each surrogate.
void DisplayFrame::DeliverText(const std::u16string& text, uint16_t virtualKey)
{
    for (const char16_t unit : text) {
        DisplayInput input;
        input.kind = DisplayInputKind::kKey;
        input.virtualKey = virtualKey;
        input.down = true;
        input.character = uint16_t(unit);
        Deliver(input);
        // Only the first unit is the key's own press.
        virtualKey = 0;
    }
}

void DisplayFrame::DeliverComposition(const std::u16string& text, int32_t cursor)
{
    // The cursor is held within the text: -1 becomes 0, and a position past the end becomes the
    // text's length.
    sKeyboard->Compose(text, std::clamp<int32_t>(cursor, 0, int32_t(text.size())));
}

void DisplayFrame::Deliver(const DisplayInput& input)
{
    // Point lists v before h. Only the mouse and wheel cases use it; a key event asks GlobalMouse
    // for the position instead.
    const Point where{Clamp16(input.v), Clamp16(input.h)};
    switch (input.kind) {
    case DisplayInputKind::kMouseMove: {
        // Read before the location is overwritten. A report of the same point again posts no
        // event, though TbCursorMoved is still called.
        const Point before = GlobalMouse();
        TbSetMouseLocation(where);
        TbCursorMoved();
        if (before.h != where.h || before.v != where.v)
            TbPostMouseMoved();
        return;
    }
    case DisplayInputKind::kMouseButton:
        // The position and the button are recorded before the event is posted, so the toolbox's
        // state already matches it when it is read.
        TbSetMouseLocation(where);
        TbSetButtonDown(input.button == kDisplayRightButton ? kTbRightButton : kTbLeftButton, input.down);
        if (input.button == kDisplayLeftButton)
            TbPostEvent(input.down ? kTbMouseDownEvent : kTbMouseUpEvent, 0);
        else
            TbPostEvent(input.down ? kTbRightMouseDownEvent : kTbRightMouseUpEvent, 0);
        return;
    case DisplayInputKind::kKey: {
        // Has to be read before TbSetKeyDown changes it. It makes Caps Lock flip on a fresh press
        // only, not on the repeats of a held key.
        const bool wasDown = TbIsKeyDown(int16_t(input.virtualKey));
        TbSetKeyDown(int16_t(input.virtualKey), input.down);
        if (input.down && !wasDown && input.virtualKey == kNativeKeyCapsLock)
            TbSetKeyToggled(kTbVirtualKeyCapsLock, !TbIsKeyToggled(kTbVirtualKeyCapsLock));
        if (input.virtualKey == kNativeKeyShift || input.virtualKey == kNativeKeyControl
            || input.virtualKey == kNativeKeyAlt || input.virtualKey == kNativeKeyCapsLock)
            return;   // modifiers alone make no key event
        // Repeats are swallowed as well, so holding the keys asks to quit just once. The release
        // isn't caught here and goes on as a key-up event.
        if (input.down && IsCloseKey(input.virtualKey)) {
            // The frame's close keys ask it to close, as its close box does.
            if (!input.repeat)
                TbPostQuitRequest();
            return;
        }
        TbEventRecord event{};
        event.when = TbTickCount();
        event.where = GlobalMouse();
        event.modifiers = TbCurrentModifiers();
        if (input.altGr) {
            // Ctrl and Alt together stand for AltGr: the key typed a
            // character, it names no command.
            event.modifiers &= uint16_t(~(kTbCommandKeyModifier | kTbControlKeyModifier));
        }
        uint8_t character = 0;
        uint8_t keyCode = 0;
        // The handler may change the modifiers too, so it runs after the AltGr correction and
        // before the event is kept and posted.
        sKeyboard->Translate(input.virtualKey, input.character, &event.modifiers, &character, &keyCode);
        event.what = !input.down ? kTbKeyUpEvent : (input.repeat ? kTbAutoKeyEvent : kTbKeyDownEvent);
        // The character is in the low byte and the key code in the next: 0x61 with key code 0x41
        // gives 0x4161.
        event.message = uint32_t(character) | (uint32_t(keyCode) << 8);
        // Kept before posting and with the event complete; a field changed between the two calls
        // would keep TakeDisplayKeyMessages from finding it.
        if (input.down)
            KeepKeyMessages(event, input);
        TbPostEventRecord(event);
        return;
    }
    case DisplayInputKind::kWheel:
        TbSetMouseLocation(where);
        // The signed delta travels in the low 16 bits: -120 becomes 0xFF88, and the reader has to
        // take it as int16_t again.
        TbPostEvent(kTbWheelEvent, uint32_t(uint16_t(Clamp16(input.wheelDelta))));
        return;
    case DisplayInputKind::kCloseRequest:
        TbPostQuitRequest();
        return;
    }
}

// --- toolbox hooks ---

NativeDeviceContext* DisplayFrame::CreateWindowSurface(int32_t width, int32_t height, void*)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return nullptr;
    NativeBitmapFill(bitmap, kWhitePixel);
    // Should this fail, null is returned and the delete below drops the bitmap's only reference.
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    NativeBitmapDelete(bitmap);   // the DC keeps it while selected
    return dc;
}

bool DisplayFrame::ResizeWindowSurface(NativeDeviceContext* surface, int32_t width, int32_t height, void*)
{
    NativeBitmapRef old = NativeDCGetBitmap(surface);
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    // The surface keeps its old bitmap and size when this fails.
    if (old == nullptr || bitmap == nullptr) {
        NativeBitmapDelete(bitmap);
        return false;
    }
    NativeBitmapFill(bitmap, kWhitePixel);
    // Only the part common to both sizes is kept. From 300 x 200 to 400 x 150, 150 rows of 300
    // pixels are copied, and columns 300 to 399 stay white.
    const int32_t rows = std::min(height, NativeBitmapHeight(old));
    const int32_t columns = std::min(width, NativeBitmapWidth(old));
    for (int32_t y = 0; y < rows; ++y) {
        std::memcpy(NativeBitmapPixels(bitmap) + size_t(y) * size_t(width),
            NativeBitmapPixels(old) + size_t(y) * size_t(NativeBitmapWidth(old)), size_t(columns) * 4);
    }
    // The DC held the old bitmap's last reference: deselecting frees it.
    NativeDCSelectBitmap(surface, bitmap);
    NativeBitmapDelete(bitmap);   // the DC keeps it while selected
    return true;
}

void DisplayFrame::DisposeWindowSurface(NativeDeviceContext* surface, void*)
{
    NativeDCDelete(surface);
}

void DisplayFrame::ClipWindowSurface(NativeDeviceContext* surface, TbRegion* region, void*)
{
    if (region == nullptr) {
        NativeDCSelectClipRegion(surface, nullptr);
        return;
    }
    NativeRegionRef native = ToNativeRegion(region);
    // If the region can't be made, the clip set before stays in force; lifting it would let
    // drawing spill out.
    if (native != nullptr)
        NativeDCSelectClipRegion(surface, native);
    NativeRegionDelete(native);
}

NativeDeviceContext* DisplayFrame::DesktopSurface(void* context)
{
    // Lent, not given: the context remains the frame's and mustn't be disposed of like a window's
    // surface.
    return static_cast<DisplayFrame*>(context)->fSurfaceDC;
}

void DisplayFrame::ScreenChanged(void* context)
{
    // Only a mark, so any number of changes before the next WaitForInput cost one repaint.
    static_cast<DisplayFrame*>(context)->fDirty = true;
}

void DisplayFrame::ShowOutline(TbRegion* outline, void* context)
{
    static_cast<DisplayFrame*>(context)->SetOutline(outline);
}

void DisplayFrame::WaitForInputTicks(uint32_t timeoutTicks, void* context)
{
    // 60 ticks make 1020 ms, so a wait isn't cut short by rounding. The limit keeps the product
    // within int32_t: the longest wait is 126322567 ticks, or 2147483639 ms.
    const int32_t ms = int32_t(std::min<uint32_t>(timeoutTicks, 0x7FFFFFFF / kMillisecondsPerTick)) * kMillisecondsPerTick;
    static_cast<DisplayFrame*>(context)->WaitForInput(ms);
}

// --- choosing ---

bool DisplayEnvironmentPresent()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent.
    return (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
}

std::unique_ptr<DisplayFrame> OpenDisplayFrame(DisplayChoice choice, int32_t width, int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (choice == DisplayChoice::kHeadless)
        return HeadlessFrame::Open(width, height);
    // An explicit choice has no fallback: the caller gets whatever SdlFrame::Open returns, null
    // included. Only the automatic choice below goes on to a headless frame.
    if (choice == DisplayChoice::kSdl)
        return SdlFrame::Open(width, height);
    const char* headless = std::getenv("KQ_HEADLESS");
    // Unset, empty and "0" all mean no; any other value, such as "1", asks for a headless frame
    // even when a display is present.
    const bool askedHeadless = headless != nullptr && headless[0] != 0 && std::strcmp(headless, "0") != 0;
    if (!askedHeadless && DisplayEnvironmentPresent()) {
        if (std::unique_ptr<DisplayFrame> frame = SdlFrame::Open(width, height))
            return frame;
    }
    return HeadlessFrame::Open(width, height);
}
