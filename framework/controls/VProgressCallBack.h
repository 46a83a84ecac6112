// VProgressCallBack: how a long operation reports the work it has done and
// learns whether to stop. VStatusBarProgressIndicator reports on a status
// bar, and only once the operation has lasted longer than a delay, so that
// short operations show nothing: the first position shown counts every
// amount reported before. It never asks to stop; built on a status bar that
// is not shown, it ignores all progress. The program's long operations show
// the process's progress dial instead: nothing creates an indicator yet.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

class VResourceFile;
class VStatusBar;

class VProgressCallBack : public VObject {
public:
    // An amount of work done; true asks the operation to stop.
    virtual bool Progress(int32_t amount) = 0;
};

class VStatusBarProgressIndicator : public VProgressCallBack {
public:
    // The bar's progress display starts with the label (string list and
    // item of the file) and the maximum once delayTicks have passed.
    VStatusBarProgressIndicator(VStatusBar* bar, VResourceFile* file, int16_t stringListId, int16_t item,
        int32_t maximum, uint32_t delayTicks);
    // Ends the progress display when it was shown.
    ~VStatusBarProgressIndicator() override;

    VStatusBarProgressIndicator(const VStatusBarProgressIndicator&) = delete;   // one display each
    VStatusBarProgressIndicator& operator=(const VStatusBarProgressIndicator&) = delete;

    bool Progress(int32_t amount) override;
    bool IsShown() const { return fShown; }

private:
    VStatusBar* fBar = nullptr;
    VResourceFile* fFile = nullptr;
    int16_t fStringListId = 0;
    int16_t fItem = 0;
    int32_t fMaximum = 0;
    uint32_t fDeadline = 0;
    int32_t fAccumulated = 0;
    bool fShown = false;
};
