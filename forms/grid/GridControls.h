// The small controls a grid column shows inside its cells: a check box
// (two or three states) and a drop-down arrow that opens a list of choices.
// A control is no window of its own: its control view is placed over a
// cell while the cell is drawn or clicked and holds the control's command
// (number 20001 for a check box, 20000 for a drop-down), which carries the
// value, the enabled state and the choices. The column owns one view and
// rebuilds it when its data, format or lists call for another.
//
// The views are no frames either: the grid view draws them, hands them
// clicks and keys, and tells its events itself, so a view holds its command
// as a field (no command look-up, no messages to an owner, no focus of its
// own), and the open list of a drop-down is drawn by the grid view below
// its cell (no pop-up scroller or list frame is made). Glyphs are left out
// of a cell's text only across: no caller lays text above or below one.
#pragma once

#include "forms/grid/GridVariables.h"

#include <memory>
#include <string>
#include <vector>

class VPainter;

constexpr int32_t kGridDropDownCommand = 20000;
constexpr int32_t kGridCheckBoxCommand = 20001;

// The value, the enabled state and the choices of an in-cell control.
struct GridControlCommand {
    explicit GridControlCommand(int32_t n) : number(n) {}
    int32_t number;
    bool hasValue = false;
    GridCellValue value;
    bool enabled = true;
    std::vector<std::u16string> choices;
    int32_t current = 0;   // the choice list's current element, 1-based; 0 none
    // The position of a text among the choices (1-based), 0 when missing.
    int32_t ChoiceIndex(const std::u16string& text) const;
};

// A rectangle of the control views (view coordinates).
struct GridRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool Contains(int32_t px, int32_t py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

class VGridControlView {
public:
    VGridControlView(int32_t command, int16_t glyphWidth, int16_t glyphHeight, int32_t horizontal, int32_t vertical);
    virtual ~VGridControlView() = default;
    VGridControlView(const VGridControlView&) = delete;
    VGridControlView& operator=(const VGridControlView&) = delete;

    virtual bool IsCheckBox() const { return false; }
    virtual bool DrawsInCell() const { return false; }
    // What a click on the control does; true when it took the click.
    virtual bool Click() = 0;
    virtual void Draw(VPainter& painter) const = 0;

    // Places the view over a cell (the cell's rectangle).
    void Place(const GridRect& cell) { fBounds = cell; }
    const GridRect& Bounds() const { return fBounds; }
    // The glyph's rectangle: the view inset by 2 pixels, the glyph placed
    // in it by the two alignments (0 left or top, 1 centre, 2 right or
    // bottom).
    GridRect GetControlRect() const;
    bool HitTest(int32_t x, int32_t y) const { return GetControlRect().Contains(x, y); }
    // A click at the point: handed to Click when the command is enabled
    // and the point lies on the glyph.
    bool TrackClick(int32_t x, int32_t y);
    // Narrows a text rectangle so that it leaves the glyph out.
    void ExcludeGlyphHorizontally(GridRect* area) const;

    void SetValue(const GridCellValue& value)
    {
        fCommand.value = value;
        fCommand.hasValue = true;
    }
    const GridCellValue& GetValue() const { return fCommand.value; }
    bool HasValue() const { return fCommand.hasValue; }
    void SetEnabled(bool on) { fCommand.enabled = on; }
    bool IsEnabled() const { return fCommand.enabled; }
    void SetFocusMark(bool on) { fFocusMark = on; }
    GridControlCommand& Command() { return fCommand; }
    const GridControlCommand& Command() const { return fCommand; }

protected:
    GridControlCommand fCommand;
    GridRect fBounds;
    int16_t fGlyphWidth;
    int16_t fGlyphHeight;
    int32_t fHorizontal;
    int32_t fVertical;
    bool fFocusMark = false;
};

// A check box: two states (a Boolean value) or three (a number whose low
// byte cycles 0, 1, 2). The glyph is 13 pixels square, at the left and the
// bottom of the cell.
class VGridCheckBoxView final : public VGridControlView {
public:
    explicit VGridCheckBoxView(bool threeState);
    bool IsCheckBox() const override { return true; }
    bool IsThreeState() const { return fThreeState; }
    // Toggles (two states) or cycles (three) the value; false without one.
    bool Click() override;
    void Draw(VPainter& painter) const override;
    // The state drawn: 0, 1 or 2 from the value.
    int32_t DrawnValue() const;
    // The look's state for the drawn value: 0, 1, 2 when enabled, -96,
    // -95, -94 when not.
    int32_t LookState() const;

private:
    bool fThreeState;
};

// The pop-up list a drop-down opens: the command's choices, one item
// highlighted. Open while fOpen is set; Escape cancels it.
class VGridDropDownList {
public:
    explicit VGridDropDownList(GridControlCommand& command) : fCommand(command) {}

    // 4 plus the pixels of 10 points at the screen's resolution.
    static int32_t ItemHeight(int32_t dotsPerInch = 96) { return 4 + dotsPerInch * 10 / 72; }
    bool HasChoices() const { return !fCommand.choices.empty(); }
    // n choices of item height h: n * h, but 7 * h from 8 choices on.
    int32_t GetPopupHeight(int32_t itemHeight = ItemHeight()) const;

    // Opens the pop-up with the command's value highlighted.
    void Open();
    bool IsOpen() const { return fOpen; }
    bool IsCancelled() const { return fCancelled; }
    int32_t Highlighted() const { return fHighlighted; }
    void Highlight(int32_t index);
    // A key while the list is open (the toolbox character codes): 0 when it
    // took the key, 1 when the key goes on (Tab closes the list and goes
    // on). Return, Enter and Tab close with the highlighted choice, Escape
    // closes cancelled; Up, Down, Home, End, Page Up and Page Down move the
    // highlight.
    int16_t DoKey(uint8_t character);
    // Closes the pop-up: cancelled, or with its highlighted choice taken.
    void Close(bool cancel);
    // The choice made at the pop-up's close: the highlighted item's text
    // becomes the command's value. False when cancelled, already taken or
    // without a choice, so that the owner hears of it only once.
    bool ChoiceMade(int32_t index);

private:
    GridControlCommand& fCommand;
    bool fOpen = false;
    bool fCancelled = false;
    bool fTaken = false;
    int32_t fHighlighted = 0;
};

// A drop-down: a 7-pixel arrow at the right and the bottom of the cell; a
// click on it opens the list of the command's choices.
class VGridDropDownView final : public VGridControlView {
public:
    explicit VGridDropDownView(std::vector<std::u16string> choices);
    bool DrawsInCell() const override { return true; }
    bool Click() override;
    void Draw(VPainter& painter) const override;
    VGridDropDownList& List() { return fList; }
    const VGridDropDownList& List() const { return fList; }

private:
    VGridDropDownList fList;
};
