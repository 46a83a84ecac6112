// The web server's place in the program: the structure's users answer the
// server's password questions, and the server starts when the database
// opens (when its settings ask for it, or on --web-port).
#pragma once

#include "web/WebProgram.h"

void RegisterWebWiring();
void UnregisterWebWiring();
