/*
 * Connects plug-ins to the dialog layer through four delegates: the dialogs themselves, their
 * pop-up menus, their values and the host of plug-in views. The values come from the engine class,
 * the others from the plug-in layer's answers.
 */
#include "app/kqclient/PluginDialogsWiring.h"

#include "db/engine/VEngine.h"
#include "framework/controls/VMenu.h"
#include "framework/controls/VPlugIn.h"
#include "framework/ui/VDialKQ.h"
#include "plugins/PluginDialogAnswers.h"
#include "plugins/PluginDialogCalls.h"

void RegisterPluginDialogsWiring()
{
    SetPluginDialogDelegate(DialogLayerPluginDialogs());
    SetDialogPopUpMenuDelegate(MenuPopUpsForDialogs());
    SetDialogValueDelegate(VEngine::DialogValues());
    SetPlugInHostDelegate(ProgramPlugInViewsHost());
}

void UnregisterPluginDialogsWiring()
{
    ResetPluginDialogDelegate();
    ResetDialogPopUpMenuDelegate();
    ResetDialogValueDelegate();
    ResetPlugInHostDelegate();
}
