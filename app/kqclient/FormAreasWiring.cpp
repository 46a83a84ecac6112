/*
 * Connects plug-in areas in forms: the form runtime gets the area delegate, the plug-in side gets
 * form access and a drop host.
 */
#include "app/kqclient/FormAreasWiring.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormPluginArea.h"
#include "plugins/FormAreaAnswers.h"
#include "plugins/FormAreas.h"

void RegisterFormAreasWiring()
{
    SetPluginAreaDelegate(PluginFormAreas());
    SetFormAreaAccess(&FormAreaAccessOfForms());
    SetExternalWindowDropHost(&ExternalWindowDrops());
}

void UnregisterFormAreasWiring()
{
    SetFormAreaAccess(nullptr);
    SetExternalWindowDropHost(nullptr);
    ResetPluginAreaDelegate();
}
