// VControl: the base of the framework's controls. A control is a view bound
// to one numbered command (VCommand) that holds the value it shows and its
// enabled flag; it draws itself as look elements of the current look
// handler, reports what the user did by sending the command's number up
// its parent chain, and times its tool tip. The command is not owned: the
// control sits in the command's list of attached controls while bound and
// leaves it when destroyed; a command destroyed first clears the link
// (through the command hooks the menu layer registers), leaving the
// control unbound. Everything runs on the program's one thread.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>

class VPainter;
class VResourceFile;
struct ControlDescription;

// What a description resource gave a control.
enum class ControlDescriptionResult {
    kNone,      // no file or id 0: the control keeps its place
    kMissing,   // the resource is missing or damaged: the default place
    kRead,
};

// Drawing modes of SetDrawMode.
constexpr uint8_t kControlDrawLive = 0;
constexpr uint8_t kControlDrawNeutral = 1;

// Tip states.
constexpr uint8_t kTipIdle = 0;
constexpr uint8_t kTipWaiting = 1;
constexpr uint8_t kTipShown = 2;
constexpr uint8_t kTipSuppressed = 3;
constexpr uint8_t kTipsOff = 255;

class VControl : public VView {
public:
    // A view under the parent with its size, bound to the command of that
    // number when the view chain answers one.
    VControl(VView* parent, int32_t commandNumber);
    // Detaches from the command before the view goes.
    ~VControl() override;

    // --- frame operations ---
    void SetVisible(bool visible) override;
    bool OnMouseDown(VClic& click) override;
    bool IsActiveAndShown() const override;
    void OnSuspendResume(bool suspend) override;
    void AdjustCursor(VClic& click) override;
    void AdjustCursorOutside(VClic& click) override;
    void MouseLeave() override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    bool IsControl() const override;

    // --- the control's own hooks ---
    // Gives the command a value of the control's kind when it has none.
    virtual void EnsureValue();
    // The command's value as text; cleared when unbound.
    virtual void GetValueText(VString& out);
    // The command's value changed: the flag is set and the control redrawn
    // (mode) when shown and enabled.
    virtual void ValueChanged(int16_t mode);
    virtual void SetCommandEnabled(bool enabled, int16_t mode);

    // --- binding ---
    // 0 unbinds; a number no command answers leaves the control unbound.
    void SetCommand(int32_t commandNumber);
    VCommand* GetCommand() const { return fCommand; }
    int32_t GetCommandNumber() const;
    // The command is going away: the link is cleared without detaching.
    void ForgetCommand() { fCommand = nullptr; }

    void SetDrawMode(uint8_t mode) { fDrawMode = mode; }
    uint8_t GetDrawMode() const { return fDrawMode; }
    bool IsCommandEnabled() const { return fCommandEnabled; }
    bool IsValueChanged() const { return fValueChanged; }
    void ClearValueChanged() { fValueChanged = false; }

    // Tips on (state idle) or off (255); answers the new state.
    uint8_t SetTipsEnabled(bool enabled);
    bool AreTipsEnabled() const { return fTipState != kTipsOff; }
    uint8_t GetTipState() const { return fTipState; }

protected:
    // Reads the description of the type and id; read, the command number
    // is taken from it when none was given, the title resolved into the
    // frame's text (through the file's string lists) and the control moved
    // to its place; missing, the control goes to (0, 0) with the default
    // size. The caller sizes a read control.
    ControlDescriptionResult ReadDescription(VResourceFile* file, uint32_t type, int16_t id, int32_t commandNumber,
        ControlDescription* out, int32_t defaultWidth, int32_t defaultHeight);
    // The width of the frame's text in the interface font of the kind (0
    // without painter or text).
    int32_t TitleWidth(VPainter* painter, int16_t fontKind) const;
    int32_t LineHeight(VPainter* painter, int16_t fontKind) const;
    // The user clicked or typed: no tip until the mouse leaves.
    void SuppressTip();
    // The command's value as a long (0 unbound or without value).
    int32_t CommandLong() const;
    // Writes a temporary value straight into the command's value object,
    // telling no attached control (tracking states such as pressed).
    void WriteTemporaryLong(int32_t value);
    // While the primary button is held (false at once without an input
    // source, so that a tracking loop always ends).
    static bool MouseStillDown();
    // Whether the mouse lies inside the control (edges included when
    // inclusive).
    bool MouseInside(bool inclusive) const;

private:
    VCommand* fCommand = nullptr;
    uint32_t fTipStart = 0;
    uint8_t fTipState = kTipIdle;
    bool fValueChanged = false;
    bool fCommandEnabled = true;
    uint8_t fDrawMode = kControlDrawLive;
};

