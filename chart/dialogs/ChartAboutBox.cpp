#include "chart/dialogs/ChartAboutBox.h"

#include "chart/dialogs/ChartDialogCalls.h"

#include "platform/toolbox/TbPort.h"

namespace plotwell {

void RunAboutBox(ChartArea&)
{
    const GrafPtr saved = TbGetPort();
    {
        ChartDialog dialog;
        if (dialog.DlgOpen("ct_About", ""))
            (void)RunUntilDone(dialog, {}, {}, [](const std::string&) {});   // OK and a cancel both just close it
    }
    TbSetPort(saved);
}

} // namespace plotwell
