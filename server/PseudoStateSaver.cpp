// Saves and restores the client's view of the pseudo resource layer.
#include "server/PseudoStateSaver.h"

#include "framework/files/PseudoResManager.h"

PseudoStateSaver::PseudoStateSaver()
    : fCurrent(gPseudoResManager != nullptr ? gPseudoResManager->CurrentFile() : nullptr),
      fError(PseudoResError), fMirror(PseudoResErrorMirror)
{
}

PseudoStateSaver::~PseudoStateSaver()
{
    // A current file that left the chain meanwhile is not made current again.
    if (gPseudoResManager != nullptr
        && (fCurrent == nullptr || gPseudoResManager->IsInChain(fCurrent)))
        gPseudoResManager->SetCurrentFile(fCurrent);
    PseudoResError = fError;
    PseudoResErrorMirror = fMirror;
}
