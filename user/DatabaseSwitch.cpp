// The switch to another database.
#include "user/DatabaseSwitch.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/DialogAlerts.h"

#include "net/ConnectionSequence.h"

#include "process/ShellSession.h"

namespace {

// The refusal's text.
constexpr int16_t kSwitchTexts = 1083;
constexpr int16_t kSwitchRefusedItem = 41;

} // namespace

bool SwitchDatabase(int16_t mode)
{
    // The server is the database here: a new one and another one are both
    // chosen among the servers, on the dialog's TCP/IP page (the program's
    // only network component).
    (void)mode;
    if (DatabaseOpen == 0 || QuitInProgress) {
        ShowAttentionAlert(StringListText(kSwitchTexts, kSwitchRefusedItem,
            "Another database cannot be opened now: no database is open."));
        return false;
    }
    return OpenAnotherDatabase(/*showTcpFirst=*/true);
}
