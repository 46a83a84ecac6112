// The framework's help-tip object: whether a tip is showing and its text.
// The window layer draws the tip window; until then the object keeps the
// state only. None is showing after construction. One exists from the
// framework start-up to its shutdown (gTip).
#pragma once

#include "framework/core/VObject.h"

class VString;
class VText;

class VTip : public VObject {
public:
    VTip();
    ~VTip() override;

    VTip(const VTip&) = delete;
    VTip& operator=(const VTip&) = delete;

    bool IsShowing() const { return fShowing; }
    void Show(const VString& text);
    // Nothing when no tip is showing.
    void Hide();
    // The text of the tip showing, empty when none.
    const VString& GetText() const;

private:
    VText* fText = nullptr;
    bool fShowing = false;
};

extern VTip* gTip;
