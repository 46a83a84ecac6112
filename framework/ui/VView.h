// VView: a frame that owns an ordered list of child frames, back to front:
// later children are drawn later and lie on top, and hit tests try the last
// child first. The view passes drawing, hit tests, clicks, wheel turns,
// activation, enabling and hiding on to its children. Closing or
// destroying a view deletes its children; a frame is in the list at most
// once, and the frame's constructor, destructor and SetParent keep the list
// and the child's parent in step.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/VFrame.h"

class VView : public VFrame {
public:
    // A frame without bounds (the parent's size) unless bounds are given,
    // with an empty child list.
    explicit VView(VView* parent, const VShape* bounds = nullptr);
    // Deletes the remaining children, first to last.
    ~VView() override;

    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    // Its own origin, then every child's in list order.
    void UpdateWindowOrigin(bool parentIsScroller) override;
    bool IsView() const override;
    // Closes and deletes each child (first first), then closes itself.
    void Close() override;
    void ActivateTree(bool active) override;
    // Its content, then each shown child at its position, back to front.
    void Draw(VPainter& painter) override;
    void SuspendTree(bool suspend) override;
    bool DispatchClick(VClic& click) override;
    bool DispatchWheel(VClic& click) override;
    VFrame* FindFrameAt(const VPoint& point) override;
    VFrame* FindDropTargetAt(VDragDropDragger* drag, const VPoint& point) override;
    VFrame* FindFocusableAt(const VPoint& point, bool focusableOnly) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    // The frame's copy, then a clone of each child of a source view.
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    void SetHidden(bool hidden) override;
    void SetEnabled(bool enabled) override;

    // Appends the frame (nothing when it is in the list already).
    virtual void AddChild(VFrame* child);
    // Takes the frame out of the list without deleting it.
    virtual void RemoveChild(VFrame* child);

    // Subtracts from the region (window coordinates) every shown child that
    // comes after the given one, stopping once the region is empty.
    void ExcludeChildrenAbove(const VFrame& child, VRegion& region) const;
    int32_t CountChildren() const { return fChildren.GetCount(); }
    // 1-based; null outside 1 to the count.
    VFrame* ChildAt(int32_t index) const { return fChildren.GetAt(index); }
    // 1-based; 0 when the frame is not a child.
    int32_t IndexOfChild(const VFrame* child) const;

    // --- commands, each found by number with FindCommand; a missing
    // command is left alone and answers a neutral value ---
    void SetCommandLongValue(int32_t number, int32_t value, int16_t notify);
    // 0 when missing.
    int32_t GetCommandLong(int32_t number);
    void SetCommandText(int32_t number, const VString& text, int16_t notify);
    // The text is cleared first.
    void GetCommandText(int32_t number, VString& out);
    // Only when the state differs.
    void SetCommandEnabled(int32_t number, bool enabled, int16_t notify);
    // False when missing.
    bool IsCommandEnabled(int32_t number);
    void SetCommandName(int32_t number, const VString& name);
    // The text is cleared when the command is missing.
    void GetCommandName(int32_t number, VString& out);
    // The command's own name string, or null.
    const VString* GetCommandNameString(int32_t number);

private:
    VChainListOf<VFrame*> fChildren;
};
