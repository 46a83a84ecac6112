// VKeyListener: an indicator of the Caps Lock (kind -900) or Num Lock
// (-899) state, a group frame with its title drawn normal while the lock
// is on and disabled while it is off. The window's periodic call redraws
// it when the lock changed since it was last drawn.
#pragma once

#include "framework/controls/VControl.h"

constexpr int32_t kKeyListenerCapsLock = -900;
constexpr int32_t kKeyListenerNumLock = -899;

class VKeyListener : public VControl {
public:
    // From an 'XKLI' description (its first number is the key kind, and
    // the command number when none is given); a missing one gives (0, 0)
    // and 60 x 20. The resource id becomes the frame's tag.
    VKeyListener(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    void DrawContent(VPainter& painter) override;
    void SuspendTree(bool suspend) override;

    void SetKeyKind(int32_t kind) { fKeyKind = kind; }
    int32_t GetKeyKind() const { return fKeyKind; }
    bool GetShownState() const { return fShown; }

private:
    bool LockState() const;

    int32_t fKeyKind = 0;
    bool fShown = false;
};
