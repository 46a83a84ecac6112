// The form runtime's services that the drawing library uses, reached
// through the delegate the composition root hands in. The null one answers
// the documented default.
#pragma once

class FormRuntimeSystem {
public:
    virtual ~FormRuntimeSystem() = default;
    // Whether the system is of the Windows NT family as the form runtime
    // tells it.
    virtual bool IsWindowsNT() = 0;
};
// True for the operating-system codes 2, 4, 6 and 7 (NT 3, NT 4, 2000, XP)
// and false for every other code, 8 included.
class NullFormRuntimeSystem final : public FormRuntimeSystem {
public:
    bool IsWindowsNT() override;
};
// The delegate must outlive its use; Reset returns to the null one.
void SetFormRuntimeSystem(FormRuntimeSystem& system);
void ResetFormRuntimeSystem();

// Through the delegate.
bool IsWindowsNT();
