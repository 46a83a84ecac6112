#include "app/kqclient/ReportEditorWiring.h"

#include "report/editor/QuickReportCommand.h"
#include "report/editor/QuickReportPackage.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/editor/ReportEditorWindow.h"

#include "forms/runtime/FormPluginArea.h"
#include "framework/core/VSystem.h"
#include "language/commands/CommandHandlers.h"
#include "plugins/PluginEntry.h"
#include "plugins/Plugins.h"

#include <optional>

namespace {

// Report documents are ".kqr" files.
constexpr uint32_t kReportExtension = uint32_t('k') << 24 | uint32_t('q') << 16 | uint32_t('r') << 8;
bool sTypeAdded = false;

// The package's data, kept by the plug-in table's record.
void* sQuickReportData = nullptr;

// The plug-in table's call of the package: an area routine's call (item 1
// of its list) carries the event record, the area's rectangle, its name
// and its private data; a redraw the area asks for draws the form again.
void QuickReportPackageCall(int32_t selector, void* parameters, void** data)
{
    if (selector != kPackageSelectorArea) {
        QuickReportPackageEntry(selector, parameters, data);
        return;
    }
    auto* command = static_cast<PluginCommandParameters*>(parameters);
    if (command == nullptr || command->count < 4 || command->arguments == nullptr)
        return;
    QuickReportAreaCall call;
    call.event = static_cast<AreaEventRecord*>(command->arguments[0]);
    call.rect = *static_cast<const Rect*>(command->arguments[1]);
    call.name = static_cast<const unsigned char*>(command->arguments[2]);
    call.privateData = static_cast<int32_t*>(command->arguments[3]);
    QuickReportPackageEntry(selector, &call, data);
    if (call.redraw)
        RequestAreaContextRedraw();
}

// The program's packages with the quick report's among them: the package
// is made the first time the plug-in table asks for it.
class PackagesWithQuickReport final : public PluginInterfaceDelegate {
public:
    explicit PackagesWithQuickReport(PluginInterfaceDelegate& others) : fOthers(others) {}
    PluginEntryProc PackageEntry(int16_t packageId, void** globals) override
    {
        if (packageId != kQuickReportPackageId)
            return fOthers.PackageEntry(packageId, globals);
        if (sQuickReportData == nullptr)
            QuickReportPackageEntry(kPackageSelectorInit, nullptr, &sQuickReportData);
        *globals = sQuickReportData;
        return &QuickReportPackageCall;
    }
    void RegisterExternalWindow(uint32_t key, uint32_t value, const unsigned char* name) override
    {
        fOthers.RegisterExternalWindow(key, value, name);
    }

private:
    PluginInterfaceDelegate& fOthers;
};

PackagesWithQuickReport* sPackages = nullptr;
PluginInterfaceDelegate* sOtherPackages = nullptr;

} // namespace

void RegisterReportEditorWiring()
{
    // In front of the packages already in place (the chart module's).
    static std::optional<PackagesWithQuickReport> packages;
    if (sPackages == nullptr) {
        sOtherPackages = &CurrentPluginInterfaceDelegate();
        packages.emplace(*sOtherPackages);
        sPackages = &*packages;
        SetPluginInterfaceDelegate(*sPackages);
    }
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
    if (sQuickReportData != nullptr)
        QuickReportPackageEntry(kPackageSelectorDeinit, nullptr, &sQuickReportData);
    if (sPackages != nullptr && &CurrentPluginInterfaceDelegate() == sPackages)
        SetPluginInterfaceDelegate(*sOtherPackages);
    sPackages = nullptr;
    if (sTypeAdded && gSystem != nullptr)
        gSystem->RemoveFileType(kReportFileType);
    sTypeAdded = false;
}
