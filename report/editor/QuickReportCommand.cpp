// The language's quick report command: a stored report document named by
// its file runs (without its print dialog when "*" is given); otherwise (a name that does not load, or "*" for the
// name) the quick report editor opens on the table.
#include "report/editor/QuickReportCommand.h"

#include "report/CQR_Document.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/editor/ReportEditorWindow.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include <string>

void CmdQuickReport(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    std::string name;
    bool noDialog = false;
    if (next <= frame->argumentCount) {
        if (IsAsteriskArg(frame, next))
            noDialog = true;
        else if (!IsArgOmitted(frame, next))
            name = ArgPStringText(frame, next);
        ++next;
    }
    for (; next <= frame->argumentCount; ++next)
        if (IsAsteriskArg(frame, next))
            noDialog = true;
    if (!name.empty()) {
        CQR_Document document(nullptr, table);
        ReportDocumentFile file(&document);
        if (file.LoadFromFile(name) == 0) {
            document.SetTableNumber(table);
            // "*" runs it without the print dialog.
            if (noDialog)
                document.SetShowPrintDialog(false);
            SetOKStatus(document.CanRun() && document.Run() ? 1 : 0);
            return;
        }
    } else if (!noDialog) {
        return;   // nothing named and no editor asked for: OK stays 0
    }
    bool cancelled = true;
    (void)OpenQuickReportEditor(table, nullptr, &cancelled);   // the out flag says it
    SetOKStatus(cancelled ? 0 : 1);
}
