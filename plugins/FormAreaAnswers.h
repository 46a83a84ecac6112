// The plug-in areas of forms: the form runtime's area events go to the loaded
// plug-ins' area routines, the host entry point finds the areas of the current
// form for its area operations, and the plug-ins' windows take the drops of
// form objects.
#pragma once

class PluginAreaDelegate;
class FormAreaAccess;
class ExternalWindowDropHost;

PluginAreaDelegate& PluginFormAreas();
FormAreaAccess& FormAreaAccessOfForms();
ExternalWindowDropHost& ExternalWindowDrops();
