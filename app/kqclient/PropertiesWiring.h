// The Database Properties' form in the dialog layer: its pages, switched by
// the page buttons on its left, and the settings as texts of its variables.
#pragma once

class DatabasePropertiesDelegate;

// The program's delegate of the Database Properties (set by the menus'
// wiring).
DatabasePropertiesDelegate& ProgramDatabaseProperties();
