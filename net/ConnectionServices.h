// What the connection sequence and its dialog need from the layers beside
// them: the server search of the network component (its c_OpenBroadcast,
// c_DoBroadcast, c_ReadBroadcast and c_CloseBroadcast, and its search name)
// and the XML preference file that keeps a built client's server address
// ("DezudirAdarod.xml", written owner-only); and the trash to which the
// start-up sends what a replacement of the client left ("$TrashKQ").
#pragma once

struct ClientUpgradeHooks;
struct ConnectionXmlHooks;
struct ServerSearchHooks;

ServerSearchHooks ComponentServerSearchHooks();
ConnectionXmlHooks PreferenceFileConnectionHooks();
ClientUpgradeHooks TrashClientUpgradeHooks();
