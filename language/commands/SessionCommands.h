// Commands that reach the session around the language: the modal alert,
// the confirmation and the request for a line,
// the named semaphores (a "$" name is this client's own, any other the
// server's), and the count of the open database's tables. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandShowAlert = 41;
constexpr int16_t kCommandConfirm = 162;
constexpr int16_t kCommandRequestText = 163;
constexpr int16_t kCommandTestAndSetSemaphore = 143;
constexpr int16_t kCommandReleaseSemaphore = 144;
constexpr int16_t kCommandCountTables = 254;
constexpr int16_t kCommandTestSemaphore = 652;
constexpr int16_t kCommandQuitApplication = 291;

// The longest message and button title the alert takes.
constexpr int32_t kAlertTitleLimit = 80;
// The longest message and answer the request for a line shows and returns.
constexpr int32_t kRequestTextLimit = 80;

// Message {; OK title}: the alert of CurrentCommandDialogs().
void CmdShowAlert(CommandFrame* frame);
// Message {; OK title {; Cancel title}}: the confirmation; OK 1 when
// accepted, else 0.
void CmdConfirm(CommandFrame* frame);
// Message {; default answer {; OK title {; Cancel title}}}: the request for
// a line; accepted: OK 1 and the answer; cancelled: OK 0 and "".
void CmdRequestText(CommandFrame* frame);
// Name {; ticks}: true when the semaphore was set already (not obtained).
void CmdTestAndSetSemaphore(CommandFrame* frame);
// Name: true when the semaphore is set.
void CmdTestSemaphore(CommandFrame* frame);
// Name: clears the semaphore the process holds.
void CmdReleaseSemaphore(CommandFrame* frame);
// The number of tables of the open database, 0 while none is open.
void CmdCountTables(CommandFrame* frame);

// The session the Quit command ends: the program's shell asks the main
// process to quit (the server hears that the client goes). Until the
// composition root hands one over, Quit does nothing.
class SessionQuitDelegate {
public:
    virtual ~SessionQuitDelegate() = default;
    // Whether a quit is asked for or under way already.
    virtual bool QuitRequested() = 0;
    virtual void RequestQuit() = 0;
};
class NullSessionQuitDelegate final : public SessionQuitDelegate {
public:
    bool QuitRequested() override { return false; }
    void RequestQuit() override {}
};
void SetSessionQuitDelegate(SessionQuitDelegate* delegate);   // null: the null one

void RegisterSessionCommands();
