/*
 * Installs three separate delegates for list boxes: the commands' operations, the grids' row
 * arrays and the choice list chooser. Shut-down resets them in the same order.
 */
#include "app/kqclient/ListBoxWiring.h"

#include "app/dialogs/ListBoxCommandAnswers.h"
#include "forms/runtime/ChoiceListEntry.h"
#include "forms/runtime/VFormGrid.h"
#include "language/commands/ListBoxCommands.h"

void RegisterListBoxWiring()
{
    SetListBoxDelegate(FormListBoxes());
    SetGridRowArrayDelegate(FormGridRowArrays());
    SetChoiceListChooserDelegate(ChoiceListChooserDialog());
}

void UnregisterListBoxWiring()
{
    ResetListBoxDelegate();
    ResetGridRowArrayDelegate();
    ResetChoiceListChooserDelegate();
}
