// The related-record checks of data entry through the program's dialogs: the
// form runtime's hooks with the "Select Record" and "CreateLinkedRecord"
// dialogs, their rows' drawing and the alerts filled in.
#pragma once

#include "forms/runtime/EntryChecks.h"

RelatedEntryHooks RelatedEntryDialogHooks();
// Drops the texts preset for the next dialog.
void ForgetRelatedEntryTexts();
