// What the scheduler asks of the window layer above it (the window kinds of
// the program's dialogs and tool windows): the front-window bookkeeping
// after each event poll, which shows and hides floating windows with the
// kind of the front main window, and the direct activation of a window of
// the running process, handed to its kind at once instead of queued. The
// composition root hands the layer's own; the null one below does no
// bookkeeping and takes no activation (it is then queued). One thread.
#pragma once

#include "process/WindowTable.h"

struct TbEventRecord;

class WindowLayerDelegate {
public:
    virtual ~WindowLayerDelegate() = default;
    // After a poll: wasActivate after an activate event, false when no
    // event was pending.
    virtual void NoteFrontWindowEvent(bool wasActivate) = 0;
    // The activation-change event of a window of the current process;
    // true when the window's kind took it.
    virtual bool ActivateWindowLayer(ShellWindow window, const TbEventRecord& event) = 0;
};

class NullWindowLayerDelegate final : public WindowLayerDelegate {
public:
    void NoteFrontWindowEvent(bool) override {}
    bool ActivateWindowLayer(ShellWindow, const TbEventRecord&) override { return false; }
};

// The delegate must outlive the scheduler's use of it; the reset returns
// to the null one.
void SetWindowLayerDelegate(WindowLayerDelegate& delegate);
void ResetWindowLayerDelegate();
WindowLayerDelegate& CurrentWindowLayerDelegate();
