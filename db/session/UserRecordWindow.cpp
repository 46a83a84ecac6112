/*
 * Keeps the user environment's record window in step with its records: it builds the title, leaves
 * or saves the current record, runs the query editor and sets the menu states. The window and the
 * form are reached through one delegate pointer, which starts at the null delegate and which
 * UpdateUserModeMenus swaps for the length of one call. The validating, cancelling and closing
 * calls go through LeaveOrValidateList, which picks LeaveUserRecord in input-form mode and
 * ValidateListRow in list mode. The title keeps the server's record count between calls, together
 * with the table it belongs to.
 */
#include "db/session/UserRecordWindow.h"

#include "db/TableState.h"
#include "db/session/DatabaseOpening.h"
#include "net/RequestChannel.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityManager.h"

#include "protocol/SessionRequests.h"
#include "protocol/VStructure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSwapLong = 66;

NullUserRecordWindowDelegate sNullDelegate;
UserRecordWindowDelegate* sDelegate = &sNullDelegate;
// -1 means unknown. The count holds for sCachedTable alone, so ForgetCachedRecordCount resets the
// two together.
int32_t sCachedCount = -1;
int16_t sCachedTable = 0;
// Depth of living UserTableGuards; the one that finds 0 does the saving and restoring.
int32_t sActiveGuards = 0;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("UserRecordWindowDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

UserRecordContext* CurrentUserContext()
{
    return sDelegate->UserContext();
}

int16_t CurrentTable()
{
    return sDelegate->CurrentTable();
}

bool InListMode(UserRecordContext* record)
{
    return record != nullptr && sDelegate->ListMode(record);
}

void Append(std::string& text, const unsigned char* part)
{
    text.append(reinterpret_cast<const char*>(part + 1), part[0]);
}

void AppendListItem(std::string& text, int16_t list, int16_t item)
{
    unsigned char part[256];
    TbGetIndString(part, list, item);
    Append(text, part);
}

void SetMenu(int32_t menu, int32_t item, MenuCommandState state)
{
    sDelegate->SetMenuCommand(MenuCommand(menu, item), state);
}

void Enable(int32_t menu, int32_t item, bool enabled)
{
    SetMenu(menu, item, enabled ? MenuCommandState::kEnabled : MenuCommandState::kDisabled);
}

} // namespace

void SetUserRecordWindowDelegate(UserRecordWindowDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetUserRecordWindowDelegate()
{
    sDelegate = &sNullDelegate;
}

int32_t CachedRecordCount()
{
    return sCachedCount;
}

void ForgetCachedRecordCount()
{
    sCachedCount = -1;
    sCachedTable = 0;
}

int16_t RequestTableRecordCount(int16_t table, int32_t* count)
{
    // count is written on success alone, so a caller's initial value survives an error.
    const auto payload = TableNumberRequest{table};
    RequestResult answer = SendServerRequest(req_nbrecords, payload, kSwapLong);
    const int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (err != 0)
        return err;
    // A reply shorter than the four bytes copied below counts as malformed, even though the
    // request itself reported no error.
    if (!reply || *reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 4)
        return kRequestErrBadReply;
    std::memcpy(count, *reply.Get(), 4);
    return 0;
}

// --- the title ---

void BuildRecordWindowTitle(bool refresh, unsigned char* title)
{
    const int16_t table = CurrentTable();
    unsigned char name[32] = {};
    // Without an open structure or a valid table the name stays empty and the title begins with
    // the text that follows it.
    if (const VStructure* structure = DatabaseStructure(); structure != nullptr && structure->IsValidTable(table))
        structure->TableName(table, name);
    std::string text;
    Append(text, name);
    UserRecordContext* record = CurrentUserContext();
    if (record != nullptr && !InListMode(record)) {
        AppendListItem(text, kTableWindowList, kTableWindowItem);
    } else if (record != nullptr) {
        const int32_t n = sDelegate->SelectionCount(record);
        // The count is cached for the current table: another table's count
        // is unknown here.
        if (sCachedTable != table)
            ForgetCachedRecordCount();
        // A selection larger than the cached table count proves the cache old: 12 selected against
        // 10 cached asks again, 8 against 10 does not unless refresh is set.
        if (sCachedCount == -1 || refresh || sCachedCount < n) {
            int32_t count = 0;
            if (RequestTableRecordCount(table, &count) == 0) {
                sCachedCount = count;
                sCachedTable = table;
            }
        }
        AppendListItem(text, kRecordCountList, kRecordCountItem);
        text += std::to_string(n);
        AppendListItem(text, kRecordCountOfList, kRecordCountOfItem);
        text += std::to_string(sCachedCount);
    }
    // Byte 0 can hold 255 at most, so a 300-character text is cut to 255; title needs room for 256
    // bytes.
    const size_t length = std::min<size_t>(text.size(), 255);
    title[0] = uint8_t(length);
    std::memcpy(title + 1, text.data(), length);
}

void UpdateRecordWindowTitle(bool refresh)
{
    unsigned char title[256];
    BuildRecordWindowTitle(refresh, title);
    if (sDelegate->OwnsUserWindow())
        sDelegate->SetUserWindowTitle(title);
}

// --- saving and leaving the record ---

int16_t AskSaveRecord(int32_t frameValue)
{
    // The answer is decided by the name of the object that ended the dialog; a dialog that did not
    // run, or another object, gives 0, which LeaveUserRecord treats like a cancel.
    char endedBy[64] = {};
    if (!sDelegate->RunDialog(kSaveRecordForm, kSaveRecordWindowKind, frameValue, "bDontSave", endedBy,
            int32_t(sizeof endedBy)))
        return 0;
    endedBy[sizeof endedBy - 1] = 0;
    if (std::strcmp(endedBy, "bSave") == 0)
        return kAskSaveSave;
    if (std::strcmp(endedBy, "bDontSave") == 0)
        return kAskSaveDontSave;
    if (std::strcmp(endedBy, "bCancel") == 0)
        return kAskSaveCancel;
    return 0;
}

// Returns true when the record was left or there was none to leave, false when leaving was
// refused, cancelled or failed. With ask true no dialog opens: a modified record is accepted
// unless saving is forbidden, otherwise dropped. With ask false a modified record brings up the
// save question, and an unmodified one is dropped.
bool LeaveUserRecord(UserRecordContext* record, bool validate, bool ask, bool listMode)
{
    if (record == nullptr || !sDelegate->HasDataEntryRecord(record))
        return true;
    if (sDelegate->RecordBusy(record) || !sDelegate->LeaveCheck(record))
        return false;
    // Sent before RecordModified is read, so that a change the form makes in answer to the event
    // still counts.
    sDelegate->SendFormEvent(record, kFormEventLeavingRecord);
    const bool modified = sDelegate->RecordModified(record);
    int16_t answer = kAskSaveDontSave;
    if (ask) {
        answer = modified && !sDelegate->SavingForbidden(record) ? kAskSaveSave : kAskSaveDontSave;
    } else if (modified) {
        const int32_t frame = sDelegate->FrameValue(record);
        // The extra nesting level spans the dialog alone and is taken back before the answer is
        // looked at, so a cancel leaves the count even.
        sDelegate->AdjustNesting(record, 1);
        answer = AskSaveRecord(frame);
        sDelegate->AdjustNesting(record, -1);
        if (answer != kAskSaveSave && answer != kAskSaveDontSave)
            return false;   // cancelled: the record stays current
    }
    const bool done = answer == kAskSaveSave ? sDelegate->AcceptRecord(record) : sDelegate->DropRecord(record);
    if (!done)
        return false;
    if (sDelegate->MayLeave(record)) {
        if (validate)
            sDelegate->EndDataEntry(record);
        else
            sDelegate->MoveInList(record, listMode);
    }
    if (validate) {
        if (const VStructure* structure = DatabaseStructure()) {
            // Table numbers start at 1. The current records are unloaded even when MayLeave
            // refused the step above.
            for (int16_t table = 1; table <= structure->CountTables(); ++table)
                UnloadCurrentRecord(table);
        }
    }
    return true;
}

namespace {

// In list mode the row is validated and the result stays true; validating and ask matter in
// input-form mode alone. PluginDataChanged follows even a refused leave, but not a missing
// context.
bool LeaveOrValidateList(bool validating, bool ask)
{
    UserRecordContext* record = CurrentUserContext();
    if (record == nullptr)
        return true;
    bool result = true;
    if (!InListMode(record))
        result = LeaveUserRecord(record, validating, ask, false);
    else
        sDelegate->ValidateListRow(record);
    sDelegate->PluginDataChanged();
    return result;
}

} // namespace

bool LeaveUserRecordValidating(bool ask)
{
    return LeaveOrValidateList(true, ask);
}

bool LeaveUserRecordCancelling(bool ask)
{
    return LeaveOrValidateList(false, ask);
}

bool CloseUserRecordWindow(bool close)
{
    UserRecordContext* record = CurrentUserContext();
    // Read before leaving, so the close goes by the mode found at the call: from an input form the
    // record is left and CloseListWindow is not called.
    const bool listMode = InListMode(record);
    const bool result = LeaveOrValidateList(false, false);
    if (close && listMode)
        sDelegate->CloseListWindow(record);
    return result;
}

int16_t RefreshUserRecordList()
{
    sDelegate->PluginDataChanged();
    if (UserRecordContext* record = CurrentUserContext(); record != nullptr)
        sDelegate->RedrawRecordList(record);
    return 0;
}

int32_t RunUserQuery()
{
    const int16_t table = CurrentTable();
    TableState* state = GetTableState(table);
    if (state == nullptr || !sDelegate->HasQueryEditor())
        return 0;
    // The old lines are dropped before the editor runs, so the table holds no query while it is
    // open.
    if (state->queryLineCount > 0) {
        state->queryLines.Reset();
        state->queryExtension.Reset();
        state->queryLineCount = 0;
    }
    void* lines = nullptr;
    void* extension = nullptr;
    int16_t count = 0;
    const int32_t result = sDelegate->RunQueryEditor(table, &lines, &extension, &count);
    state->queryLines.Reset(static_cast<Handle>(lines));
    state->queryExtension.Reset(static_cast<Handle>(extension));
    state->queryLineCount = count;
    return result;
}

// --- the table guard ---

UserTableGuard::UserTableGuard(int32_t value) : fValue(value)
{
    // With guard A and then B inside it, A finds 0 and saves the set, B finds 1 and just raises
    // the count; on the way out B lowers it to 1 and A restores.
    if (sActiveGuards == 0) {
        fOutermost = true;
        sDelegate->TableSet(fSaved);
        const uint8_t cleared[32] = {};
        sDelegate->SetTableSet(cleared);
        sDelegate->NotifyUser();
        if (UserRecordContext* record = CurrentUserContext()) {
            sDelegate->RedrawRecordList(record);
            sDelegate->AdjustNesting(record, 1);
            fNested = true;
        }
    }
    ++sActiveGuards;
}

UserTableGuard::~UserTableGuard()
{
    --sActiveGuards;
    if (!fOutermost)
        return;
    if (fNested) {
        if (UserRecordContext* record = CurrentUserContext())
            sDelegate->AdjustNesting(record, -1);
    }
    sDelegate->SetTableSet(fSaved);
    sDelegate->NotifyUser();
}

int32_t UserTableGuard::ActiveGuards()
{
    return sActiveGuards;
}

// --- design and menus ---

namespace {
void SetUserModeMenus();
} // namespace

bool CanEnterDesign()
{
    if (!CanAccessDesign())
        return false;
    // With compiled code running the design lock is not asked.
    if (sDelegate->CompiledCodeRunning())
        return true;
    return sDelegate->DesignLockFree();
}

bool UpdateUserModeMenus()
{
    return UpdateUserModeMenus(*sDelegate);
}

bool UpdateUserModeMenus(UserRecordWindowDelegate& source)
{
    UserRecordWindowDelegate* const saved = sDelegate;
    sDelegate = &source;   // the menus follow the environment that asks
    const bool front = sDelegate->UserWindowInFront();
    // False when the window is not in front: title and menus are then left as they are.
    if (front) {
        sDelegate->RefreshMethodListCount();
        UpdateRecordWindowTitle(false);
        SetUserModeMenus();
    }
    sDelegate = saved;
    return front;
}

namespace {

void SetUserModeMenus()
{
    UserRecordContext* record = CurrentUserContext();
    const bool listMode = InListMode(record);
    const bool currentRow = listMode && sDelegate->HasCurrentRow(record);
    const bool compiled = sDelegate->CompiledCodeRunning();

    Enable(151, 1, false);
    Enable(172, 1, true);
    Enable(1701, 12, true);
    Enable(1700, 8, true);
    Enable(1700, 11, true);
    SetMenu(1702, 1, MenuCommandState::kUnchecked);
    SetMenu(1702, 3, MenuCommandState::kUnchecked);
    SetMenu(1702, 2, MenuCommandState::kChecked);
    Enable(1702, 1, CanAccessDesign() && !compiled);
    // The process's menu bar, the first one when it has none chosen.
    const std::vector<int16_t>& bars = OpenDatabaseMenuBars();
    // A first entry of -1 stands for an empty list. Bars are counted from 1: with four bars, a
    // chosen 0 tests bar 1 and passes, a chosen 5 does not.
    const bool hasBars = !bars.empty() && bars.front() != -1;
    const int16_t chosen = sDelegate->ProcessMenuBar();
    const int16_t bar = chosen != 0 ? chosen : int16_t(1);
    Enable(1702, 3, hasBars && bar >= 1 && size_t(bar) <= bars.size());
    Enable(1701, 10, true);
    Enable(181, 1, true);
    Enable(181, 4, true);
    const bool currentForm = sDelegate->HasCurrentForm();
    Enable(1800, 2, currentForm);
    Enable(1800, 3, currentForm && currentRow);
    Enable(181, 2, currentForm);
    Enable(181, 3, currentForm);
    Enable(1800, 1, listMode);
    Enable(1800, 5, listMode);
    Enable(1800, 6, currentRow);
    const int16_t history = sDelegate->QueryHistoryCount();
    Enable(1703, 3, history > 0);
    Enable(1703, 4, gSecurityManager != nullptr && gSecurityManager->IsPrivilegedUser());
    // The commands set from this need list mode and a selection that is not empty, so input-form
    // mode dims them.
    const bool records = listMode && sDelegate->SelectionCount(record) > 0;
    Enable(1801, 2, records);
    Enable(1801, 3, records);
    Enable(1800, 13, records);
    // Order By comes back with the records it was dimmed without.
    Enable(1800, 9, records);
    sDelegate->UpdateWebServerItem();
    if (sDelegate->HasCurrentUserTable())
        sDelegate->RefreshTableMenu();
}

} // namespace
