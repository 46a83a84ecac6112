// VNatifEditFrame: the editing field of the edit box and the text
// drop-down. A frame that owns one text-edit frame (VFrameTextEdit, with its
// edit control) kept at its own place and size, and hands it focus,
// activation, drawing, keys, clicks and the edit commands. It keeps its own
// modified flag (set by keys given to the text, cut, paste and clear;
// cleared by undo, which puts the parent control's value back, and by the
// owner), leaves to its parent the keys a field does not take (Control
// held, Tab, the up and down arrows, Enter, and Return unless asked for),
// and lets an input filter stand between it and its keys, clicks and value
// (the filter's native routing, which hands what it lets through to the
// field's own HandleKey and HandleClick). A hidden
// field ignores clicks, keys, selection changes and drawing.
#pragma once

#include "framework/ui/VFrame.h"

#include <cstdint>
#include <memory>

class VFrameTextEdit;
class VInputFilter;

// The field's creation flags of its text-edit frame: visible, enabled,
// automatic horizontal scrolling; right to left added for the scripts
// written so.
constexpr uint32_t kNatifEditFrameFlags = 0x60010;
constexpr uint32_t kNatifEditFrameRightToLeft = 0x100;

class VNatifEditFrame : public VFrame {
public:
    // A field in the parent; without bounds it is 5 x 5 until placed.
    VNatifEditFrame(VView* parent, const VRect* bounds);
    ~VNatifEditFrame() override;

    VFrameTextEdit& EditFrame() const { return *fEdit; }

    // --- frame operations ---
    void MoveTo(int32_t x, int32_t y, int16_t redraw) override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;
    void Idle() override;
    // The field's control chooses: the arrow over read-only text, else the
    // I-beam.
    int32_t GetCursorId(const VClic& click) const override;
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    void OnActivate(bool active) override;
    void ActivateTree(bool active) override;
    void SuspendTree(bool suspend) override;
    // Edit commands 1 to 7 (undo, -, cut, copy, paste, clear, select all);
    // other codes go to the parent.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    bool AcceptsScrapFlavor(uint32_t type) const override;
    // Paste always; with text: clear, select all unless all is selected,
    // cut and copy with a selection; undo when modified.
    int32_t GetEditCommandFlags() const override;

    // --- the field ---
    // The filter (null: none), deleted with the field when owned.
    void SetInputFilter(VInputFilter* filter, bool owned);
    VInputFilter* GetInputFilter() const { return fFilter; }
    // The field's flag, or the text-edit frame's modified mark once an
    // open composition of the input method is completed.
    bool IsModified() const;
    void SetModified(bool modified);
    // Return goes into the text (a line break) only when set.
    void SetReturnTakesLine(bool on) { fReturnTakesLine = on; }
    // The value through the filter when there is one.
    void SetValue(const VString& value);
    void GetValue(VString& value) const;
    void SetText(const VString& value) override;
    using VFrame::GetText;
    void GetText(VString& value) const;
    // The parent control's command value put back; the flag cleared.
    void RevertToCommandValue();
    void SetSelection(int32_t start, int32_t end);
    void GetSelection(int32_t* start, int32_t* end) const;
    void SelectAll();
    // What the filter and the frame hooks call: true when the click or key
    // was swallowed or taken (HandleKey answers 0 when taken, 1 when the
    // key goes on to the parent).
    bool HandleClick(VClic& click);
    int16_t HandleKey(const VKeySwitch& key);

private:
    bool IsShownAndFocused() const;

    std::unique_ptr<VFrameTextEdit> fEdit;
    VInputFilter* fFilter = nullptr;
    bool fFilterOwned = false;
    bool fModified = false;
    bool fReturnTakesLine = false;
};
