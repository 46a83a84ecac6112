#include "plugins/ProcessDisposal.h"

#include "app/dialogs/DialogLayer.h"
#include "plugins/ExternalWindows.h"
#include "process/ProcessScheduler.h"

namespace {

// A process disposed of while its dialog waits: its records go with it,
// and so do the plug-in windows it opened.
class DialogProcessDisposal : public ProcessDisposalDelegate {
public:
    // How many closed is of no interest.
    void ProcessDisposing(int16_t n) override
    {
        (void)CloseDialogsOfProcess(n); // how many closed is of no interest
        // The plug-ins' windows it opened close with it.
        CloseProcessExternalWindows(n);
    }
};

DialogProcessDisposal sDisposal;

} // namespace

ProcessDisposalDelegate& DialogAndWindowDisposal()
{
    return sDisposal;
}
