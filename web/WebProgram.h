// The web server's place in the program: the structure's users answer the
// server's password questions, the forms of a session's context process
// are served to the browser, the language's start and stop commands and
// the menu items run the server, and the server starts when the database
// opens (when its settings ask for it, or on --web-port).
#pragma once

#include <cstdint>

class PseudoResListeners;
class EntryFormDelegate;
class WebAuthenticationDelegate;
struct CommandFrame;

constexpr int16_t kCommandStartWebServer = 617;
constexpr int16_t kCommandStopWebServer = 618;

WebAuthenticationDelegate& StructureUsersWebAuthentication();
// The entry forms over those shown on the screen, which every process
// other than a session's context process keeps.
EntryFormDelegate& WebServedEntryForms(EntryFormDelegate& screen);
// The resource notices of the structure, for the published methods.
PseudoResListeners& WebResourceListeners();
// Start web server (OK 1 when the server runs) and Stop web server.
void StartWebServerCommand(CommandFrame* frame);
void StopWebServerCommand(CommandFrame* frame);
// The web server's menu items: the toggle starts a stopped server (as the
// start command does) or stops a running one; the test item opens the root
// page.
void WebServerMenuItem(int16_t item);
// After the database opened, in the main process: reads the web settings
// and starts the server when they or the options ask for it.
void StartWebServerAtOpening();
