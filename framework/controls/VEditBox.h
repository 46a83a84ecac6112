// VEditBox: a one-line field showing its command's text value. While it
// has the focus it edits through a field (VNatifEditFrame, with its
// text-edit frame) made as its child, 2 pixels inside it, with an optional
// input filter; Return
// or Enter, or the focus leaving, commits: the typed text goes into the
// command's value and the command's number up the parent chain, and an
// owner that answers 0 refuses it (the old value comes back, the typed
// text stays on screen and the box keeps the focus). Without the focus it
// draws the value as the label of its edit-frame look element. The box
// owns its edit frame and its filter. Return and Enter never reach the
// edit frame: the field holds one line.
#pragma once

#include "framework/controls/VControl.h"

#include <memory>

class VFrameTextEdit;
class VInputFilter;
class VNatifEditFrame;

// Input filter kinds of 'XEDT' and 'XDRP'.
constexpr int16_t kFilterKindInteger = -1;
constexpr int16_t kFilterKindPositiveInteger = -2;
constexpr int16_t kFilterKindReal = -3;
constexpr int16_t kFilterKindPositiveReal = -4;

// A new filter of the kind; null for any other kind.
std::unique_ptr<VInputFilter> MakeInputFilter(int16_t kind);

class VEditBox : public VControl {
public:
    // From an 'XEDT' description (null file or id 0: built in code, at
    // (0, 0) with the parent's size); a missing one gives (0, 0) and
    // 60 x 20. The resource id becomes the frame's tag.
    VEditBox(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);
    ~VEditBox() override;

    // --- frame operations ---
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    bool CanLoseFocus() const override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void SetVisible(bool visible) override;
    void SetActive(bool active) override;
    void Close() override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    void Idle() override;
    void OnActivate(bool active) override;
    bool AcceptsScrapFlavor(uint32_t type) const override;
    int32_t GetEditCommandFlags() const override;
    bool HandlesEditCommands() const override;
    void EnsureValue() override;

    // Makes the edit frame (when there is none) with the command's text.
    virtual void CreateEditFrame();
    // Stores the typed text when it was modified; false when the owner
    // refused it.
    bool Commit();
    // Keeps the filter (null: none) and hands it to the edit frame.
    void SetFilter(std::unique_ptr<VInputFilter> filter);

    VFrameTextEdit* GetEditFrame() const { return fEdit; }
    VNatifEditFrame* GetField() const { return fField.get(); }

private:
    void LoadEditText();
    void DeleteEditFrame();
    void RedrawEditFrame();
    // The field (with its text-edit frame) while the box has the focus.
    std::unique_ptr<VNatifEditFrame> fField;
    VFrameTextEdit* fEdit = nullptr;
    std::unique_ptr<VInputFilter> fFilter;
};
