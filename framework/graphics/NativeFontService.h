// The font service the framework core's font lists come from: the font
// families installed on this system (fontconfig, through the native font
// layer), each as a font record whose logical font the enumeration fills.
// The program's start-up installs it before the system object fills its
// lists; the printer's families are the screen's.
#pragma once

// Registers the service with the system object (SetFontService), and
// numbers the installed families for the toolbox's font calls.
void InstallNativeFontService();
// Fills the toolbox's font-number table with the installed families.
void NumberInstalledFontFamilies();
