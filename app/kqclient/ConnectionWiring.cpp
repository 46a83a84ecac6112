#include "app/kqclient/ConnectionWiring.h"

#include "net/ClientUpgrade.h"
#include "net/ConnectionDialog.h"
#include "net/ConnectionSequence.h"
#include "net/ConnectionServices.h"

void RegisterConnectionWiring()
{
    SetServerSearchHooks(ComponentServerSearchHooks());
    SetConnectionXmlHooks(PreferenceFileConnectionHooks());
    SetClientUpgradeHooks(TrashClientUpgradeHooks());
}

void UnregisterConnectionWiring()
{
    SetClientUpgradeHooks({});
    SetServerSearchHooks({});
    SetConnectionXmlHooks({});
}
