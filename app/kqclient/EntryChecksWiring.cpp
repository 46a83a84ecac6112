/*
 * Installs the form-side entry validation and form object services as the database layer's
 * delegates, and resets both when the wiring is withdrawn.
 */
#include "app/kqclient/EntryChecksWiring.h"

#include "app/dialogs/EntryCheckAnswers.h"
#include "db/EntryValidation.h"
#include "db/FormObjectServices.h"
#include "forms/runtime/EntryChecks.h"

void RegisterEntryChecksWiring()
{
    SetEntryValidationDelegate(FormEntryValidation());
    SetFormObjectServicesDelegate(EntryFormObjects());
}

void UnregisterEntryChecksWiring()
{
    ResetEntryValidationDelegate();
    ResetFormObjectServicesDelegate();
}
