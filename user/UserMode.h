// The user environment's main routine: the main process browses the
// served tables through generic tools instead of the application's own
// menus. RunUserMode keeps a current table, runs the main process's event
// loop, turns menu choices and the command events other processes post
// (application events, kind 40, a four-character code in the message and
// an argument in the modifiers) into the user environment's commands —
// the query editor, query by example, query by formula, Order By,
// printing the selection through the form the user picks (the table's list
// form at first), labels, showing all records, a new record or the current
// one entered in the table's input form with the navigator strip — and keeps
// the main window's title with the table and its record counts. It
// returns when the user quits or the session is told to end. One thread,
// the main process's fiber; every wait yields to the other processes.
#pragma once

#include "platform/toolbox/TbEvents.h"

#include <cstdint>
#include <string>

// Menu commands: the menu id in the high 16 bits, the item in the low 16.
constexpr int32_t UserModeCommand(int16_t menu, int16_t item)
{
    return int32_t(uint32_t(uint16_t(menu)) << 16 | uint16_t(item));
}

// The loop's event and its quit flag; the Quit command sets the flag.
struct UserModeLoopState {
    TbEventRecord event{};
    bool quit = false;
};

// What the user environment reaches above its own layer (quick reports,
// the chart, method execution, the shell's menus, those who follow the
// session), handed in by the program. Each routine is a slot of its own
// for the start-up check: the delegate says which it fills, and a slot it
// leaves does nothing.
class UserModeDelegate {
public:
    enum class Slot {
        kQuickReport,
        kChart,
        kExecuteMethod,
        kOtherCommand,
        kTitleChanged,
        kPrinted,
        kCommandEnded,
        kToolSaid
    };
    virtual ~UserModeDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    virtual void QuickReport(int16_t table) = 0;
    virtual void Chart(int16_t table) = 0;
    virtual void ExecuteMethod(int32_t method, bool debug, bool newProcess) = 0;
    // Commands the user environment leaves to the shell's menus (import
    // and export, the Windows and Help menus, preferences); false when
    // nobody answers.
    virtual bool OtherCommand(int32_t command) = 0;
    // Each title the main window takes, for those who follow the session.
    virtual void TitleChanged(const std::string& title) = 0;
    // A print of the selection ended: the form, the records and pages
    // printed, the reason when nothing was.
    virtual void Printed(int16_t table, const std::string& form, int32_t records, int32_t pages,
        const std::string& problem) = 0;
    // A command (and its follow-ups) ran to its end.
    virtual void CommandEnded(int32_t command) = 0;
    // What a tool of the user environment (the table list) did.
    virtual void ToolSaid(const std::string& what) = 0;
};
class NullUserModeDelegate final : public UserModeDelegate {
public:
    bool Fills(Slot) const override { return false; }
    void QuickReport(int16_t) override {}
    void Chart(int16_t) override {}
    void ExecuteMethod(int32_t, bool, bool) override {}
    bool OtherCommand(int32_t) override { return false; }
    void TitleChanged(const std::string&) override {}
    void Printed(int16_t, const std::string&, int32_t, int32_t, const std::string&) override {}
    void CommandEnded(int32_t) override {}
    void ToolSaid(const std::string&) override {}
};
void SetUserModeDelegate(UserModeDelegate& delegate);
void ResetUserModeDelegate();

// Runs the user environment until the user quits or the session ends.
void RunUserMode();
// Runs one menu command and, while a tool posted one, its follow-up.
void DoUserModeCommand(int32_t command, UserModeLoopState* state);
// A command event (kind 40) of the loop: true when it was one.
bool HandleUserModeCommandEvent(const TbEventRecord& event, UserModeLoopState* state);
// What a tool did, for those who follow the session.
void ReportUserModeTool(const std::string& what);
// A tool asks for another command to run after it, before the next event.
void PostUserModeFollowUp(int16_t menu, int16_t item);

// The table the user environment shows (1 when it starts) and the switch
// to another; false for a table the structure does not have.
int16_t UserModeTable();
bool SwitchUserModeTable(int16_t table);

// The main window's title: the table, the selection's count and the
// table's total (asked of the server when unknown, when forced, or when
// the selection holds more than the total known).
std::string UpdateUserModeTitle(bool force);

// Prints the table's selection through its output form (the form a method
// chose, else its first list form), with the page setup and print job
// dialogs; false when nothing printed.
bool PrintUserModeRecords(int16_t table);
