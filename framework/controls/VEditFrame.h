// VEditFrame: a one-field text editor over a styled text-edit record of the
// toolbox layer (TbStyledTextEdit.h), placed inside an edit control whose
// command holds the field's value. It draws the record through the shared
// offscreen bitmap (TextEditRecordDrawing.h), takes clicks, keys and the
// standard edit commands (undo puts the control's value back), keeps a
// modified flag, and lets an input filter (VInputFilter.h) stand between it
// and its keys, clicks and the setting and reading of its text. The text is
// Mac Roman bytes; values are converted on the way in and out. The record's
// rectangles are the frame's own (0, 0, width, height). The frame acts on
// its record (selection, typing) only while it is shown and has the focus.
#pragma once

#include "framework/ui/VFrame.h"

#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <string>

class VInputFilter;

class VEditFrame : public VFrame {
public:
    // The record in the look's interface font of kind 5 at the screen's
    // resolution; without bounds the frame is 5 by 5.
    VEditFrame(VView* parent, const VShape* bounds);
    ~VEditFrame() override;

    // --- filter and state ---
    // The previous filter is deleted when the frame owned it.
    void SetInputFilter(VInputFilter* filter, bool owns);
    VInputFilter* GetInputFilter() const { return fFilter; }
    bool IsModified() const { return fModified; }
    void SetModified(bool modified) { fModified = modified; }
    // Whether Return is typed into the text (else it is passed on).
    void SetAcceptsReturn(bool accepts) { fAcceptsReturn = accepts; }
    bool AcceptsReturn() const { return fAcceptsReturn; }

    // --- selection (acted on only while shown and focused) ---
    void SelectRange(int32_t start, int32_t end);
    void SelectAllText();
    void GetSelectionRange(int32_t* start, int32_t* end) const;
    int32_t GetSelectionStart() const;
    // The offset after, and before, the character at offset, never inside
    // a double-byte character.
    int32_t NextCharOffset(int32_t offset) const;
    int32_t PreviousCharOffset(int32_t offset) const;
    // 0 flush left, 2 flush right, other values as the record takes them.
    void SetAlignment(int16_t kind);

    // --- text ---
    // Through the filter when one is attached.
    void SetTextValue(const VString& value);
    void GetTextValue(VString& value) const;
    // The whole text replaced by the value's (caret at 0), and read back.
    void SetTextDirect(const VString* value);
    void GetTextDirect(VString& value) const;
    // The parent control's command value put back; the modified flag cleared.
    void Revert();
    int32_t GetTextLength() const { return fRecord->teLength; }
    const TbTextEditRecord& Record() const { return *fRecord; }

    // --- input without the filter ---
    // The frame's own key handling: 0 when used, 1 when passed on.
    int16_t HandleKeyDirect(const VKeySwitch& key);
    // A click in local coordinates; Shift extends the selection.
    void ClickText(VClic& click);

    // --- VFrame ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    // Through the filter when attached.
    bool OnMouseDown(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    void OnActivate(bool active) override;
    void Idle() override;
    // The edit commands 1 to 7; others go to the parent.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    int32_t GetEditCommandFlags() const override;
    bool AcceptsScrapFlavor(uint32_t type) const override;
    VFrame* Clone(VView* newParent, bool flag) const override;

private:
    bool CanAct() const;
    void Redraw();
    void Cut();
    void Copy() const;
    void Paste();

    TbTextEditHandle fRecord;
    void* fReserved = nullptr;
    bool fModified = false;
    bool fAnchor = false;
    bool fAcceptsReturn = false;
    bool fOwnsFilter = false;
    VInputFilter* fFilter = nullptr;
};

// After a click placed the record's caret (or extended its selection) at
// the point (the record's coordinates): while the button stays down the
// selection runs from the anchor (the end the click did not move) to the
// character under the pointer, the pointer's moves counted from where it
// was at the click; follow, when given, is told each point first (to
// scroll), and the frame is drawn at once after each change of the
// selection. Nothing without a display delivering input.
void TrackTextEditDrag(TbTextEditRecord* te, Point click, VFrame& frame, void (*follow)(Point point, void* context),
    void* context);

// The Mac Roman bytes a keystroke types: its character (or Tab and Return
// for those keys without one); empty when Mac Roman has no such character.
std::string MacBytesOfKey(const VKeySwitch& key);
