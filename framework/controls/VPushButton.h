// VPushButton: a push button drawn as look element 9 (or 10 when flat),
// with a title, an icon, or both. Single buttons are momentary (the
// command is sent at a release inside), auto-repeating (sent at the press
// and, after the double-click interval, on every pass while held inside)
// or toggling (each click flips the value between 0 and 1). Buttons linked
// into a group share a group command whose long value is the number of
// the selected member; a press moves the pressed look from member to
// member under the pointer and the release selects one. While tracking,
// values go straight into the command's value object without telling the
// other attached controls. The four icons are shared with clones and freed
// with the last button that holds them.
#pragma once

#include "framework/controls/VControl.h"

#include <memory>

class VIcon;

class VPushButton : public VControl {
public:
    // No command, at (0, 0) with the parent's size (clones start so).
    explicit VPushButton(VView* parent);
    // At (0, 0), sized for the icon (taken over) and title (either may be
    // null): icon size + 4, title width in interface font 2 + 16, at least
    // the line height + 4 high; 0 becomes 16.
    VPushButton(VView* parent, VPainter* painter, VIcon* icon, const VString* title, int32_t commandNumber);
    // From an 'XBUT' description (and its 'XIC#' icon set); a missing
    // description gives (0, 0) and 60 x 20.
    VPushButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);
    ~VPushButton() override;

    bool OnMouseDown(VClic& click) override;
    void DrawContent(VPainter& painter) override;
    int32_t GetCursorId(const VClic& click) const override;
    void AdjustCursor(VClic& click) override;
    void MouseLeave() override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    void EnsureValue() override;

    // --- trackers: each answers whether the click completed ---
    virtual bool TrackMomentary(VClic& click);
    virtual bool TrackGroup(VClic& click);
    virtual bool TrackToggle(VClic& click);

    // --- groups ---
    // Binds the button to the group command of that number; a group
    // command without value selects this button.
    void SetGroupCommand(int32_t commandNumber);
    void SetGroupPrevious(VPushButton* button) { fGroupPrevious = button; }
    void SetGroupNext(VPushButton* button) { fGroupNext = button; }
    VPushButton* GetGroupPrevious() const { return fGroupPrevious; }
    VPushButton* GetGroupNext() const { return fGroupNext; }
    bool IsGroupMember() const { return fGroupNumber != 0; }
    int32_t GetGroupCommandNumber() const { return fGroupNumber; }
    // Looked up by number through the view chain each time, so that a
    // group command going away leaves no stale link in the button.
    VCommand* GetGroupCommand();

    // --- options ---
    void SetAutoRepeat(bool on) { fAutoRepeat = on; }
    bool IsAutoRepeat() const { return fAutoRepeat; }
    void SetToggle(bool on) { fToggle = on; }
    bool IsToggle() const { return fToggle; }
    bool SetFlat(bool on) { return fFlat = on; }
    bool IsFlat() const { return fFlat; }
    bool IsDefault() const { return fDefault; }
    void SetDefault(bool on);
    void SetNoFrame(bool on) { fNoFrame = on; }
    bool IsHighlighted() const { return fHighlighted; }
    // The icons (the button keeps them alive): normal, pressed, mixed and
    // disabled.
    void SetIcons(VIcon* icon, VIcon* pressed, VIcon* mixed, VIcon* disabled);
    VIcon* GetIcon() const { return fIcon.get(); }

    // The state the button is drawn in for the current value and flags.
    int32_t DrawState() const;

private:
    void InitFlat();
    // Sizes a button built from its icon and title (the minimums apply).
    void SizeToContent(VPainter* painter, int32_t minimumWidth, int32_t minimumHeight, bool iconSet);
    // Redraws the button at once with the painter held by a tracker.
    void DrawWith(VPainter& painter);

    int32_t fGroupNumber = 0;
    VPushButton* fGroupPrevious = nullptr;
    VPushButton* fGroupNext = nullptr;
    std::shared_ptr<VIcon> fIcon;
    std::shared_ptr<VIcon> fPressedIcon;
    std::shared_ptr<VIcon> fMixedIcon;
    std::shared_ptr<VIcon> fDisabledIcon;
    bool fDefault = false;
    bool fAutoRepeat = false;
    bool fToggle = false;
    bool fNoFrame = false;
    bool fHighlighted = false;
    bool fLatched = false;
    bool fFlat = false;
};
