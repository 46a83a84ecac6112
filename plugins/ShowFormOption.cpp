#include "plugins/ShowFormOption.h"

#include "app/shell/AskedActions.h"
#include "app/shell/ProcessVariablesReport.h"
#include "app/shell/ShellProgram.h"
#include "plugins/ProgramForms.h"
#include "process/ShellSession.h"

void ShowFormAskedAtOpening()
{
    const ShellOptions& options = CurrentShellOptions();
    if (!options.showForm.empty()) {
        // The form's methods ran on its load event: the variables they left.
        if (ShowFormFromOption(options.showForm, &ReportAskedLine))
            ReportProcessVariables();
        else
            FailAskedAction();
        // Without a screen nobody sees the window: the drawing was the point.
        if (options.headless)
            QuitRequested = true;
    }
}
