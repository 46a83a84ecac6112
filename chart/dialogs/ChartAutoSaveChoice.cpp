/*
 * Shows three choices as one radio group, driven by one table that ties each button to its flag
 * bit. The table's order decides which enabled choice starts on and which one is looked at first
 * after OK.
 */
#include "chart/dialogs/ChartAutoSaveChoice.h"

#include "chart/dialogs/ChartDialogCalls.h"

#include "platform/toolbox/TbPort.h"

#include <string>

namespace plotwell {

namespace {

struct Choice {
    const char* name;
    int16_t bit;
};
constexpr Choice kChoices[] = { { "vPict", kAutoSavePicture }, { "vData", kAutoSaveData }, { "vFile", kAutoSaveFile } };

} // namespace

int16_t RunAutoSaveChoice(int16_t flags)
{
    const GrafPtr saved = TbGetPort();
    int16_t result = 0;
    {
        ChartDialog dialog;
        if (dialog.DlgOpen("ct_AutoSaveError", "")) {
            const char* chosen = nullptr;
            for (const Choice& c : kChoices) {
                const bool enabled = (flags & c.bit) != 0;
                dialog.DlgEnable(c.name, enabled);
                // With flags 6, vPict is disabled, vData starts on and vFile stays off.
                if (enabled && chosen == nullptr)
                    chosen = c.name;
                dialog.DlgSetNumber(c.name, chosen == c.name ? 1 : 0);
            }
            std::vector<std::string> radios;
            for (const Choice& c : kChoices)
                radios.emplace_back(c.name);
            // The names are passed as areas, which RunUntilDone forwards without looking at their
            // enabled state, so the reaction has to check it itself.
            const bool accepted = RunUntilDone(dialog, {}, {}, [&](const std::string& hit) {
                for (const Choice& c : kChoices)
                    if (hit == c.name && dialog.IsEnabled(c.name)) {
                        for (const Choice& other : kChoices) {
                            // The addresses of the table rows are compared, so exactly one button
                            // is set to 1.
                            dialog.DlgSetNumber(other.name, &other == &c ? 1 : 0);
                            dialog.DlgRedrawObject(other.name);
                        }
                    }
            }, radios);
            if (accepted) {
                for (const Choice& c : kChoices)
                    if (dialog.DlgGetNumber(c.name) != 0) {
                        result = c.bit;
                        break;
                    }
            }
        }
    }
    TbSetPort(saved);
    return result;
}

} // namespace plotwell
