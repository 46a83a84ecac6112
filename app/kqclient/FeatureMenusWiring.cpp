/*
 * Routes the shell's file transfer and web server menu items to the import/export and web wiring
 * through one handler object, installed and reset here.
 */
#include "app/kqclient/FeatureMenusWiring.h"

#include "app/kqclient/ImportExportWiring.h"
#include "app/kqclient/WebWiring.h"
#include "app/shell/StandardMenuBars.h"

namespace {

class ProgramFeatureMenus final : public FeatureMenuHandler {
public:
    bool AnswersFileTransferMenus() const override { return true; }
    void FileTransferMenuItem(int16_t menu, int16_t item) override
    {
        importexportwiring::FileTransferMenu(menu, item);
    }
    bool AnswersWebServerMenus() const override { return true; }
    // The :: calls the free function of the same name; without it the method would recurse.
    void WebServerMenuItem(int16_t item) override { ::WebServerMenuItem(item); }
};

ProgramFeatureMenus sFeatureMenus;

} // namespace

void RegisterFeatureMenusWiring()
{
    SetFeatureMenuHandler(sFeatureMenus);
}

void UnregisterFeatureMenusWiring()
{
    ResetFeatureMenuHandler();
}
