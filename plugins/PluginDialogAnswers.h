// The dialog layer behind the host entry point's dialog operations, and what
// the program tells its plug-in views: its version, the running process, the
// mouse and the keys.
#pragma once

class PlugInHostDelegate;
class PluginDialogDelegate;

PluginDialogDelegate& DialogLayerPluginDialogs();
PlugInHostDelegate& ProgramPlugInViewsHost();
