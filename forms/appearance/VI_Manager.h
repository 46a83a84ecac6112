// The look manager: the seven look handlers by look id, the look of the
// application's forms and of the design environment, and the entry points
// through which the rest of the program draws and tracks control
// descriptions. One manager lives in a program-wide variable from
// CreateLookManager at start-up to DeleteLookManager at shut-down; every
// entry point finds its handler the same way: the description's own, else
// the one the caller passes, else the manager's current handler.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VIObj;
class VI_Handler;
class VPainter;

// The structure's look resources: 'Look' id 2 the application's forms, id 3
// the design environment.
constexpr uint32_t kLookResourceType = 0x4C6F6F6B;   // 'Look'
constexpr int16_t kApplicationLookResource = 2;
constexpr int16_t kDesignLookResource = 3;
constexpr int16_t kLookCount = 8;
constexpr int16_t kLookNative = 6;
constexpr int16_t kLookPrinter = 7;

// What ReadLookSettings reads: whether a structure is open (its look
// resources are then read from the structure's resource file), the
// structure's flag byte 74, and the shell's one-byte look setting (-1 for
// none, else a look counted from 0; absent when hasShellLook is false).
struct VI_LookSettingsSource {
    bool structureOpen = false;
    uint8_t structureFlag74 = 0;
    bool hasShellLook = false;
    int8_t shellLook = -1;
};

class VI_Manager {
public:
    VI_Manager();
    VI_Manager(const VI_Manager&) = delete;
    VI_Manager& operator=(const VI_Manager&) = delete;
    virtual ~VI_Manager();

    void ReadLookSettings(const VI_LookSettingsSource& source);
    // Look 1 to 7; any other id gives the handler of the application's look.
    VI_Handler* GetHandler(int32_t lookId) const;
    // -1 the application's look; ids outside 1..7 likewise. The handler of
    // the result becomes current; the result is answered.
    int16_t SetCurrentLook(int32_t lookId);
    int16_t GetLookForEnvironment(int32_t code) const;
    // Null: the current handler's look id; the special value -1 (as a
    // pointer) the application's look; else the handler's look id.
    int16_t GetObjectLookId(const VI_Handler* handler) const;
    VI_Handler* CurrentHandler() const { return currentHandler; }
    // The number of the current handler's entry (1 to 7), for the
    // framework's platform-look question.
    int16_t CurrentLookNumber() const;
    bool IsNativeThemeActive() const;

    VI_Handler* nativeHandler = nullptr;
    VI_Handler* currentHandler = nullptr;
    VI_Handler* handlers[kLookCount] = {};
    int16_t applicationLook = kLookNative;
    int16_t designLook = kLookNative;
};

// The program-wide manager.
void CreateLookManager(const VI_LookSettingsSource& source);
void DeleteLookManager();
VI_Manager* LookManager();
// Reads the settings from the open structure's look resources.
void ReadLookSettings(const VI_LookSettingsSource& source);

bool SameLook(int32_t a, int32_t b);

// --- colours into a description's drawing ---
void SetLookForeColor(VIObj& ctl, int32_t index, const VI_Handler* handler);
void SetLookBackColor(VIObj& ctl, int32_t index, const VI_Handler* handler);
void SetForeFromColorCode(VIObj& ctl, int32_t code, const VI_Handler* handler);

// Both codes zero or positive: the 0x00RRGGBB colours as the painter's
// text and background colours, no look asked. Otherwise the look's colours
// for a control of the kind (and value) with those codes.
void ApplyColorCodes(VPainter& painter, int32_t foreCode, int32_t backCode, uint8_t kind, int32_t value,
    VI_Handler* handler = nullptr);

// --- drawing and tracking ---
// Draws the description with its handler (or the given, or the current).
void DrawControl(VPainter& painter, VIObj& ctl, VI_Handler* handler = nullptr);
// Follows the mouse from a press at start (the painter's local
// coordinates) until the button is released; true when the press was
// accepted (ctl.accepted and ctl.pressKind tell how).
bool TrackObject(VPainter& painter, VIObj& ctl, Point start, VI_Handler* handler = nullptr);
// The image of a scroll bar at its minimum in rect.
void DrawScrollBarPart(VPainter& painter, const Rect& rect);
void ApplyColorsOf(VPainter& painter, VIObj& ctl);
// The first visible tab under the point (its rectangle in out), else -1.
int32_t FindTab(VPainter& painter, VIObj& ctl, Point point, Rect* out);
void CallDrawHook(VPainter& painter, VIObj& ctl, int32_t a, int32_t b);
// Captures what lies under the description before tracking.
void CaptureBackground(VPainter& painter, VIObj& ctl, const Rect* rect);

// Whether the mouse button is held, and the mouse location in the
// painter's local coordinates: the tracking loop's questions. The default
// asks the toolbox layer (which the display layer feeds).
class VI_MouseSource {
public:
    virtual ~VI_MouseSource() = default;
    // Lets input arrive; false once the button is up.
    virtual bool StillDown();
    // Once the button went up: where it went up (input read ahead may
    // have moved the mouse since).
    virtual Point Location();
    // Waits a moment while the mouse stands still.
    virtual void Idle();

private:
    bool fReleased = false;
    Point fRelease = {};
};
void SetMouseSource(VI_MouseSource* source);
