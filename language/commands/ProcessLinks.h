// A language process's link of its own to the server. A process whose name
// begins with "$" shares the main process's link; any other opens its own
// at its start, identifies itself on it as the session's user (the user
// of its token and the scrambled password the token keeps, so the server
// logs the link in as that user and checks that user's rights on it), and
// closes it at its end, when the server lets go of what the link held
// (its record locks, its selections, its semaphores). One thread.
#pragma once

#include <cstdint>

// True for a process name (Pascal) that begins with "$": such a process
// has no link of its own.
bool SharesMainLink(const unsigned char* processName);

// Gives the running process its own link when its name asks for one:
// yields once (the starter goes on first), opens the link and sends the
// process's identity. False when the link could not be opened or the
// server refused the identity: the process then has no link (it must end
// without running its method). True for a process that shares the main
// link.
bool ConnectProcessOfItsOwn(const unsigned char* processName);

// Closes the running process's own link, if it has one.
void CloseOwnProcessLink();
