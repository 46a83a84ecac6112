// What the windows ask of the host and of the application shell above this
// library. The host calls go through the engine bridge's entry point
// (without one they change nothing and the look kind is the platform's).
// The shell's window services are a delegate the shell hands in; the null
// one lets the toolbox window's own update region take the rectangle.
#pragma once

#include <cstdint>

struct Rect;
struct TbWindowRecord;

// Host entry-point selectors of the window layer.
constexpr int16_t kHostSelectorLookKind = -164;
constexpr int16_t kHostSelectorWindowCreationStyle = -357;
constexpr int16_t kHostSelectorWindowActive = -418;
constexpr int16_t kHostSelectorModalPassEnded = -143;
constexpr int16_t kHostSelectorModalPassStarts = -144;

// Window styles told to the host before a window is created.
constexpr int16_t kHostWindowStyleNone = 0;
constexpr int16_t kHostWindowStyleFloating = 2;
constexpr int16_t kHostWindowStylePopUp = 8;

// The application's current interface look kind (1 to 7); the platform's
// look number when the host answers none.
int16_t HostGetLookKind();
void HostSetWindowActive(TbWindowRecord* window, bool active);
// The style of the next window created; 0 afterwards.
void HostSetWindowCreationStyle(int16_t style);

// Told around each event pass of a loop that holds the mouse (an open
// drop-down list): the pass ended (also once as the loop starts) and the
// next one starts (also once as the loop ends).
void CallHost143();
void CallHost144();

// The look kind the program draws in, as last taken from the host by a
// window's painter (the platform's until then).
int16_t CurrentProgramLookKind();
void SetCurrentProgramLookKind(int16_t kind);

// The shell's window services that the windows call.
class ShellWindowHost {
public:
    virtual ~ShellWindowHost() = default;
    // Adds the rectangle (the window's local coordinates) to the window's
    // update area and notes it for the process owning the window.
    virtual void InvalWindowRect(TbWindowRecord* window, const Rect& rect) = 0;
};
// The toolbox window's update region takes the rectangle (the current port
// is kept).
class NullShellWindowHost final : public ShellWindowHost {
public:
    void InvalWindowRect(TbWindowRecord* window, const Rect& rect) override;
};
// The host must outlive its use; Reset returns to the null one.
void SetShellWindowHost(ShellWindowHost& host);
void ResetShellWindowHost();

// Through the shell's service (a null window is ignored).
void InvalWindowRect(TbWindowRecord* window, const Rect& rect);
