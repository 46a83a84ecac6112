#include "user/OpeningWindowOptions.h"

#include "app/shell/AskedActions.h"
#include "app/shell/DatabaseBackup.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/StructureBrowser.h"
#include "process/ShellSession.h"
#include "user/ImportExportReach.h"
#include "user/PrintFormOption.h"
#include "user/UserEnvironmentReach.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullOpeningDialogsDelegate sNullDelegate;
OpeningDialogsDelegate* sDelegate = &sNullDelegate;

constexpr OpeningDialogsDelegate::Slot kSlots[] = {OpeningDialogsDelegate::Slot::kShowDialog};
constexpr const char* kSlotNames[] = {"OpeningDialogsDelegate.showDialogFromOption"};
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const OpeningDialogsDelegate::Slot*>(slot)); });

} // namespace

void SetOpeningDialogsDelegate(OpeningDialogsDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetOpeningDialogsDelegate()
{
    sDelegate = &sNullDelegate;
}

void ShowWindowsAskedAtOpening()
{
    const ShellOptions& options = CurrentShellOptions();
    for (const std::string& dialog : options.showDialogs)
        // The dialog says what was chosen as it ends.
        if (!ShowBackupDialogFromOption(dialog) && !ShowUserEnvironmentDialogFromOption(dialog)
            && !ShowImportExportDialogFromOption(dialog) && !sDelegate->ShowDialogFromOption(dialog))
            (void)ShowDialogFromOption(dialog);   // the dialog says what was chosen as it ends
    // The window says how it ended as it closes.
    for (const int16_t id : options.showToolWindows)
        (void)ShowToolWindowFromOption(id);
    if ((!options.showDialogs.empty() || !options.showToolWindows.empty()) && options.headless)
        QuitRequested = true;   // headless, the drawing was the point
}

void PrintFormAskedAtOpening()
{
    const ShellOptions& options = CurrentShellOptions();
    if (!options.printForm.empty()) {
        if (!PrintFormFromOption(options.printForm, options.pdfPath))
            FailAskedAction();
        // Printing is the session's work: it ends once the file is written.
        QuitRequested = true;
    }
}
