// The host side of the keyboard-mapping file: reads "KeyboardMapping.xml"
// into the settings and mapping handles the keyboard manager asks for, and
// writes the manager's settings back, through the XML preference files. The
// program registers it at start-up, before it reads the forced start-up
// dialect and before the framework starts.
#pragma once

#include "framework/intl/KeyboardMappingHooks.h"

// Hands the host in (SetKeyboardHost). filePath (a native path, kept)
// names the file to use; null means the file in the client's extensions
// folder (ReadForceDialect: in "KQ Extensions" beside the program).
void RegisterXmlKeyboardMapping(const char* filePath = nullptr);
// Takes the host back.
void UnregisterXmlKeyboardMapping();
