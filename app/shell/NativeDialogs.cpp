/*
 * Passes the preview choice and the next file type between callers and dialogs through plain
 * globals, so calls must pair up in order.
 */
#include "app/shell/NativeDialogs.h"

#include "language/commands/PrintCommands.h"

bool PrintHookEnabled = false;
bool PrintOptionState = false;

namespace {

uint32_t sNextFileDialogType = 0;

} // namespace

void ConfigurePrintDialogHook(bool installing, PrintDialogSettings* record)
{
    if (!PrintHookEnabled || record == nullptr)
        return;
    if (installing) {
        record->previewBox = true;
        record->preview = PrintOptionState;
        return;
    }
    // The dialog left the box as the user set it.
    if (record->previewBox)
        PrintOptionState = record->preview;
    // A second closing call on this record then leaves PrintOptionState alone.
    record->previewBox = false;
}

void SetNextFileDialogType(uint32_t type)
{
    // Replaces a type not yet taken.
    sNextFileDialogType = type;
}

uint32_t TakeNextFileDialogType()
{
    const uint32_t type = sNextFileDialogType;
    sNextFileDialogType = 0;
    return type;
}
