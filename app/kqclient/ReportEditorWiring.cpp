#include "app/kqclient/ReportEditorWiring.h"

#include "report/editor/QuickReportCommand.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/editor/ReportEditorWindow.h"

#include "framework/core/VSystem.h"
#include "language/commands/CommandHandlers.h"

namespace {

// Report documents are ".kqr" files.
constexpr uint32_t kReportExtension = uint32_t('k') << 24 | uint32_t('q') << 16 | uint32_t('r') << 8;
bool sTypeAdded = false;

} // namespace

void RegisterReportEditorWiring()
{
    (void)RegisterCommandHandler(kCommandQuickReport, &CmdQuickReport);   // a number in range
    if (gSystem != nullptr && !gSystem->HasFileType(kReportFileType)) {
        gSystem->AddFileType(kReportFileType, kReportExtension, kReportFileType);
        sTypeAdded = true;
    }
}

void UnregisterReportEditorWiring()
{
    (void)RegisterCommandHandler(kCommandQuickReport, nullptr);   // a number in range
    ReleaseQuickReportSlots();
    if (sTypeAdded && gSystem != nullptr)
        gSystem->RemoveFileType(kReportFileType);
    sTypeAdded = false;
}
