// The frame iterator. The walk stands on the child at fPosition; while it
// is inside that child's own frames, fSub walks them (itself stepping the
// same way, unfiltered: the outermost iterator applies Accept to whatever
// is reached). Forward, a child comes before its frames; backward, after.
#include "framework/ui/VFrameIterator.h"

#include "framework/ui/VView.h"

#include <memory>

VFrameIterator::VFrameIterator(VView* view, bool recursive)
    : fView(view)
    , fRecursive(recursive)
{
}

VFrameIterator::~VFrameIterator() = default;

bool VFrameIterator::Accept(VFrame*)
{
    return true;
}

void VFrameIterator::Reset()
{
    fSub.reset();
    fStarted = false;
    fPosition = 0;
}

VFrame* VFrameIterator::First()
{
    Reset();
    return Next();
}

VFrame* VFrameIterator::Last()
{
    Reset();
    return Previous();
}

VFrame* VFrameIterator::Next()
{
    // Step moves the walk even when it lands on a frame that Accept refuses, so the loop goes on
    // from there, and a refused view's children still get their turn.
    VFrame* frame = Step(true);
    while (frame != nullptr && !Accept(frame))
        frame = Step(true);
    return frame;
}

VFrame* VFrameIterator::Previous()
{
    VFrame* frame = Step(false);
    while (frame != nullptr && !Accept(frame))
        frame = Step(false);
    return frame;
}

VFrame* VFrameIterator::Current()
{
    // Starting through First applies Accept, so this may move the walk. Otherwise the innermost
    // open iterator answers for the frame stood on.
    if (!fStarted)
        return First();
    return fSub != nullptr ? fSub->Current() : ChildAtPosition();
}

VFrame* VFrameIterator::ChildAtPosition() const
{
    return fView != nullptr ? fView->ChildAt(fPosition) : nullptr;
}

bool VFrameIterator::Descends(VFrame* frame) const
{
    if (!fRecursive || frame == nullptr || !frame->IsView())
        return false;
    return static_cast<VView*>(frame)->CountChildren() > 0;
}

VFrameIterator* VFrameIterator::OpenSub(VFrame* frame)
{
    fSub.reset();
    // The sub-iterator is a plain VFrameIterator, so an overridden Accept is not consulted inside
    // it. fSub keeps ownership; the returned pointer lasts until the next reset.
    fSub = std::make_unique<VFrameIterator>(static_cast<VView*>(frame), fRecursive);
    return fSub.get();
}

VFrame* VFrameIterator::Step(bool forward)
{
    const int32_t count = fView != nullptr ? fView->CountChildren() : 0;
    // Remembered before the flag is set, because a fresh backward walk must start at the last
    // child, although fPosition is 0.
    const bool begun = fStarted;
    fStarted = true;
    if (forward) {
        if (fSub != nullptr) {
            if (VFrame* frame = fSub->Step(true))
                return frame;
        } else if (begun && fPosition >= 1 && fPosition <= count) {
            VFrame* child = ChildAtPosition();
            if (Descends(child)) {
                if (VFrame* frame = OpenSub(child)->Step(true))
                    return frame;
            }
        }
        fSub.reset();
        // Stops at count + 1, so further forward steps stay past the end and a backward step
        // returns to the last child.
        if (fPosition <= count)
            ++fPosition;
        return ChildAtPosition();
    }
    if (fSub != nullptr) {
        if (VFrame* frame = fSub->Step(false))
            return frame;
        // The child itself comes before its own frames.
        fSub.reset();
        return ChildAtPosition();
    }
    if (!begun || fPosition > count)
        fPosition = count;
    else if (fPosition > 0)
        --fPosition;
    VFrame* child = ChildAtPosition();
    if (child == nullptr)
        return nullptr;
    // Backward, the child's last frame is reached first. With children A (holding a1) and B, the
    // order is B, a1, A.
    if (Descends(child)) {
        if (VFrame* frame = OpenSub(child)->Step(false))
            return frame;
        fSub.reset();
    }
    return child;
}
