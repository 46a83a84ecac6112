// The status bar's progress indicator: silent until its delay has passed.
#include "framework/controls/VProgressCallBack.h"

#include "framework/controls/VStatusBar.h"

#include "framework/core/VSystem.h"

// Without a bar that is shown, fBar stays null. That makes Progress return at once and fShown stay
// false, so the destructor has no display to end. The bar pointer is not owned, and the bar has to
// outlive an indicator that has shown progress.
VStatusBarProgressIndicator::VStatusBarProgressIndicator(VStatusBar* bar, VResourceFile* file, int16_t stringListId,
    int16_t item, int32_t maximum, uint32_t delayTicks)
{
    if (bar == nullptr || !bar->IsShown())
        return;
    fBar = bar;
    fFile = file;
    fStringListId = stringListId;
    fItem = item;
    fMaximum = maximum;
    fDeadline = VSystem::GetTicks() + delayTicks;
}

VStatusBarProgressIndicator::~VStatusBarProgressIndicator()
{
    if (fShown)
        fBar->EndProgress();
}

bool VStatusBarProgressIndicator::Progress(int32_t amount)
{
    if (fBar == nullptr)
        return false;
    if (fShown) {
        // The signed difference keeps the order right when the tick count wraps past 32 bits. A
        // delay of 60 from tick 1000 first shows at 1061.
        fBar->StepProgress(amount);
    } else if (int32_t(VSystem::GetTicks() - fDeadline) > 0) {
        // The first position shown counts what came before it.
        fBar->BeginProgress(nullptr, fFile, fStringListId, fItem, fMaximum);
        fBar->StepProgress(fAccumulated + amount);
        fShown = true;
    } else {
        fAccumulated += amount;
    }
    return false;
}
