/*
 * Connects the form runtime to the field layer, the language's commands, the database host and the
 * tip window by handing each its delegate, and takes them back at shut-down. The grid, area, list
 * box and entry parts have wiring functions of their own, which are called from here in both
 * directions. The program registers this after the database layers and unregisters it before them,
 * so forms still open at shut-down close while those layers are registered.
 */
#include "app/kqclient/FormsWiring.h"

#include "app/dialogs/SpellingDialog.h"
#include "app/kqclient/EntryChecksWiring.h"
#include "app/kqclient/FormAreasWiring.h"
#include "app/kqclient/FormContextWiring.h"
#include "app/kqclient/FormObjectsWiring.h"
#include "app/kqclient/GridWiring.h"
#include "app/kqclient/ListBoxWiring.h"
#include "app/kqclient/RelatedEntryWiring.h"
#include "db/DatabaseHostDelegate.h"
#include "forms/runtime/FormFieldDelegate.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormTextReferences.h"
#include "forms/runtime/InputContext.h"
#include "framework/graphics/FormRuntimeServices.h"
#include "framework/graphics/PaintingLayer.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/SpellingCommands.h"
#include "language/commands/SubrecordCommands.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/ProcessWindowStack.h"
#include "language/runtime/TextReferences.h"
#include "plugins/DatabaseHostAnswers.h"
#include "plugins/ProgramForms.h"
#include "process/TipWindow.h"

namespace {

FormRuntimeFieldDelegate sFieldDelegate;
ProgramSpellingDialog sSpellingDialog;

} // namespace

void RegisterFormsWiring()
{
    SetFieldFormDelegate(sFieldDelegate);
    RegisterGridWiring();
    SetFormRuntimeSystem(PlatformFormRuntimeSystem());
    SetOffscreenWorlds(FormsOffscreenWorlds());
    SetEntryFormDelegate(EntryFormsOfProcesses());
    SetSubrecordFormDelegate(SubrecordFormsOfProcesses());
    RegisterFormObjectsWiring();
    RegisterFormAreasWiring();
    RegisterFormContextWiring();
    RegisterListBoxWiring();
    SetInputFormDelegate(InputFormsOfProcesses());
    RegisterEntryChecksWiring();
    RegisterRelatedEntryWiring();
    SetSpellingFormDelegate(SpellingFormsOfProcesses());
    // The dialog is passed by address, so it has static storage and the pointer is set to null
    // again at shut-down.
    SpellSetDialogDelegate(&sSpellingDialog);
    // Graph windows and records saved from forms answered by the host.
    SetDatabaseHostDelegate(ProgramDatabaseHost());
    SetProcessWindowDelegate(LanguageProcessWindows());
    // Static texts show the values their references name.
    InstallFormTextReferences();
    SetTipWindowObserver(ReportedTipWindowObserver());
}

void UnregisterFormsWiring()
{
    // The tip goes first, while its observer is still installed; only then does an empty observer
    // replace it.
    HideTipWindow(/*suppress=*/false);
    SetTipWindowObserver({});
    ResetTextReferenceDelegate();
    ResetProcessWindowDelegate();
    // This comes before the grid, entry, list box and offscreen delegates are taken away, so a
    // form that is still open closes with them in place.
    CloseShownForm();
    UnregisterGridWiring();
    ResetDatabaseHostDelegate();
    SpellSetDialogDelegate(nullptr);
    ResetSpellingFormDelegate();
    ResetInputFormDelegate();
    UnregisterRelatedEntryWiring();
    UnregisterEntryChecksWiring();
    ResetEntryFormDelegate();
    UnregisterListBoxWiring();
    ResetSubrecordFormDelegate();
    UnregisterFormAreasWiring();
    UnregisterFormObjectsWiring();
    UnregisterFormContextWiring();
    // Offscreen drawing is reset while the offscreen worlds are still installed.
    ResetOffscreenDrawing();
    ResetOffscreenWorlds();
    ResetFormRuntimeSystem();
    ResetFieldFormDelegate();
}
