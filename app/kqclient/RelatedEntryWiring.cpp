/*
 * Installs the dialogs' related-entry hooks; unregistering sets empty hooks, then drops the texts.
 */
#include "app/kqclient/RelatedEntryWiring.h"

#include "app/dialogs/RelatedEntryDialogs.h"
#include "db/RelatedLookup.h"

void RegisterRelatedEntryWiring()
{
    SetRelatedEntryHooks(RelatedEntryDialogHooks());
}

void UnregisterRelatedEntryWiring()
{
    SetRelatedEntryHooks({});
    ForgetRelatedEntryTexts();
}
