// The web server's place in the program: the structure's users answer the
// server's password questions, and the server starts when the database
// opens (when its settings ask for it, or on --web-port).
#pragma once

void RegisterWebWiring();
void UnregisterWebWiring();
// After the database opened, in the main process: reads the web settings
// and starts the server when they or the options ask for it.
void StartWebServerAtOpening();
