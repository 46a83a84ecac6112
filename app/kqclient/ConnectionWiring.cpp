/*
 * Hands the trash-based client upgrade services to the connection layer and resets them when the
 * wiring is withdrawn.
 */
#include "app/kqclient/ConnectionWiring.h"

#include "net/ClientUpgrade.h"
#include "net/ConnectionDialog.h"
#include "net/ConnectionSequence.h"
#include "net/ConnectionServices.h"

void RegisterConnectionWiring()
{
    SetClientUpgradeServices(TrashClientUpgradeServices());
}

void UnregisterConnectionWiring()
{
    ResetClientUpgradeServices();
}
