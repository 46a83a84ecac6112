#include "app/kqclient/EntryChecksWiring.h"

#include "app/dialogs/EntryCheckAnswers.h"
#include "db/EntryFilters.h"
#include "db/EntryValidation.h"
#include "db/FormObjectServices.h"
#include "forms/runtime/EntryChecks.h"

void RegisterEntryChecksWiring()
{
    SetEntryValidationHooks(FormEntryValidationHooks());
    SetFormObjectHooks(EntryFormObjectHooks());
    SetNamedFormatHooks(EntryNamedFormatHooks());
}

void UnregisterEntryChecksWiring()
{
    SetEntryValidationHooks({});
    SetFormObjectHooks({});
    SetNamedFormatHooks({});
}
