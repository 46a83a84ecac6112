#include "app/kqclient/PropertiesWiring.h"

#include "app/shell/DatabasePropertiesDialog.h"
#include "app/shell/Diagnostics.h"

#include "app/kqclient/LooksWiring.h"
#include "framework/ui/VWindow.h"
#include "platform/toolbox/TbWindows.h"

#include <string>

namespace {

void Report(const std::string& line)
{
    ReportLine(line);
}

class PropertiesDelegate final : public DatabasePropertiesDialog {
public:
    void ApplyLooks() override
    {
        const int16_t look = ReadStructureLooks();
        Report("forms draw in look " + std::to_string(look) + " (" + LookName(look) + ")");
        for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window))
            InvalidateWindowPort(window);
    }
};
PropertiesDelegate sPropertiesDelegate;

} // namespace

DatabasePropertiesDelegate& ProgramDatabaseProperties()
{
    return sPropertiesDelegate;
}
