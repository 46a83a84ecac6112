#include "app/shell/AskedActions.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ShellProgram.h"

namespace {

// The last line of an action the command line asked for: when the action
// fails, it is the failure's sentence.
std::string sLastAskedLine;

} // namespace

void ReportAskedLine(const std::string& text)
{
    sLastAskedLine = text;
    ReportLine(text);
}

void FailAskedAction()
{
    NoteSessionFailure(sLastAskedLine.empty() ? std::string("the action asked for failed") : sLastAskedLine,
        kExitActionFailed);
}
