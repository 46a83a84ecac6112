// The SDL window, its texture, its input and its cursors.
#include "platform/display/SdlFrame.h"

#include "platform/display/DisplayKeyboard.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeMessage.h"
#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEvents.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>

struct SdlFrameState {
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;       // the cursor shown, owned
    uint32_t wakeEvent = 0;             // the SDL event kind of wake posts
    uint16_t pendingTextKey = 0;        // a key whose character the text input brings
    bool closeDelivered = false;        // a window close went out; SDL's quit may follow
    std::string clipboardPut;           // the text the program last put on the clipboard
    Display* display = nullptr;         // the X connection under the window, when SDL runs on X
};

namespace {

// SDL's video subsystem is started by the first frame and stays up for the
// process's life: stopping it unloads the libraries it loaded (the session
// bus among them) while they still hold memory of their own.
// The window's surface is the X server's own framebuffer, never a texture
// of a graphics library: to choose between the two SDL would otherwise open
// an OpenGL context in a window of its own, which starts the GL driver's
// pool of rasterizer threads, and then unload the library. The threads
// stay for the program's life and are still running, in code whose thread
// storage outlives its library's unloading, when the program ends. The
// environment's SDL_FRAMEBUFFER_ACCELERATION still decides when it is set.
bool StartVideo()
{
    static const bool started = [] {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    return started;
}

struct KeyPair {
    int32_t sdl;
    uint16_t native;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, kNativeKeyBackspace}, {SDLK_TAB, kNativeKeyTab}, {SDLK_CLEAR, kNativeKeyClear},
    {SDLK_RETURN, kNativeKeyReturn}, {SDLK_LSHIFT, kNativeKeyShift}, {SDLK_RSHIFT, kNativeKeyShift},
    {SDLK_LCTRL, kNativeKeyControl}, {SDLK_RCTRL, kNativeKeyControl}, {SDLK_LALT, kNativeKeyAlt},
    {SDLK_RALT, kNativeKeyAlt}, {SDLK_PAUSE, kNativeKeyPause}, {SDLK_CAPSLOCK, kNativeKeyCapsLock},
    {SDLK_ESCAPE, kNativeKeyEscape}, {SDLK_SPACE, kNativeKeySpace}, {SDLK_PAGEUP, kNativeKeyPageUp},
    {SDLK_PAGEDOWN, kNativeKeyPageDown}, {SDLK_END, kNativeKeyEnd}, {SDLK_HOME, kNativeKeyHome},
    {SDLK_LEFT, kNativeKeyLeft}, {SDLK_UP, kNativeKeyUp}, {SDLK_RIGHT, kNativeKeyRight},
    {SDLK_DOWN, kNativeKeyDown}, {SDLK_PRINTSCREEN, kNativeKeyPrintScreen}, {SDLK_INSERT, kNativeKeyInsert},
    {SDLK_DELETE, kNativeKeyDelete}, {SDLK_HELP, kNativeKeyHelp}, {SDLK_LGUI, kNativeKeyLeftSystem},
    {SDLK_RGUI, kNativeKeyRightSystem}, {SDLK_KP_MULTIPLY, kNativeKeyKeypadMultiply},
    {SDLK_KP_PLUS, kNativeKeyKeypadAdd}, {SDLK_KP_ENTER, kNativeKeyKeypadSeparator},
    {SDLK_KP_MINUS, kNativeKeyKeypadSubtract}, {SDLK_KP_PERIOD, kNativeKeyKeypadDecimal},
    {SDLK_KP_DIVIDE, kNativeKeyKeypadDivide}, {SDLK_NUMLOCKCLEAR, kNativeKeyNumLock},
    {SDLK_SEMICOLON, kNativeKeySemicolon}, {SDLK_EQUALS, kNativeKeyEquals}, {SDLK_COMMA, kNativeKeyComma},
    {SDLK_MINUS, kNativeKeyMinus}, {SDLK_PERIOD, kNativeKeyPeriod}, {SDLK_SLASH, kNativeKeySlash},
    {SDLK_BACKQUOTE, kNativeKeyGrave}, {SDLK_LEFTBRACKET, kNativeKeyLeftBracket},
    {SDLK_BACKSLASH, kNativeKeyBackslash}, {SDLK_RIGHTBRACKET, kNativeKeyRightBracket},
    {SDLK_QUOTE, kNativeKeyQuote},
};

// UTF-8 text as UTF-16 units (code points beyond the basic plane and bad
// bytes are left out).
std::u16string Utf16Units(const char* text)
{
    std::u16string units;
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    while (*b != 0) {
        if (b[0] < 0x80) {
            units.push_back(char16_t(b[0]));
            b += 1;
        } else if ((b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) {
            units.push_back(char16_t(((b[0] & 0x1F) << 6) | (b[1] & 0x3F)));
            b += 2;
        } else if ((b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80) {
            units.push_back(char16_t(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F)));
            b += 3;
        } else {
            b += 1;
            while ((*b & 0xC0) == 0x80)
                ++b;
        }
    }
    return units;
}

// The X display under the window; null under another video driver.
Display* XDisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// The X keyboard map's symbols name ("pc+us+de:2+inet(evdev)"); empty when
// the server has none.
std::string XkbSymbolsName(Display* display)
{
    std::string symbols;
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr)
        return symbols;
    keyboard->dpy = display;
    keyboard->device_spec = XkbUseCoreKbd;
    if (XkbGetNames(display, XkbSymbolsNameMask, keyboard) == Success && keyboard->names != nullptr
        && keyboard->names->symbols != None) {
        if (char* name = XGetAtomName(display, keyboard->names->symbols); name != nullptr) {
            symbols = name;
            XFree(name);
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return symbols;
}

// Keys whose character comes with the text input that follows them.
bool TypesText(const SDL_Keysym& key)
{
    if ((key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0)
        return false;
    return key.sym >= SDLK_SPACE && key.sym < SDLK_DELETE;
}

// The character of a key that types no text: control characters of the
// keys that have one, and letters and digits under Ctrl or Alt.
uint16_t KeyCharacter(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_TAB:
        return 9;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_ESCAPE:
        return 27;
    default:
        break;
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return uint16_t((key.mod & KMOD_SHIFT) != 0 ? key.sym - SDLK_a + 'A' : key.sym);
    if (key.sym >= SDLK_SPACE && key.sym < SDLK_DELETE)
        return uint16_t(key.sym);
    return 0;
}

SDL_Cursor* MakeCursor(DisplayCursorKind kind)
{
    switch (kind) {
    case DisplayCursorKind::kArrow:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    case DisplayCursorKind::kIBeam:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    case DisplayCursorKind::kCross:
    case DisplayCursorKind::kPlus:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case DisplayCursorKind::kWatch:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    case DisplayCursorKind::kCustom: {
        // The image's rows, most significant bit leftmost, as SDL takes them.
        const TbCursor& image = TbCurrentCursorImage();
        uint8_t data[32];
        uint8_t mask[32];
        for (int i = 0; i < 16; ++i) {
            data[2 * i] = uint8_t(image.data[i] >> 8);
            data[2 * i + 1] = uint8_t(image.data[i]);
            mask[2 * i] = uint8_t(image.mask[i] >> 8);
            mask[2 * i + 1] = uint8_t(image.mask[i]);
        }
        return SDL_CreateCursor(data, mask, 16, 16, std::clamp<int>(image.hotSpot.h, 0, 15),
            std::clamp<int>(image.hotSpot.v, 0, 15));
    }
    case DisplayCursorKind::kHidden:
        return nullptr;
    }
    return nullptr;
}

} // namespace

uint16_t SdlFrame::NativeVirtualKey(int32_t sdlKeycode)
{
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return uint16_t(kNativeKeyLetterA + (sdlKeycode - SDLK_a));
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return uint16_t(kNativeKeyDigit0 + (sdlKeycode - SDLK_0));
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return uint16_t(kNativeKeyF1 + (sdlKeycode - SDLK_F1));
    if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F15)
        return uint16_t(kNativeKeyF1 + 12 + (sdlKeycode - SDLK_F13));
    if (sdlKeycode == SDLK_KP_0)
        return kNativeKeyKeypad0;
    if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9)
        return uint16_t(kNativeKeyKeypad0 + 1 + (sdlKeycode - SDLK_KP_1));
    for (const KeyPair& pair : kKeys) {
        if (pair.sdl == sdlKeycode)
            return pair.native;
    }
    return 0;
}

SdlFrame::SdlFrame()
    : fState(std::make_unique<SdlFrameState>())
{
}

SdlFrame::~SdlFrame()
{
    Uninstall();
    if (fState->cursor != nullptr)
        SDL_FreeCursor(fState->cursor);
    if (fState->window != nullptr)
        SDL_DestroyWindow(fState->window);
}

std::unique_ptr<SdlFrame> SdlFrame::Open(int32_t width, int32_t height)
{
    if (!StartVideo())
        return nullptr;
    std::unique_ptr<SdlFrame> frame(new SdlFrame());
    if (!frame->Start(width, height))
        return nullptr;
    return frame;
}

bool SdlFrame::Start(int32_t width, int32_t height)
{
    if (!InitSurface(width, height))
        return false;
    fState->window = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
        SDL_WINDOW_RESIZABLE);
    if (fState->window == nullptr)
        return false;
    if (SDL_GetWindowSurface(fState->window) == nullptr)
        return false;
    fState->wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    // On X the wait is a wait for the X connection's descriptor (with the
    // frame's others): SDL's own wait falls back to looking every
    // millisecond when it cannot wait for a window of its own.
    if (Display* display = XDisplayOf(fState->window); display != nullptr && AddWaitDescriptor(ConnectionNumber(display)))
        fState->display = display;
    return true;
}

void SdlFrame::Present()
{
    // The window's own surface (no renderer, so no graphics library is
    // loaded): the pixels are converted into its format and shown.
    SDL_Surface* window = SDL_GetWindowSurface(fState->window);
    NativeBitmap* surface = Surface();
    if (window == nullptr || SDL_LockSurface(window) != 0)
        return;
    const int32_t width = std::min(NativeBitmapWidth(surface), window->w);
    const int32_t height = std::min(NativeBitmapHeight(surface), window->h);
    // 0xAARRGGBB words: the layout of the native bitmaps.
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, NativeBitmapPixels(surface),
        NativeBitmapWidth(surface) * 4, window->format->format, window->pixels, window->pitch);
    SDL_UnlockSurface(window);
    SDL_UpdateWindowSurface(fState->window);
}

void SdlFrame::ApplyTitle(const std::string& title)
{
    SDL_SetWindowTitle(fState->window, title.c_str());
}

void SdlFrame::ApplyCursor(DisplayCursorKind kind)
{
    if (kind == DisplayCursorKind::kHidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* cursor = MakeCursor(kind);
    if (cursor == nullptr)
        return;
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    if (fState->cursor != nullptr)
        SDL_FreeCursor(fState->cursor);
    fState->cursor = cursor;
}

bool SdlFrame::SetClipboardText(const std::string& text)
{
    if (SDL_SetClipboardText(text.c_str()) != 0)
        return false;
    fState->clipboardPut = text;
    return true;
}

bool SdlFrame::GetClipboardText(std::string* out)
{
    if (out == nullptr)
        return false;
    // SDL answers an empty string (never null, unless memory ran out) when
    // the clipboard holds no text; the copy is ours to free.
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return false;
    out->assign(text);
    SDL_free(text);
    return true;
}

std::vector<uint16_t> SdlFrame::KeyboardLayouts()
{
    Display* display = XDisplayOf(fState->window);
    if (display == nullptr)
        return DisplayFrame::KeyboardLayouts();
    std::vector<uint16_t> layouts = KeyboardLanguagesOfSymbols(XkbSymbolsName(display));
    return layouts.empty() ? DisplayFrame::KeyboardLayouts() : layouts;
}

uint16_t SdlFrame::ActiveKeyboardLayout()
{
    Display* display = XDisplayOf(fState->window);
    if (display == nullptr)
        return DisplayFrame::ActiveKeyboardLayout();
    const std::vector<uint16_t> layouts = KeyboardLayouts();
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success || size_t(state.group) >= layouts.size())
        return layouts.front();
    return layouts[size_t(state.group)];
}

bool SdlFrame::ActivateKeyboardLayout(uint16_t language)
{
    Display* display = XDisplayOf(fState->window);
    if (display == nullptr)
        return DisplayFrame::ActivateKeyboardLayout(language);
    const std::vector<uint16_t> layouts = KeyboardLayouts();
    for (size_t group = 0; group < layouts.size(); ++group) {
        if (layouts[group] != language || language == 0)
            continue;
        // The X server's keyboard types in that group from now on, for
        // every program, as the desktop's own layout switch does.
        if (XkbLockGroup(display, XkbUseCoreKbd, unsigned(group)) != True)
            return false;
        XSync(display, False);
        return true;
    }
    return false;
}

void SdlFrame::OnWakePosted()
{
    // SDL_PushEvent may be called from any thread and ends SDL's wait.
    SDL_Event wake{};
    wake.type = fState->wakeEvent;
    SDL_PushEvent(&wake);
}

void SdlFrame::Beep(int16_t)
{
    // A window manager without the request ignores it; so does the beep.
    (void)SDL_FlashWindow(fState->window, SDL_FLASH_BRIEFLY);
}

void SdlFrame::WaitNative(int32_t timeoutMs, int wakeDescriptor)
{
    if (fState->display != nullptr) {
        // Events SDL has queued, or X has read into its buffer (a reply
        // read while drawing brings the events before it), are there now:
        // the descriptor would not show them. The flush sends what was
        // drawn before the wait.
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0
            || XEventsQueued(fState->display, QueuedAfterFlush) > 0)
            return;
        WaitForDescriptors(timeoutMs);
        return;
    }
    // Another video driver: each wake post also pushes an SDL event, which
    // normally ends SDL's wait at once. That event is not the only sign,
    // though: SDL's wait can miss a push from another thread, and it can
    // come back early with nothing queued. So SDL is waited on in short
    // slices, and between them (or for the rest of a slice SDL gave back
    // early) the wake descriptor is looked at, which a post always marks.
    constexpr int32_t kSliceMs = 100;
    const auto deadline = timeoutMs == kNativeWaitForever
        ? std::chrono::steady_clock::time_point::max()
        : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto sliceStart = std::chrono::steady_clock::now();
        const int64_t left = deadline == std::chrono::steady_clock::time_point::max()
            ? int64_t(kSliceMs)
            : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - sliceStart).count();
        if (left <= 0)
            return;
        const int32_t slice = int32_t(std::min<int64_t>(left, kSliceMs));
        if (SDL_WaitEventTimeout(nullptr, slice) != 0)
            return;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sliceStart).count();
        pollfd wake{wakeDescriptor, POLLIN, 0};
        if (poll(&wake, 1, int(std::max<int64_t>(0, slice - spent))) > 0)
            return;
    }
}

bool SdlFrame::TakeNativeInput()
{
    bool took = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        took = true;
        DisplayInput input;
        switch (event.type) {
        case SDL_QUIT:
            // SDL's quit after the close of its last window repeats that
            // close: one request is enough.
            if (fState->closeDelivered) {
                fState->closeDelivered = false;
                break;
            }
            input.kind = DisplayInputKind::kCloseRequest;
            Deliver(input);
            break;
        case SDL_CLIPBOARDUPDATE: {
            // SDL tells of the program's own puts as well as of another
            // program taking the clipboard: only a text that is not the one
            // put counts as a change from outside.
            std::string text;
            if (GetClipboardText(&text) && text != fState->clipboardPut) {
                fState->clipboardPut.clear();
                NoteClipboardChangedOutside();
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // The window manager's close (its close box, its close keys).
                input.kind = DisplayInputKind::kCloseRequest;
                Deliver(input);
                fState->closeDelivered = true;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                ResizeSurface(event.window.data1, event.window.data2);
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                Refresh();
            break;
        case SDL_MOUSEMOTION:
            input.kind = DisplayInputKind::kMouseMove;
            input.h = event.motion.x;
            input.v = event.motion.y;
            Deliver(input);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
                break;
            input.kind = DisplayInputKind::kMouseButton;
            input.h = event.button.x;
            input.v = event.button.y;
            input.down = event.type == SDL_MOUSEBUTTONDOWN;
            input.button = event.button.button == SDL_BUTTON_LEFT ? kDisplayLeftButton : kDisplayRightButton;
            Deliver(input);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            input.kind = DisplayInputKind::kWheel;
            input.h = x;
            input.v = y;
            input.wheelDelta = event.wheel.y * kNativeWheelNotch
                * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            Deliver(input);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            input.kind = DisplayInputKind::kKey;
            input.virtualKey = NativeVirtualKey(event.key.keysym.sym);
            if (input.virtualKey == 0)
                break;
            input.down = event.type == SDL_KEYDOWN;
            input.repeat = event.key.repeat != 0;
            if (input.down && TypesText(event.key.keysym)) {
                fState->pendingTextKey = input.virtualKey;   // delivered with its text
                TbSetKeyDown(int16_t(input.virtualKey), true);
                break;
            }
            input.character = input.down ? KeyCharacter(event.key.keysym) : 0;
            Deliver(input);
            break;
        }
        case SDL_TEXTEDITING:
            // The input method's composition so far, shown in place until
            // it commits (its cursor counts characters: those kept here
            // are one UTF-16 unit each).
            DeliverComposition(Utf16Units(event.edit.text), event.edit.start);
            break;
        case SDL_TEXTINPUT:
            // A key's character, or what an input method or a dead key
            // composed: every character of it is typed, in place of the
            // composition shown.
            DeliverComposition(std::u16string(), 0);
            DeliverText(Utf16Units(event.text.text), fState->pendingTextKey);
            fState->pendingTextKey = 0;
            break;
        default:
            break;   // wake posts and the rest: nothing to deliver
        }
    }
    return took;
}
