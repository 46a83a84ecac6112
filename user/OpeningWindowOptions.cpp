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

void ShowWindowsAskedAtOpening()
{
    const ShellOptions& options = CurrentShellOptions();
    for (const std::string& dialog : options.showDialogs)
        // The dialog says what was chosen as it ends.
        if (!ShowBackupDialogFromOption(dialog) && !ShowUserEnvironmentDialogFromOption(dialog)
            && !ShowImportExportDialogFromOption(dialog))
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
