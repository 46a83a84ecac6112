// The Gridwell plug-in's window for a quick report's SYLK text: a new
// external window holding an area of the plug-in's kind "_Gridwell", the
// text handed to the plug-in (selector 2000 of its entry). Layer: plugins.
// One thread.
#pragma once

#include <string>

// The Gridwell plug-in (number 13000) is loaded and enabled.
bool IsGridwellPluginPresent();

// Shows the text (the program's character set; it reaches the plug-in in
// the ANSI set): nothing without the plug-in or without a text; a window
// that cannot be made leaves nothing shown, and one whose text cannot be
// copied is closed again.
void ShowSylkInGridwellWindow(const std::string& sylk);
