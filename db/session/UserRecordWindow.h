// What the user environment calls around its record window (the records of
// the current table shown as a list or as an input form): the window title
// with the record counts (the table's count asked of the server with
// request 18 and cached), the question whether a modified record is to be
// saved, leaving the current record, the query editor call, the table
// guard and the states of the user environment's menu commands.
//
// The process layer, the user environment, the form runtime, the list
// layer, the internal dialog runner, the design lock and the menus are
// reached through UserRecordWindowHooks. Unset, there is no user
// environment context: the operations do nothing or succeed, the save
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

struct UserRecordWindowHooks {
    // --- the process and the user environment ---
    int16_t (*currentTable)(void* context) = nullptr;
    // The current process's user-environment context (null: none).
    UserRecordContext* (*userContext)(void* context) = nullptr;
    bool (*listMode)(UserRecordContext* record, void* context) = nullptr;
    // The records of the list's selection; the records of its record list.
    int32_t (*selectionCount)(UserRecordContext* record, void* context) = nullptr;
    bool (*hasCurrentRow)(UserRecordContext* record, void* context) = nullptr;
    // Whether the current process owns the user environment's window, and
    // whether that window is the process's front-most.
    bool (*ownsUserWindow)(void* context) = nullptr;
    bool (*userWindowInFront)(void* context) = nullptr;
    void (*setUserWindowTitle)(const unsigned char* title, void* context) = nullptr;
    // --- the form runtime and the list ---
    bool (*hasDataEntryRecord)(UserRecordContext* record, void* context) = nullptr;
    bool (*recordBusy)(UserRecordContext* record, void* context) = nullptr;
    bool (*leaveCheck)(UserRecordContext* record, void* context) = nullptr;
    void (*sendFormEvent)(UserRecordContext* record, int16_t event, void* context) = nullptr;
    bool (*recordModified)(UserRecordContext* record, void* context) = nullptr;
    bool (*savingForbidden)(UserRecordContext* record, void* context) = nullptr;
    int32_t (*frameValue)(UserRecordContext* record, void* context) = nullptr;
    // Counts one more (delta 1) or one fewer (-1) nesting level of the frame.
    void (*adjustNesting)(UserRecordContext* record, int32_t delta, void* context) = nullptr;
    // Accepts or drops the record; false when it failed.
    bool (*acceptRecord)(UserRecordContext* record, void* context) = nullptr;
    bool (*dropRecord)(UserRecordContext* record, void* context) = nullptr;
    bool (*mayLeave)(UserRecordContext* record, void* context) = nullptr;
    void (*endDataEntry)(UserRecordContext* record, void* context) = nullptr;
    void (*moveInList)(UserRecordContext* record, bool listMode, void* context) = nullptr;
    void (*validateListRow)(UserRecordContext* record, void* context) = nullptr;
    void (*closeListWindow)(UserRecordContext* record, void* context) = nullptr;
    void (*redrawRecordList)(UserRecordContext* record, void* context) = nullptr;
    void (*pluginDataChanged)(void* context) = nullptr;
    // --- the internal dialog runner: runs the form with a frame holding the
    // value until stopObject is hit or it ends; the object that ended it
    // (empty: none) ---
    bool (*runDialog)(const char* form, int16_t windowKind, int32_t frameValue, const char* stopObject,
        char* endedBy, int32_t endedBySize, void* context) = nullptr;
    // --- the query editor: the new query lines and their count ---
    int32_t (*runQueryEditor)(int16_t table, void** lines, void** extension, int16_t* count, void* context) = nullptr;
    // --- the process's table set and the environment's notices ---
    void (*tableSet)(uint8_t set[32], void* context) = nullptr;
    void (*setTableSet)(const uint8_t set[32], void* context) = nullptr;
    void (*notifyUser)(void* context) = nullptr;
    // --- design, menus ---
    bool (*compiledCodeRunning)(void* context) = nullptr;
    bool (*designLockFree)(void* context) = nullptr;
    void (*refreshMethodListCount)(void* context) = nullptr;
    void (*setMenuCommand)(int32_t command, MenuCommandState state, void* context) = nullptr;
    // The process's chosen menu bar (0: none chosen).
    int16_t (*processMenuBar)(void* context) = nullptr;
    bool (*hasCurrentForm)(void* context) = nullptr;
    int16_t (*queryHistoryCount)(void* context) = nullptr;
    void (*updateWebServerItem)(void* context) = nullptr;
    bool (*hasCurrentUserTable)(void* context) = nullptr;
    void (*refreshTableMenu)(void* context) = nullptr;
    void* context = nullptr;
};
void SetUserRecordWindowHooks(const UserRecordWindowHooks& hooks);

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
