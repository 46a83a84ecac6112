// The base of the application's own dialog classes.
#include "app/dialogs/ADialKQ.h"

#include "app/dialogs/DialogLayer.h"

#include "process/ShellSession.h"

#include <utility>

ADialKQ::ADialKQ(std::string formName) : fFormName(std::move(formName)), fRecord(NewDialogVariables(true))
{
}

ADialKQ::~ADialKQ()
{
    CloseDialog(fRecord);
}

bool ADialKQ::Open(int16_t mode)
{
    if (fRecord == nullptr)
        return false;
    if (!fRecord->variablesOnly)
        return true;   // open already
    BeforeOpen();
    // A modeless dialog's window has a close box; a modal one is closed by
    // its buttons.
    DialogOpening opening;
    GetWindowRect(&opening.position);
    opening.procId = fProcId;
    opening.closeBox = mode != kDialogModal;
    DialogRecord* opened = OpenDialog(fFormName, mode, fRecord, opening);
    if (opened == nullptr) {
        CloseDialog(fRecord);
        fRecord = nullptr;
        return false;
    }
    fRecord = opened;
    // The set-up changes objects one by one: the dialog draws once, after.
    const DialogRedrawHold hold(fRecord);
    AfterOpen();
    RedrawDialog(fRecord);
    return true;
}

bool ADialKQ::OpenModal()
{
    return Open(kDialogModal);
}

bool ADialKQ::OpenModeless()
{
    if (!Open(kDialogModeless))
        return false;
    fRecord->modelessOwner = this;
    return true;
}

void ADialKQ::ModelessPassEnded(DialogRecord* record)
{
    unsigned char name[32] = {};
    bool finished = false;
    bool cancelled = false;
    if (!TakeModelessPass(record, name, &finished, &cancelled))
        return;
    (void)OnItemHitOnPage(GetDialogPage(record), name, cancelled, &finished);   // a modeless run has no result
    RedrawDialog(record);
    if (finished) {
        OnEnd(cancelled);
        delete this;
    }
}

namespace {

// How often a dialog that ends with the session looks whether it ends.
constexpr int32_t kSessionCheckTicks = 30;

} // namespace

int32_t ADialKQ::RunModal()
{
    if (fRecord == nullptr || fRecord->variablesOnly)
        return 0;
    int32_t result = 0;
    bool cancelled = true;
    bool finished = false;
    while (!finished) {
        if (DialogProcessStopping() || (fEndsWithSession && (QuitRequested || EndMainProcessRequested))) {
            // A process that is ending leaves its dialog at once.
            return 0;
        }
        unsigned char name[32] = {};
        cancelled = false;
        // A dialog that ends with the session looks again at each tick's end.
        finished = fEndsWithSession ? RunDialogFor(fRecord, kSessionCheckTicks, name, &cancelled)
                                    : RunDialog(fRecord, name, &cancelled);
        if (finished) {
            result = OnItemHitOnPage(GetDialogPage(fRecord), name, cancelled, &finished);
            if (finished)
                OnEnd(cancelled);
        } else if (name[0] != 0) {
            result = OnItemHitOnPage(GetDialogPage(fRecord), name, cancelled, &finished);
            RedrawDialog(fRecord);
            if (finished)
                OnEnd(cancelled);
        }
    }
    return cancelled ? 0 : result;
}

int32_t ADialKQ::Run()
{
    return OpenModal() ? RunModal() : 0;
}

void ADialKQ::ModelessDialogGone()
{
    fRecord = nullptr;
    delete this;
}
