#include "user/PrintProgress.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"
#include "app/shell/PreferencePages.h"

#include "process/ProcessEvents.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

const char* const kPrintProgressFormName = "Print_Progress";

namespace {

// The dialog's size (its form) and where its window's top lies.
constexpr int16_t kProgressWidth = 240;
constexpr int16_t kProgressHeight = 110;
constexpr int16_t kProgressTop = 45;
constexpr int32_t kScale = 1000;
// At most this many waiting events are handed to the window per poll.
constexpr int32_t kEventsPerPoll = 8;

class AProgressDialog final : public ADialKQ {
public:
    AProgressDialog() : ADialKQ(kPrintProgressFormName) {}

protected:
    // At the screen's right, below the menu bar, beside the windows the
    // printing draws its areas in.
    void GetWindowRect(Rect* out) override
    {
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        const int16_t left = int16_t(std::max(5, width - kProgressWidth - 10));
        *out = Rect{kProgressTop, left, int16_t(kProgressTop + kProgressHeight), int16_t(left + kProgressWidth)};
    }
};

struct ProgressState {
    std::unique_ptr<AProgressDialog> dialog;
    int32_t pageHeight = 0;
    int32_t shown = -1;     // the thermometer's value shown
    int16_t page = -1;      // the page number shown
};
ProgressState sProgress;

bool StopAsked(const DialogRecord* record)
{
    if (record->cancelled)
        return true;
    constexpr char kStop[] = "b2";
    return record->objectName[0] == sizeof kStop - 1 && std::memcmp(record->objectName + 1, kStop, sizeof kStop - 1) == 0;
}

} // namespace

void OpenProgressWindow(int32_t pageHeight)
{
    CloseProgressWindow();
    if (!DialogUserCanAnswer() || !ReadPrintProgressShown())
        return;
    sProgress.pageHeight = std::max<int32_t>(1, pageHeight);
    sProgress.dialog = std::make_unique<AProgressDialog>();
    if (!sProgress.dialog->OpenModal()) {
        sProgress.dialog.reset();
        return;
    }
    (void)PollProgressWindow(0, 1);   // nothing can have been asked yet
}

void CloseProgressWindow()
{
    sProgress = ProgressState();
}

bool ProgressWindowOpen()
{
    return sProgress.dialog != nullptr;
}

namespace {

// The bar down to the position drawn (and the page's number), only when
// either changed since the last drawing.
void DrawPrintProgressBar(DialogRecord* record, int16_t position, int16_t pageNumber)
{
    const int32_t value = position < 0 ? 0 : std::min<int32_t>(kScale, int32_t(position) * kScale / sProgress.pageHeight);
    if (value == sProgress.shown && pageNumber == sProgress.page)
        return;
    sProgress.shown = value;
    sProgress.page = pageNumber;
    SetDialogNumber(record, "variable1", value);
    SetDialogText(record, "vPage", std::to_string(std::max<int16_t>(1, pageNumber)));
    RedrawDialog(record);
}

} // namespace

bool PollProgressWindow(int16_t position, int16_t pageNumber)
{
    DialogRecord* record = sProgress.dialog != nullptr ? sProgress.dialog->Record() : nullptr;
    if (record == nullptr || record->variablesOnly)
        return false;
    DrawPrintProgressBar(record, position, pageNumber);
    record->finished = false;
    record->cancelled = false;
    record->objectName[0] = 0;
    for (int32_t i = 0; i < kEventsPerPoll; ++i) {
        TbEventRecord event{};
        if (!ProcessGetNextEvent(kEveryProcessEventMask, &event))
            break;
        (void)DispatchDialogEvent(record, event);   // the events of other windows wait for the job's end
        if (StopAsked(record))
            return true;
    }
    return false;
}
