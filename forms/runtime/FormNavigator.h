// The navigator strip of an input form shown without the application's
// own buttons (record entry in the user environment): a column of controls
// at the window's left that accept or cancel the entry, move between the
// selection's records and the form's pages, delete the record and show the
// record's place in the selection. The navigator draws itself, keeps its
// controls enabled by the form's state, and answers a click with an action
// code that the form performs (NavigatorAction). Four kinds, chosen by the
// kind of form context: a list's (one button), a dialog's and a query
// form's (two buttons), and the page navigator of an input form. One
// thread: the fiber of the process that shows the form.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFormContext;
class VPainter;
struct TbEventRecord;
struct TbWindowRecord;

// The action codes: 1 cancels the entry, 2 accepts it, 3 to 6 accept it
// and go on with the next, previous, first or last record, 7 deletes the
// record, 8 and 9 show the next and previous page; others do nothing.
constexpr uint8_t kNavigatorCancel = 1;
constexpr uint8_t kNavigatorAccept = 2;
constexpr uint8_t kNavigatorLastAction = 9;
// The state array's size and its enabled value.
constexpr int32_t kNavigatorStateCount = 32;
constexpr uint8_t kNavigatorEnabled = 255;
// The page navigator's width, and the height its controls need.
constexpr int16_t kPageNavigatorWidth = 78;
constexpr int16_t kPageNavigatorHeight = 300;
// The height the two buttons of a dialog's or a query form's strip need.
constexpr int16_t kButtonNavigatorHeight = 70;

// The form's state for its navigator: entry n enables action n (0
// disabled). All enabled, then: the page moves (8 and 11 the next and
// last page, 9 and 10 the previous and first) only where there is such a
// page, none in a list; the record moves (3 next, 6 last, 4 previous, 5
// first) only where the selection has such a record, none for a new
// record; the deletion (7) only for a record that exists and may be
// modified.
void NavigatorStateArray(const VFormContext& context, uint8_t states[kNavigatorStateCount]);
// What the record number controls show: the record's place in the
// selection (from 0; -3 for a new record; -1 while the form shows no
// record) and the selection's size.
struct NavigatorRecordState {
    int32_t position = -1;
    int32_t count = 0;
};
NavigatorRecordState NavigatorRecord(const VFormContext& context);

class ANavigator;

class ANavigatorControl {
public:
    ANavigatorControl(ANavigator& owner, int16_t h, int16_t v) : fOwner(owner), fH(h), fV(v) {}
    virtual ~ANavigatorControl() = default;
    ANavigatorControl(const ANavigatorControl&) = delete;
    ANavigatorControl& operator=(const ANavigatorControl&) = delete;

    virtual void Draw(VPainter& painter) = 0;
    // Follows the mouse while its button is down; the action code when it
    // was released on the control, else 0.
    virtual uint8_t Track(Point /*local*/) { return 0; }
    virtual bool HitTest(Point /*local*/) const { return false; }
    // Follows the form's state; true when what it shows changed.
    virtual bool UpdateState(const uint8_t* /*states*/, const NavigatorRecordState& /*record*/) { return false; }
    bool Enabled() const { return fEnabled; }
    int16_t H() const { return fH; }
    int16_t V() const { return fV; }

protected:
    ANavigator& fOwner;
    int16_t fH;
    int16_t fV;
    bool fEnabled = true;
};

// A button drawn by its icon: id + 0 enabled, id + 1 pressed, id + 2
// disabled, its top-left at the control's place.
class ANvPictureButton final : public ANavigatorControl {
public:
    ANvPictureButton(ANavigator& owner, int16_t h, int16_t v, int16_t icon, uint8_t action)
        : ANavigatorControl(owner, h, v), fIcon(icon), fAction(action)
    {
    }
    void Draw(VPainter& painter) override { DrawAs(painter, false); }
    uint8_t Track(Point local) override;
    bool HitTest(Point local) const override;
    bool UpdateState(const uint8_t* states, const NavigatorRecordState& record) override;
    int16_t Icon() const { return fIcon; }
    uint8_t Action() const { return fAction; }

private:
    void DrawAs(VPainter& painter, bool pressed);

    int16_t fIcon;
    uint8_t fAction;
};

// A push button labelled by a string-list item; the accept button (2) is
// the default one, framed.
class ANvButton final : public ANavigatorControl {
public:
    ANvButton(ANavigator& owner, int16_t h, int16_t v, int16_t width, int16_t height, uint8_t action,
        int16_t list, int16_t item, const char* fallback);
    void Draw(VPainter& painter) override { DrawAs(painter, false); }
    uint8_t Track(Point local) override;
    bool HitTest(Point local) const override;
    int16_t Width() const { return fWidth; }
    const std::string& Label() const { return fLabel; }

private:
    void DrawAs(VPainter& painter, bool pressed);

    int16_t fWidth;
    int16_t fHeight;
    uint8_t fAction;
    std::string fLabel;
};

// The record's place in the selection (current) or the selection's size.
class ANvRecordNumber final : public ANavigatorControl {
public:
    ANvRecordNumber(ANavigator& owner, int16_t h, int16_t v, int16_t width, bool current)
        : ANavigatorControl(owner, h, v), fWidth(width), fCurrent(current)
    {
    }
    void Draw(VPainter& painter) override;
    bool UpdateState(const uint8_t* states, const NavigatorRecordState& record) override;
    // The text it shows now (empty for none).
    std::string Text() const;

private:
    int16_t fWidth;
    bool fCurrent;
    int32_t fLast = -42;
    NavigatorRecordState fRecord;
};

// A line from the control's place to a second point, drawn in the gray
// pattern; it takes no clicks and follows no state.
class ANvLine final : public ANavigatorControl {
public:
    ANvLine(ANavigator& owner, int16_t h, int16_t v, int16_t toV, int16_t toH)
        : ANavigatorControl(owner, h, v), fToV(toV), fToH(toH)
    {
    }
    void Draw(VPainter& painter) override;
    Point To() const { return Point{fToV, fToH}; }

private:
    int16_t fToV;
    int16_t fToH;
};

class ANavigator {
public:
    enum class Kind { kPage, kSearch, kDialog, kList };
    explicit ANavigator(Kind kind) : fKind(kind) {}
    virtual ~ANavigator() = default;
    ANavigator(const ANavigator&) = delete;
    ANavigator& operator=(const ANavigator&) = delete;

    // Builds the controls for the context and takes their states (no
    // drawing); the strip's width.
    int16_t Install(VFormContext& context);
    Kind GetKind() const { return fKind; }
    int16_t Width() const { return fWidth; }
    // Every control follows the form's state; true when one changed.
    bool UpdateStates();
    // Draws the strip (0, 0, its width, the height) in the painter.
    void DrawNavigator(VPainter& painter, int16_t height);
    // The action of a mouse-down at the local point: the first enabled
    // control the point falls on is tracked; 0 when none.
    uint8_t ClickNavigator(Point local);
    const std::vector<std::unique_ptr<ANavigatorControl>>& Controls() const { return fControls; }
    // The window the strip is in (the drawing of a pressed control).
    void SetWindow(TbWindowRecord* window) { fWindow = window; }
    TbWindowRecord* Window() const { return fWindow; }
    VFormContext* Context() const { return fContext; }
    // The height the strip reaches down to (a dialog's: its form's less
    // the room of its own buttons; 0 for the others).
    void SetStripHeight(int16_t height) { fStripHeight = height; }
    int16_t StripHeight() const { return fStripHeight; }

private:
    int16_t BuildControls();

    Kind fKind;
    VFormContext* fContext = nullptr;
    TbWindowRecord* fWindow = nullptr;
    int16_t fWidth = 0;
    int16_t fStripHeight = 0;
    std::vector<std::unique_ptr<ANavigatorControl>> fControls;
};

// The navigator of the context's kind, installed.
std::unique_ptr<ANavigator> CreateNavigator(VFormContext& context);
// The width of a string-list item's text in the system font, bold, + 20.
int16_t TextButtonWidth(int16_t list, int16_t item, const char* fallback);
// Performs a navigator's action on the form (codes 1 to 9, see above);
// false when it did nothing or was refused.
bool NavigatorAction(VFormContext& context, uint8_t code);
// Draws the strip of the window's navigator into the window.
void DrawNavigatorInWindow(ANavigator& navigator, TbWindowRecord* window);
