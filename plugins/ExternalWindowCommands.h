// The plug-in areas' windows as the language's window commands meet them.
#pragma once

class ExternalWindowDelegate;

ExternalWindowDelegate& AreaWindowsOfCommands();
