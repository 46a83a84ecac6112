// The web server's place in the program: the structure's users answer the
// server's password questions, and the server starts when the database
// opens (when its settings ask for it, or on --web-port).
#pragma once

#include <cstdint>

void RegisterWebWiring();
void UnregisterWebWiring();
// After the database opened, in the main process: reads the web settings
// and starts the server when they or the options ask for it.
void StartWebServerAtOpening();
// The web server's menu items: the toggle starts a stopped server (as the
// start command does) or stops a running one; the test item opens the root
// page.
void WebServerMenuItem(int16_t item);
