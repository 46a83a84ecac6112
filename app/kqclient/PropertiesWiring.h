// The Database Properties' form in the dialog layer: its pages, switched by
// the page buttons on its left, and the settings as texts of its variables.
#pragma once

#include <cstdint>

class DatabasePropertiesDelegate;

// The program's delegate of the Database Properties (set by the menus'
// wiring).
DatabasePropertiesDelegate& ProgramDatabaseProperties();

// Opens the Database Properties at the page (1-based; another number: the
// page shown last), as a method asks; true when accepted.
bool OpenPropertiesAtPage(int16_t page);
