// Walks the frames of a view depth first, in pre-order: a child, then (when
// recursive and the child is a view with children) the child's own frames,
// then the next child; backwards in the exact reverse order. Frames that
// Accept refuses are skipped in the direction of travel (their children are
// still visited). The iterator reads the view's list as it stands at each
// step; changing the tree while iterating gives no guarantee of order.
#pragma once

#include "framework/core/VObject.h"

#include <memory>

class VFrame;
class VView;

class VFrameIterator : public VObject {
public:
    VFrameIterator(VView* view, bool recursive);
    ~VFrameIterator() override;

    VFrameIterator(const VFrameIterator&) = delete;
    VFrameIterator& operator=(const VFrameIterator&) = delete;

    // Whether a frame is returned; true for every frame here.
    virtual bool Accept(VFrame* frame);

    // Each answers the frame reached, null past either end.
    VFrame* First();
    VFrame* Last();
    VFrame* Next();
    VFrame* Previous();
    // The frame stood on (starting with First when not begun).
    VFrame* Current();
    // Back before the first frame.
    void Reset();

private:
    VFrame* Step(bool forward);
    VFrame* ChildAtPosition() const;
    bool Descends(VFrame* frame) const;
    VFrameIterator* OpenSub(VFrame* frame);

    VView* fView;
    bool fRecursive;
    bool fStarted = false;
    // 0 before the first child, count + 1 after the last.
    int32_t fPosition = 0;
    // Open while the walk is inside the child at fPosition.
    std::unique_ptr<VFrameIterator> fSub;
};
