// The shell's handling of the messages the frame and the program's windows
// receive: closing (asking the windows first), the end of the user's
// session, activation of the program, size and move, paint requests, keys
// and characters, mouse and wheel, dropped files, clipboard changes and
// colour changes. The display layer's input becomes toolbox events on its
// own; these messages are what the shell decides itself. They are
// dispatched by the session loop, outside the display layer's callbacks,
// and never yield. One thread.
#pragma once

#include "process/WindowTable.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ShellMessageKind : uint8_t {
    kClose,              // the window is asked to close
    kQueryEndSession,    // may the user's session end? (answer 1: yes)
    kEndSession,         // the user's session ends (SIGTERM): quit for good
    kActivate,           // the program or a window gained or lost the activation
    kSizeMove,           // the window was sized or moved
    kPaint,              // the window's content must be drawn
    kKeys,               // a key went down or up
    kCharacters,         // characters were typed
    kMouse,              // a mouse button went down or up
    kWheel,              // the wheel turned
    kDrop,               // files were dropped on the window
    kClipboardChanged,   // another program changed the clipboard
    kColours,            // the system colours changed
};

// One message: the fields each kind reads.
struct ShellMessage {
    ShellMessageKind kind = ShellMessageKind::kClose;
    ShellWindow window = nullptr;   // null: the frame
    bool active = false;            // kActivate
    bool logOff = false;            // kQueryEndSession: the session ends for a log-off
    bool controlKey = false;        // kMouse: the Control key was held
    bool rightButton = false;       // kMouse
    bool buttonDown = false;        // kMouse
    int16_t h = 0;                  // kMouse: the point, global
    int16_t v = 0;
    int16_t width = 0;              // kSizeMove: the new client size
    int16_t height = 0;
    const std::vector<std::string>* files = nullptr;   // kDrop
};

// The frame's procedure and the procedure of the program's other windows;
// the message's result (0 when nothing is to be answered).
int32_t FrameWindowProc(const ShellMessage& message);
int32_t ChildWindowProc(const ShellMessage& message, bool isMdiChild);

// Whether every window of the program agrees to close (each is asked
// whether the session may end).
bool AskChildWindowsToClose();
// Each dropped file becomes a request to open a document, in the order of
// the drop; the default process gets an application event 'odoc' for them.
void AcceptDroppedFiles(ShellWindow window, const std::vector<std::string>& files, bool fromChild);
// The paths of the dropped documents not yet taken, oldest first.
std::vector<std::string> TakeOpenDocumentRequests();
constexpr uint32_t kOpenDocumentsMessage = 0x6F646F63;   // 'odoc'
// Posts a mouse-down 'EXIT' that the forced front window's process takes
// as a request to leave.
void PostExitEvent();
// Whether two windows are siblings of the same layer: both the program's
// (toolbox) windows and of the same definition family.
bool IsSameLayerSibling(ShellWindow window, ShellWindow other);
// Whether a click may activate the window: a modal dialog only when no
// other visible dialog of its process lies above it; a document window only
// while no modal dialog is visible.
bool CanActivateOnClick(ShellWindow window);
// The main toolbar's window; none yet (the toolbar comes with the design tools).
ShellWindow GetToolbarWindow();
// The program's own activation (false while another program is in front).
bool IsApplicationActive();

// The commands that have no meaning on this program (799; 926 and 927)
// report an error the language's way: the process's OK status cleared (and
// the OK variable with it), then the runtime error raised (1421 for 799,
// 1414 for 926 and 927). Registering puts their handlers into the command
// library's table; unregistering takes them out again.
constexpr int16_t kUnavailableCommand799 = 799;
constexpr int16_t kUnavailableCommand926 = 926;
constexpr int16_t kUnavailableCommand927 = 927;
constexpr int16_t kErrCommandUnavailable = 1421;
constexpr int16_t kErrFileCommandUnavailable = 1414;
void ReportUnavailableCommand(int16_t command);
void RegisterUnavailableCommands();
void UnregisterUnavailableCommands();
