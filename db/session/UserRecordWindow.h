// What the user environment calls around its record window (the records of
// the current table shown as a list or as an input form): the window title
// with the record counts (the table's count asked of the server with
// request 18 and cached), the question whether a modified record is to be
// saved, leaving the current record, the query editor call, the table
// guard and the states of the user environment's menu commands.
//
// The process layer, the user environment, the form runtime, the list
// layer, the internal dialog runner, the design lock and the menus are
// reached through the UserRecordWindowDelegate. With the null one there
// is no user environment context: the operations do nothing or succeed, the save
// dialog does not open (answer 0) and the menus are left as they are.
// Layer: db/session.
#pragma once

#include "protocol/SharedRequestCodes.h"

#include <cstdint>

// The record window's form context (the form runtime's own), opaque here.
struct UserRecordContext;

// Strings of the title.
constexpr int16_t kRecordCountList = 121;    // item 1: before the selection's count
constexpr int16_t kRecordCountOfList = 27;   // item 8: between the two counts
constexpr int16_t kTableWindowList = 33;     // item 9: after the table name in input-form mode
constexpr int16_t kRecordCountItem = 1;
constexpr int16_t kRecordCountOfItem = 8;
constexpr int16_t kTableWindowItem = 9;

// The save question's answers.
constexpr int16_t kAskSaveSave = 1;
constexpr int16_t kAskSaveDontSave = 5;
constexpr int16_t kAskSaveCancel = 3;
constexpr int16_t kSaveRecordWindowKind = 5;
constexpr const char* kSaveRecordForm = "SaveRecord";
// The form event that tells the form its record is being left.
constexpr int16_t kFormEventLeavingRecord = 70;

// Menu commands: menu id x 65536 + item.
constexpr int32_t MenuCommand(int32_t menu, int32_t item)
{
    return menu * 65536 + item;
}
enum class MenuCommandState : uint8_t { kDisabled, kEnabled, kUnchecked, kChecked };

// What the record window asks of the layers above it (the process layer,
// the user environment, the form runtime, the list layer, the internal
// dialog runner, the design lock and the menus), handed in by the
// composition root. The null delegate answers as a program without a user
// environment, as written in the head of this file.
class UserRecordWindowDelegate {
public:
    virtual ~UserRecordWindowDelegate() = default;
    // --- the process and the user environment ---
    virtual int16_t CurrentTable() = 0;
    // The current process's user-environment context (null: none).
    virtual UserRecordContext* UserContext() = 0;
    virtual bool ListMode(UserRecordContext* record) = 0;
    // The records of the list's selection; the records of its record list.
    virtual int32_t SelectionCount(UserRecordContext* record) = 0;
    virtual bool HasCurrentRow(UserRecordContext* record) = 0;
    // Whether the current process owns the user environment's window, and
    // whether that window is the process's front-most.
    virtual bool OwnsUserWindow() = 0;
    virtual bool UserWindowInFront() = 0;
    virtual void SetUserWindowTitle(const unsigned char* title) = 0;
    // --- the form runtime and the list ---
    virtual bool HasDataEntryRecord(UserRecordContext* record) = 0;
    virtual bool RecordBusy(UserRecordContext* record) = 0;
    virtual bool LeaveCheck(UserRecordContext* record) = 0;
    virtual void SendFormEvent(UserRecordContext* record, int16_t event) = 0;
    virtual bool RecordModified(UserRecordContext* record) = 0;
    virtual bool SavingForbidden(UserRecordContext* record) = 0;
    virtual int32_t FrameValue(UserRecordContext* record) = 0;
    // Counts one more (delta 1) or one fewer (-1) nesting level of the frame.
    virtual void AdjustNesting(UserRecordContext* record, int32_t delta) = 0;
    // Accepts or drops the record; false when it failed.
    virtual bool AcceptRecord(UserRecordContext* record) = 0;
    virtual bool DropRecord(UserRecordContext* record) = 0;
    virtual bool MayLeave(UserRecordContext* record) = 0;
    virtual void EndDataEntry(UserRecordContext* record) = 0;
    virtual void MoveInList(UserRecordContext* record, bool listMode) = 0;
    virtual void ValidateListRow(UserRecordContext* record) = 0;
    virtual void CloseListWindow(UserRecordContext* record) = 0;
    virtual void RedrawRecordList(UserRecordContext* record) = 0;
    virtual void PluginDataChanged() = 0;
    // --- the internal dialog runner: runs the form with a frame holding the
    // value until stopObject is hit or it ends; the object that ended it
    // (empty: none) ---
    virtual bool RunDialog(const char* form, int16_t windowKind, int32_t frameValue, const char* stopObject,
        char* endedBy, int32_t endedBySize) = 0;
    // --- the query editor: the new query lines and their count ---
    virtual int32_t RunQueryEditor(int16_t table, void** lines, void** extension, int16_t* count) = 0;
    // --- the process's table set and the environment's notices ---
    virtual void TableSet(uint8_t set[32]) = 0;
    virtual void SetTableSet(const uint8_t set[32]) = 0;
    virtual void NotifyUser() = 0;
    // --- design, menus ---
    virtual bool CompiledCodeRunning() = 0;
    virtual bool DesignLockFree() = 0;
    virtual void RefreshMethodListCount() = 0;
    virtual void SetMenuCommand(int32_t command, MenuCommandState state) = 0;
    // The process's chosen menu bar (0: none chosen).
    virtual int16_t ProcessMenuBar() = 0;
    virtual bool HasCurrentForm() = 0;
    virtual int16_t QueryHistoryCount() = 0;
    virtual void UpdateWebServerItem() = 0;
    virtual bool HasCurrentUserTable() = 0;
    virtual void RefreshTableMenu() = 0;

    // Whether RunQueryEditor runs an editor (the table's query lines are
    // kept otherwise).
    virtual bool HasQueryEditor() = 0;
};
class NullUserRecordWindowDelegate : public UserRecordWindowDelegate {
public:
    int16_t CurrentTable() override { return 0; }
    UserRecordContext* UserContext() override { return nullptr; }
    bool ListMode(UserRecordContext*) override { return false; }
    int32_t SelectionCount(UserRecordContext*) override { return 0; }
    bool HasCurrentRow(UserRecordContext*) override { return false; }
    bool OwnsUserWindow() override { return false; }
    bool UserWindowInFront() override { return false; }
    void SetUserWindowTitle(const unsigned char*) override {}
    bool HasDataEntryRecord(UserRecordContext*) override { return false; }
    bool RecordBusy(UserRecordContext*) override { return false; }
    bool LeaveCheck(UserRecordContext*) override { return true; }
    void SendFormEvent(UserRecordContext*, int16_t) override {}
    bool RecordModified(UserRecordContext*) override { return false; }
    bool SavingForbidden(UserRecordContext*) override { return false; }
    int32_t FrameValue(UserRecordContext*) override { return 0; }
    void AdjustNesting(UserRecordContext*, int32_t) override {}
    bool AcceptRecord(UserRecordContext*) override { return false; }
    bool DropRecord(UserRecordContext*) override { return false; }
    bool MayLeave(UserRecordContext*) override { return true; }
    void EndDataEntry(UserRecordContext*) override {}
    void MoveInList(UserRecordContext*, bool) override {}
    void ValidateListRow(UserRecordContext*) override {}
    void CloseListWindow(UserRecordContext*) override {}
    void RedrawRecordList(UserRecordContext*) override {}
    void PluginDataChanged() override {}
    bool RunDialog(const char*, int16_t, int32_t, const char*, char*, int32_t) override { return false; }
    int32_t RunQueryEditor(int16_t, void**, void**, int16_t*) override { return 0; }
    void TableSet(uint8_t[32]) override {}
    void SetTableSet(const uint8_t[32]) override {}
    void NotifyUser() override {}
    bool CompiledCodeRunning() override { return false; }
    bool DesignLockFree() override { return false; }
    void RefreshMethodListCount() override {}
    void SetMenuCommand(int32_t, MenuCommandState) override {}
    int16_t ProcessMenuBar() override { return 0; }
    bool HasCurrentForm() override { return false; }
    int16_t QueryHistoryCount() override { return 0; }
    void UpdateWebServerItem() override {}
    bool HasCurrentUserTable() override { return false; }
    void RefreshTableMenu() override {}
    bool HasQueryEditor() override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetUserRecordWindowDelegate(UserRecordWindowDelegate& delegate);
void ResetUserRecordWindowDelegate();

// The cached record count of the current table (-1: unknown).
int32_t CachedRecordCount();
void ForgetCachedRecordCount();
// Request 18 for the table: 0 and the count, or the request's error.
[[nodiscard]] int16_t RequestTableRecordCount(int16_t table, int32_t* count);

// Builds the title as the window shows it (at most 255 characters) and sets
// it when the current process owns the window.
void UpdateRecordWindowTitle(bool refresh);
void BuildRecordWindowTitle(bool refresh, unsigned char* title);

int16_t AskSaveRecord(int32_t frameValue);
bool LeaveUserRecord(UserRecordContext* record, bool validate, bool ask, bool listMode);
bool LeaveUserRecordValidating(bool ask);
bool LeaveUserRecordCancelling(bool ask);
bool CloseUserRecordWindow(bool close);
int16_t RefreshUserRecordList();
int32_t RunUserQuery();

// Nesting guard of the process's table set: the outermost guard saves the
// set, clears it and tells the user environment; the set comes back when
// the outermost guard goes.
class UserTableGuard {
public:
    explicit UserTableGuard(int32_t value);
    ~UserTableGuard();
    UserTableGuard(const UserTableGuard&) = delete;
    UserTableGuard& operator=(const UserTableGuard&) = delete;
    int32_t Value() const { return fValue; }
    static int32_t ActiveGuards();

private:
    int32_t fValue;
    bool fOutermost = false;
    bool fNested = false;
    uint8_t fSaved[32] = {};
};

bool CanEnterDesign();
bool UpdateUserModeMenus();
// The same from another environment's answers (its window, list, menus):
// the user environment's own loop asks with its state.
bool UpdateUserModeMenus(UserRecordWindowDelegate& source);
