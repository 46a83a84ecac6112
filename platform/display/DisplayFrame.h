// The screen of the program: one frame (the top-level window of the MDI
// model) whose surface shows the toolbox windows composited back to front,
// with their frames drawn in the classic style, the drag outline and the
// mouse cursor. Two kinds: the headless frame keeps its surface offscreen
// and takes synthetic input; the SDL frame shows a real window. Both turn
// their input into the toolbox layer's input state and event records, and
// wait for input without using the processor, waking at once on input or
// on a wake post (an eventfd, which any thread may post).
//
// Installing a frame registers it with the toolbox layer (window surfaces,
// the desktop port, the screen size, input waits, the beep, window origins
// for the native layer, display metrics); only one frame is installed at a time,
// and a frame uninstalls itself when destroyed. The frame owns its surface;
// the surfaces of the windows are made and freed through it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct NativeBitmap;
struct NativeDeviceContext;
struct NativeMessage;
struct TbEventRecord;
struct TbRegion;

enum class DisplayKind : int32_t {
    kHeadless,
    kSdl,
};

// The cursor the frame shows.
enum class DisplayCursorKind : int32_t {
    kArrow,
    kIBeam,
    kCross,
    kPlus,
    kWatch,
    kCustom,   // a 'CURS' image
    kHidden,
};

// One piece of input, as both frames deliver it.
enum class DisplayInputKind : int32_t {
    kMouseMove,
    kMouseButton,
    kKey,
    kWheel,
    kCloseRequest,
};

constexpr int16_t kDisplayLeftButton = 0;
constexpr int16_t kDisplayRightButton = 1;

struct DisplayInput {
    DisplayInputKind kind = DisplayInputKind::kMouseMove;
    int32_t h = 0;               // mouse position in the frame (global)
    int32_t v = 0;
    int16_t button = kDisplayLeftButton;
    bool down = false;           // buttons and keys
    bool repeat = false;         // a key held down repeats
    uint16_t virtualKey = 0;     // native virtual key numbering
    uint16_t character = 0;      // UTF-16 unit the key typed; 0 for none
    bool altGr = false;          // typed with AltGr (Ctrl and Alt): a character, not a command key
    int32_t wheelDelta = 0;      // 120 per notch, positive away from the user
};

// Turns a key into the character and key code of a toolbox key event, and
// shows the input method's composition: the framework's keyboard, handed in
// by the window layer. The null keyboard's character is the typed one below
// 0x80 (else 0), its key code the virtual key's low byte, and it shows no
// composition.
class DisplayKeyboardHandler {
public:
    virtual ~DisplayKeyboardHandler() = default;
    virtual void Translate(uint16_t virtualKey, uint16_t character, uint16_t* modifiers, uint8_t* outChar,
        uint8_t* outKeyCode) = 0;
    // The composition: the text the input method holds before committing
    // it (empty once committed or abandoned) and its cursor in UTF-16 units
    // (within the text), shown in place.
    virtual void Compose(const std::u16string& text, int32_t cursor) = 0;
};
class NullDisplayKeyboardHandler final : public DisplayKeyboardHandler {
public:
    void Translate(uint16_t virtualKey, uint16_t character, uint16_t* modifiers, uint8_t* outChar,
        uint8_t* outKeyCode) override;
    void Compose(const std::u16string&, int32_t) override {}
};
// The handler must outlive its use; Reset returns to the null one.
void SetDisplayKeyboardHandler(DisplayKeyboardHandler& handler);
void ResetDisplayKeyboardHandler();

// The native messages of a key-down event the frame posted: the key-down
// itself and the character it typed (UTF-16; kind kNone when it typed
// none), as the native window with the focus gets them. Taken once, when
// the event is taken from the toolbox's queue; false for an event the frame
// kept no messages for (a key-up, an event another layer posted, one
// already taken).
bool TakeDisplayKeyMessages(const TbEventRecord& event, NativeMessage* keyDown, NativeMessage* character);

class DisplayFrame {
public:
    virtual ~DisplayFrame();

    DisplayFrame(const DisplayFrame&) = delete;              // an identity: one screen
    DisplayFrame& operator=(const DisplayFrame&) = delete;

    virtual DisplayKind Kind() const = 0;

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    // The composited screen; valid for the frame's life (until a resize).
    NativeBitmap* Surface() const { return fSurface; }

    // Registers this frame with the toolbox layer (replacing another).
    void Install();
    void Uninstall();
    bool IsInstalled() const;

    // Composites the windows into the surface and shows it.
    void Refresh();
    bool NeedsRefresh() const { return fDirty; }
    // While the program is busy (it asks for input without waiting), what
    // changed is shown at most once an interval, as a screen shows frames:
    // a busy loop that changes a window at every step then does not
    // composite the whole screen at every step. A wait that may sleep shows
    // what changed first, whatever the interval. 0 (the frame's default):
    // every time.
    void SetBusyRefreshInterval(int32_t milliseconds) { fBusyRefreshMs = std::max(milliseconds, 0); }

    // Shows what changed, then takes the input that arrived (feeding the
    // toolbox); when there is none, waits at most timeoutMs for input or a
    // wake post. True when input or a wake arrived.
    bool WaitForInput(int32_t timeoutMs);
    // Wakes a waiting WaitForInput; safe from any thread.
    void PostWake();

    // The cursor shown (the toolbox's current cursor, taken at each refresh
    // and wait).
    DisplayCursorKind CurrentCursor() const { return fCursor; }

    // The title of the program's main window ("KQ Client" at first). The
    // SDL frame shows it on its window; the headless frame keeps it.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return fTitle; }

    // --- the keyboard's layouts and input method ---
    // The layouts the keyboard offers (language ids, DisplayKeyboard.h; 0
    // for a layout not known by name), in the order the user switches
    // through them. The U.S. layout alone unless the frame knows better.
    virtual std::vector<uint16_t> KeyboardLayouts();
    // The layout the keys type in now.
    virtual uint16_t ActiveKeyboardLayout();
    // Makes the keys type in the layout; false (nothing changed) when the
    // keyboard offers no such layout.
    virtual bool ActivateKeyboardLayout(uint16_t language);
    // The input method: composed text comes as typed characters (one key
    // press a UTF-16 unit, DeliverText). Its open state is kept for the
    // layers above; opening and closing it is the input method's own.
    void SetInputMethodOpen(bool open) { fInputMethodOpen = open; }
    bool InputMethodOpen() const { return fInputMethodOpen; }
    // Text typed at once (an input method's composition, a dead key and the
    // letter after it): each UTF-16 unit delivered as a key press that
    // typed it.
    void DeliverText(const std::u16string& text, uint16_t virtualKey = 0);
    // The input method's composition changed (empty: committed or
    // abandoned); cursor in UTF-16 units of the text.
    void DeliverComposition(const std::u16string& text, int32_t cursor);

    // Delivers one piece of input to the toolbox layer: the input state,
    // then the event record. A move to a new position posts a mouse-moved
    // event (one at most waits); the right button posts its own press and
    // release events.
    void Deliver(const DisplayInput& input);

    // --- the clipboard outside the program ---
    // The clipboard's text, UTF-8 with LF line ends: what other programs
    // see. The headless frame keeps it in the process; the SDL frame shares
    // the desktop's clipboard. False when the text cannot be placed or read
    // (out is then left alone). Empty text is no text.
    virtual bool SetClipboardText(const std::string& text);
    virtual bool GetClipboardText(std::string* out);
    // The other formats, by name ("Mac-PICT", "Rich Text Format", "MAC "
    // and a four-character type): SDL carries text alone, so they stay in
    // the process on both frames, and go when another program takes the
    // clipboard.
    bool PutClipboardData(const std::string& format, const std::vector<uint8_t>& data);
    bool GetClipboardData(const std::string& format, std::vector<uint8_t>* out) const;
    // Empties the clipboard, text and formats, and holds it.
    void ClearClipboard();
    // Changes whenever another program changes the clipboard.
    uint32_t ClipboardOutsideChanges() const { return fClipboardOutsideChanges; }
    // The clipboard replaced by another program's text (the headless
    // input script's "clipboard" line stands for that program).
    void TakeClipboardFromOutside(const std::string& text);

    // The wait of WaitForInput over the frame's descriptors (its input, its
    // wake and the process queues' wake, all standing behind descriptor)
    // joined with the program's other descriptors (the server's sockets):
    // waits at most timeoutMs (kNativeWaitForever: no limit) until one is
    // readable. Without one the frame polls its own descriptors alone.
    using OutsideWait = void (*)(int descriptor, int32_t timeoutMs, void* context);
    void SetOutsideWait(OutsideWait wait, void* context);

protected:
    DisplayFrame();
    // Makes the surface; false when it cannot be made.
    bool InitSurface(int32_t width, int32_t height);
    // A new screen size (the SDL window was resized); false when refused.
    bool ResizeSurface(int32_t width, int32_t height);

    // Takes native input that is already there; true when any was taken.
    virtual bool TakeNativeInput() = 0;
    // True inside a WaitForInput whose caller may wait: the program is idle,
    // waiting for input with nothing left to do.
    bool WaitingIdle() const { return fWaitingIdle; }
    // Blocks until native input or the wake descriptor is readable, or the
    // time-out ends.
    virtual void WaitNative(int32_t timeoutMs, int wakeDescriptor) = 0;
    // Adds a descriptor whose readability ends the frame's waits (its
    // input's); false when it cannot be watched.
    bool AddWaitDescriptor(int descriptor);
    // Waits at most timeoutMs (kNativeWaitForever: no limit) until a
    // descriptor of the frame or of the outside wait is readable.
    void WaitForDescriptors(int32_t timeoutMs);
    // Shows the surface.
    virtual void Present() = 0;
    // The cursor changed.
    virtual void ApplyCursor(DisplayCursorKind kind) = 0;
    // Another program changed the clipboard: the formats kept in the
    // process go.
    void NoteClipboardChangedOutside();
    // The title changed.
    virtual void ApplyTitle(const std::string& /*title*/) {}
    // A wake was posted (for the SDL frame's own event loop).
    virtual void OnWakePosted() {}
    // The system beep (duration in ticks, 0 for the system's own length):
    // the toolbox layer's beep routine while the frame is installed.
    virtual void Beep(int16_t duration) = 0;

private:
    bool DrainWake();
    void SyncCursor();
    void SetOutline(TbRegion* outline);

    // Toolbox hook bodies.
    static NativeDeviceContext* CreateWindowSurface(int32_t width, int32_t height, void* context);
    static bool ResizeWindowSurface(NativeDeviceContext* surface, int32_t width, int32_t height, void* context);
    static void DisposeWindowSurface(NativeDeviceContext* surface, void* context);
    static void ClipWindowSurface(NativeDeviceContext* surface, TbRegion* region, void* context);
    static NativeDeviceContext* DesktopSurface(void* context);
    static void ScreenChanged(void* context);
    static void ShowOutline(TbRegion* outline, void* context);
    static void WaitForInputTicks(uint32_t timeoutTicks, void* context);
    static void SoundBeep(int16_t duration, void* context);

    int32_t fWidth = 0;
    int32_t fHeight = 0;
    NativeBitmap* fSurface = nullptr;
    NativeDeviceContext* fSurfaceDC = nullptr;
    TbRegion* fOutline = nullptr;
    int fWakeDescriptor = -1;
    int fWaitSet = -1;
    OutsideWait fOutsideWait = nullptr;
    void* fOutsideWaitContext = nullptr;
    bool fDirty = true;
    int32_t fBusyRefreshMs = 0;
    std::chrono::steady_clock::time_point fLastRefresh;
    bool fWaitingIdle = false;   // inside a WaitForInput that may wait
    DisplayCursorKind fCursor = DisplayCursorKind::kArrow;
    uint32_t fCursorChanges = 0xFFFFFFFFu;
    std::string fClipboardText;
    std::map<std::string, std::vector<uint8_t>> fClipboardFormats;
    uint32_t fClipboardOutsideChanges = 0;
    bool fInputMethodOpen = false;
    std::string fTitle = "KQ Client";

protected:
    // The layouts the frame keeps itself (the headless frame's, as its
    // script gives them) and the active one's index.
    std::vector<uint16_t> fKeyboardLayouts;
    size_t fActiveKeyboardLayout = 0;
};

// The installed frame, or null.
DisplayFrame* InstalledDisplayFrame();

enum class DisplayChoice : int32_t {
    kAutomatic,   // SDL when a display exists and SDL starts, else headless
    kHeadless,
    kSdl,         // null when SDL cannot start
};

// Opens a frame of the size (clamped to at least 1 x 1). The automatic
// choice also takes the headless frame when the environment variable
// KQ_HEADLESS is set to anything but "0".
std::unique_ptr<DisplayFrame> OpenDisplayFrame(DisplayChoice choice, int32_t width, int32_t height);
// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool DisplayEnvironmentPresent();
