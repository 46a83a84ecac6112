// The flags of one database session, shared by the session loop, the quit
// sequence, the window procedures and the application environment. They
// are written on one fiber and read on another, which is safe because
// fibers switch only at yield points (one thread).
#pragma once

#include <cstdint>

// A quit (or a close before another database opens) is running.
extern bool QuitInProgress;
// The session is to end; the session loop and the event loops stop.
extern bool QuitRequested;
// After the close the program ends (set) or ...
extern bool QuitForGood;
// ... the session loop opens a database again.
extern bool ReopenRequested;
// The main process is asked to end, and has ended.
extern bool EndMainProcessRequested;
extern bool MainProcessEnded;
// The quit loop has ended the other processes: the main process may end.
extern bool MainProcessMayEnd;
// 0 once the main process may end, else 1: the flag its wait sleeps on
// (SetProcessWaitFlag). SetMainProcessMayEnd sets both.
extern int16_t MainProcessEndHeld;
void SetMainProcessMayEnd(bool mayEnd);
// The language contexts whose processes have not ended.
extern int16_t LiveProcessCount;
// The session ends for a log-off of the user (the end-of-session message).
extern bool LogOffRequest;
// A database is open over the session.
extern int16_t DatabaseOpen;
// Form operations in progress; the quit loop waits while there are any.
extern int32_t FormOperationsInProgress;

// Clears every flag for a new session.
void ResetSessionFlags();

// Asks the main process to end its session: the quit flag it checks and
// its quit event, which wakes it at once.
void PostQuitEvent();
