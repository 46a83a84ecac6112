// The Database Properties as the program hands them in: the dialog layer's
// form (app/shell/DatabasePropertiesDialog.h).
#pragma once

class DatabasePropertiesDelegate;

// The program's delegate of the Database Properties (set by the menus'
// wiring).
DatabasePropertiesDelegate& ProgramDatabaseProperties();
