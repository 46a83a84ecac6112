// The plug-ins' calls into the web server and the quick report, which
// stand beside the plug-in layer: the delegates the host entry reaches
// them through.
#pragma once

void RegisterPluginHostWiring();
void UnregisterPluginHostWiring();
