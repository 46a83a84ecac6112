// What the connection sequence and its dialog need from the layers beside
// them: the server search of the network component (its c_OpenBroadcast,
// c_DoBroadcast, c_ReadBroadcast and c_CloseBroadcast, and its search name)
// and the XML preference file that keeps a built client's server address
// ("DezudirAdarod.xml", written owner-only); and the trash to which the
// start-up sends what a replacement of the client left ("$TrashKQ").
#pragma once

#include <string>

class ClientUpgradeServices;
class ServerSearchService;

// The network component's own server search.
ServerSearchService& ComponentServerSearch();
// The upgrade's services the connection layer has: only the trash.
ClientUpgradeServices& TrashClientUpgradeServices();

// One key of "DezudirAdarod.xml" through the XML preference-file layer (the
// file has no namespace nor root name of its own); the text is native. The
// write saves the file owner-only; false when it cannot be opened or saved.
bool ReadKeptAddressText(const char* path, const char* key, std::string* text);
bool WriteKeptAddressText(const char* path, const char* key, const char* text);
