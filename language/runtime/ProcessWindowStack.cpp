// The process window stack and the small runtime helpers beside it.
#include "language/runtime/ProcessWindowStack.h"

#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableOwner.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstring>

// The first byte is the Pascal length, 5 for the five characters of mess1, and must change with
// the name.
const unsigned char kStatementVariableName[] = "\x05mess1";
Handle AnimatedCursors = nullptr;
int16_t SystemVersionClass = 0;

namespace {

NullProcessWindowDelegate sNullDelegate;
// Never null: it starts at the null delegate and can only be set from a reference, so callers use
// it without a test.
ProcessWindowDelegate* sDelegate = &sNullDelegate;
ProcessWindowStack sOwnStack;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("ProcessWindowDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

constexpr int32_t kCursorListHeader = 8;
constexpr int32_t kStoredCursorFrameSize = 4;
constexpr int32_t kKeyedEntrySize = 4;
constexpr int32_t kMaxDisplayName = 80;
constexpr unsigned char kReturn = 13;

void* WindowAt(const ProcessWindowStack* stack, int32_t i)
{
    void* window;
    // Entries lie 46 bytes apart, so the second starts at offset 46, where a pointer may not be
    // aligned; hence memcpy instead of a cast. The caller keeps i below HeldEntries.
    std::memcpy(&window, *stack->entries + i * kWindowStackEntrySize, sizeof window);
    return window;
}

int32_t HeldEntries(const ProcessWindowStack* stack)
{
    if (stack->entries == nullptr || *stack->entries == nullptr)
        return 0;
    // The smaller of the count and the whole entries the block has room for, so that readers stay
    // inside the block: a count of 3 over 92 bytes answers 2.
    const int32_t room = TbGetHandleSize(stack->entries) / kWindowStackEntrySize;
    return stack->count < room ? stack->count : room;
}

void* NextWindow(void* window)
{
    return sDelegate->NextWindow(window);
}

void* FrontWindow()
{
    return sDelegate->FrontWindow();
}

void Append(unsigned char* text, const unsigned char* part)
{
    // A Pascal string holds at most 255 characters, so what does not fit is cut: with 250 in text
    // and a part of 10, only 5 are copied.
    const int32_t room = 255 - text[0];
    const int32_t copied = part[0] < room ? part[0] : room;
    std::memcpy(text + 1 + text[0], part + 1, size_t(copied));
    text[0] = uint8_t(text[0] + copied);
}

bool SetDialogText(VariableOwner* dialog, Handle text)
{
    VKQVariables* set = dialog != nullptr ? dialog->VariablesOfKind(kProcessVariableKind) : nullptr;
    if (set == nullptr)
        return false;
    // The previous value is fetched before it is replaced and cleared only once SetValue has
    // succeeded. When SetValue fails, the new cell is cleared instead and the old one is left
    // alone.
    ValueCell old;
    (void)set->GetValue(kStatementVariableName, &old);   // missing: undefined
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    Handle copy = nullptr;
    if (text != nullptr && *text != nullptr)
        CloneHandle(text, &copy);
    // Without a text the copy stays null and the length is 0; the variable is still set, to an
    // empty text.
    const int32_t length = copy != nullptr ? TbGetHandleSize(copy) : 0;
    // The cell's length word is a signed 16-bit value. A text of 40000 bytes is recorded as 32767,
    // where a bare cast would give -25536.
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(length > 32767 ? 32767 : length));
    SetCellHandle(&cell, kCellTextHandleOffset, copy);
    if (!set->SetValue(kStatementVariableName, &cell)) {
        ClearValue(&cell);
        return false;
    }
    ClearValue(&old);
    return true;
}

} // namespace

void SetProcessWindowDelegate(ProcessWindowDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetProcessWindowDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- the window stack ---

ProcessWindowStack* CurrentProcessWindowStack()
{
    ProcessWindowStack* stack = sDelegate->WindowStack();
    return stack != nullptr ? stack : &sOwnStack;
}

bool PushProcessWindow(void* window, int32_t savedValue, int16_t state)
{
    ProcessWindowStack* stack = CurrentProcessWindowStack();
    const int32_t size = (HeldEntries(stack) + 1) * kWindowStackEntrySize;
    if (stack->entries == nullptr) {
        stack->entries = NewHandleKeepErr(size);
        if (stack->entries == nullptr)
            return false;
        // A count left over from before would misplace the first entry: with 1 it would go to
        // offset 46 of a 46-byte block.
        stack->count = 0;
    } else if (SetHandleSizeKeepErr(stack->entries, size) != kTbNoErr) {
        return false;
    }
    stack->count = int16_t(HeldEntries(stack) + 1);
    char* entry = *stack->entries + (stack->count - 1) * kWindowStackEntrySize;
    // Only the window, the saved value and the state are filled in below; clearing first keeps the
    // bytes between them from holding leftovers.
    std::memset(entry, 0, kWindowStackEntrySize);
    std::memcpy(entry, &window, sizeof window);
    std::memcpy(entry + kWindowStackSavedValueOffset, &savedValue, sizeof savedValue);
    std::memcpy(entry + kWindowStackStateOffset, &state, sizeof state);
    stack->currentWindow = window;
    stack->savedValue = savedValue;
    return true;
}

void RestoreProcessWindowStack(int16_t level)
{
    // Level 1 empties the stack. A lower level would let the loop run once more at count 0 and
    // leave a count of -1.
    if (level < 1)
        level = 1;
    ProcessWindowStack* stack = CurrentProcessWindowStack();
    const int32_t held = HeldEntries(stack);
    if (stack->enabling == nullptr || stack->suppression > 0 || held < level)
        return;
    // Entries come off one at a time, so every window uncovered on the way gets its own saved
    // state applied, not just the last. With 3 held and level 2, the states of entries 2 and 1 are
    // applied in that order. The block keeps its size; the next push resizes it.
    for (int32_t count = held; count >= level; --count) {
        stack->count = int16_t(count - 1);
        if (stack->count > 0) {
            const char* top = *stack->entries + (stack->count - 1) * kWindowStackEntrySize;
            std::memcpy(&stack->currentWindow, top, sizeof stack->currentWindow);
            std::memcpy(&stack->savedValue, top + kWindowStackSavedValueOffset, sizeof stack->savedValue);
            int16_t state;
            std::memcpy(&state, top + kWindowStackStateOffset, sizeof state);
            sDelegate->ApplySavedState(stack->currentWindow, state);
        } else {
            stack->savedValue = 0;
            stack->currentWindow = stack->mainWindow;
            // Reached only when the last entry goes, which is also the loop's last round, so
            // nothing reads the block after it is released.
            TbDisposeHandle(stack->entries);
            stack->entries = nullptr;
        }
    }
    // Activation comes once, after all the pops, so the windows passed on the way down are not
    // activated in turn.
    sDelegate->ActivateWindow(stack->currentWindow);
}

int16_t IndexOfProcessWindow(void* window)
{
    const ProcessWindowStack* stack = CurrentProcessWindowStack();
    // Searched from the top, so a window pushed more than once answers its latest position.
    for (int32_t i = HeldEntries(stack); i >= 1; --i)
        if (WindowAt(stack, i - 1) == window)
            return int16_t(i);
    return 0;
}

bool IsFirstProcessWindow(void* window)
{
    // Windows that are not on the stack are skipped, and the first one found on it decides. With
    // A, B, C from the front and only B and C on the stack, the answer is true for B alone.
    for (void* w = FrontWindow(); w != nullptr; w = NextWindow(w))
        if (IndexOfProcessWindow(w) != 0)
            return w == window;
    return false;
}

void* CurrentFormWindow()
{
    return sDelegate->CurrentFormWindow();
}

bool IsOtherWindowInFront()
{
    if (sDelegate->InternalDialogMode())
        return false;
    const ProcessWindowStack* stack = CurrentProcessWindowStack();
    void* form = CurrentFormWindow();
    for (void* w = FrontWindow(); w != nullptr; w = NextWindow(w)) {
        // Tested before the stack, because the form's window may be on the stack itself and would
        // otherwise count as another window in front of itself.
        if (w == form)
            return false;
        if (IndexOfProcessWindow(w) != 0 || w == stack->mainWindow)
            return true;
    }
    // The form's window was not met at all, which counts as being covered; an empty window list
    // ends here too.
    return true;
}

// --- the statement in the alert ---

bool ShowStatementInAlert(VariableOwner* dialog, const CodeTextRecord* record, int32_t* selectionStart,
    int32_t* selectionEnd)
{
    *selectionStart = 0;
    *selectionEnd = 0;
    if (record != nullptr) {
        if (!SetDialogText(dialog, record->text))
            return false;
        const int32_t length = record->text != nullptr && *record->text != nullptr ? TbGetHandleSize(record->text) : 0;
        // Both ends are brought inside the text and into order. For a length of 10, a range of 12
        // to 5 becomes 10 to 10.
        int32_t start = record->start < 0 ? 0 : (record->start > length ? length : record->start);
        int32_t end = record->end < start ? start : (record->end > length ? length : record->end);
        // Only an empty range at the end of the text is adjusted. For a length of 10, 9 to 9
        // becomes 9 to 10, and 10 to 10 becomes 9 to 9; an empty range further forward stays as it
        // is.
        if (start == end && length > 0) {
            if (end == length - 1)
                ++end;
            else if (end == length)
                start = end = length - 1;
        }
        *selectionStart = start;
        *selectionEnd = end;
        return true;
    }
    // Without a record only compiled code can name the place of the error. The selection stays 0
    // to 0 on this path.
    if (!CompiledCodeActive())
        return false;
    unsigned char method[256] = {0};
    int32_t statement = 0;
    if (!sDelegate->CompiledStatement(method, &statement))
        return false;
    // Builds two lines: the first list string with the method name, a return, then the second list
    // string with the statement number.
    unsigned char text[256] = {0};
    unsigned char part[256];
    GetListString(part, kCompiledLocationList, kCompiledMethodItem);
    Append(text, part);
    Append(text, method);
    const unsigned char lineBreak[] = {1, kReturn};
    Append(text, lineBreak);
    GetListString(part, kCompiledLocationList, kCompiledStatementItem);
    Append(text, part);
    // Sixteen bytes hold the longest 32-bit number, 11 characters with its sign, so the length
    // snprintf answers is what was really written.
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", int(statement));
    part[0] = uint8_t(length);
    std::memcpy(part + 1, digits, size_t(length));
    Append(text, part);
    Handle handle = nullptr;
    int16_t ignored = 0;
    PStrToNewHandle(text, &handle, &ignored);
    const bool shown = SetDialogText(dialog, handle);
    // SetDialogText works on a copy of its own, so this handle is released whether or not the text
    // was set.
    if (handle != nullptr)
        TbDisposeHandle(handle);
    return shown;
}

void VariableDisplayName(const unsigned char* name, unsigned char* out)
{
    EncodedVariableName encoded;
    // Only the odd kind codes 1, 3, 5 and 7 are looked up by address; other names are shown as
    // they stand.
    if (CompiledCodeActive() && DecodeVariableName(name, &encoded) && (encoded.kindCode & 1) != 0
        && encoded.kindCode <= 7) {
        int32_t address = encoded.number;
        // For these two kinds the number is an offset from the base of their variable block. The
        // sum is made unsigned so that it wraps, where signed overflow would be undefined.
        if (encoded.kindCode == kEncodedInterprocessOffset || encoded.kindCode == kEncodedProcessOffset)
            address = int32_t(uint32_t(address) + uint32_t(sDelegate->CompiledBase(encoded.kindCode)));
        unsigned char resolved[256] = {0};
        if (sDelegate->CompiledVariableName(address, resolved)) {
            const uint8_t length = resolved[0] > kMaxDisplayName ? kMaxDisplayName : resolved[0];
            out[0] = length;
            std::memcpy(out + 1, resolved + 1, length);
            return;
        }
    }
    // Also reached when the address has no known name, so the encoded name is then shown itself.
    // The output needs 81 bytes at most, the length byte and 80 characters.
    const uint8_t length = name[0] > kMaxDisplayName ? kMaxDisplayName : name[0];
    out[0] = length;
    std::memcpy(out + 1, name + 1, length);
}

// --- cursors and system ---

void ReleaseAnimatedCursors()
{
    // Disposes the list block alone; the cursor handles stored in it are not released here.
    if (AnimatedCursors != nullptr)
        TbDisposeHandle(AnimatedCursors);
    AnimatedCursors = nullptr;
}

void LoadAnimatedCursors()
{
    if (sDelegate->CursorsLocked())
        return;
    // The old list goes before the new one is looked for, so any failure below leaves
    // AnimatedCursors null. While the cursors are locked the old list stays in use.
    ReleaseAnimatedCursors();
    Handle stored = TbGetResource(kAnimatedCursorType, 0);
    if (stored == nullptr)
        stored = TbGetResource(kAnimatedCursorType, 2);
    if (stored == nullptr || *stored == nullptr || TbGetHandleSize(stored) < 2)
        return;
    int16_t frames;
    std::memcpy(&frames, *stored, sizeof frames);
    // The stored count is held to the frames really present: a resource of 34 bytes has room for 8
    // after its count word, so a count of 10 becomes 8.
    const int32_t held = (TbGetHandleSize(stored) - 2) / kStoredCursorFrameSize;
    if (frames < 0)
        frames = 0;
    if (frames > held)
        frames = int16_t(held);
    Handle list = NewHandleKeepErr(kCursorListHeader + frames * int32_t(sizeof(Handle)));
    if (list == nullptr)
        return;
    std::memset(*list, 0, size_t(TbGetHandleSize(list)));
    std::memcpy(*list, &frames, sizeof frames);
    for (int16_t i = 0; i < frames; ++i) {
        int16_t id;
        // The cursor id is the first half of each 4-byte frame, which follows the count word and
        // two more bytes; frame 1 has it at offset 8. The handles are dereferenced again in each
        // round, as TbGetCursor may allocate and move blocks.
        std::memcpy(&id, *stored + 2 + i * kStoredCursorFrameSize + 2, sizeof id);
        Handle cursor = TbGetCursor(id);
        std::memcpy(*list + kCursorListHeader + i * int32_t(sizeof(Handle)), &cursor, sizeof cursor);
    }
    AnimatedCursors = list;
}

Handle AnimatedCursorAt(int16_t frame)
{
    if (AnimatedCursors == nullptr || frame < 0)
        return nullptr;
    int16_t frames;
    std::memcpy(&frames, *AnimatedCursors, sizeof frames);
    // The count in the list's header bounds the index, so an animation can step until it gets
    // null.
    if (frame >= frames)
        return nullptr;
    Handle cursor;
    std::memcpy(&cursor, *AnimatedCursors + kCursorListHeader + frame * int32_t(sizeof(Handle)), sizeof cursor);
    return cursor;
}

bool IsRecentWindowsVersion()
{
    return SystemVersionClass == 7 || SystemVersionClass == 8;
}

// --- the keyed list ---

void AppendKeyedEntry(Handle list, const KeyedEntry& entry)
{
    if (list == nullptr)
        return;
    // The old size is the new entry's offset. Keys are not checked for duplicates: searching and
    // removing both take the first match, so an earlier entry hides a later one until it is
    // removed. When growing fails the list stays as it was.
    const int32_t size = TbGetHandleSize(list);
    if (SetHandleSizeKeepErr(list, size + kKeyedEntrySize) != kTbNoErr)
        return;
    std::memcpy(*list + size, &entry.key, 2);
    (*list)[size + 2] = char(entry.byte);
    (*list)[size + 3] = char(entry.spare);
}

void RemoveKeyedEntry(Handle list, int16_t key)
{
    if (list == nullptr || *list == nullptr)
        return;
    const int32_t entries = TbGetHandleSize(list) / kKeyedEntrySize;
    for (int32_t i = 0; i < entries; ++i) {
        int16_t entryKey;
        std::memcpy(&entryKey, *list + i * kKeyedEntrySize, 2);
        if (entryKey != key)
            continue;
        // The entries behind close the gap and keep their order; source and target overlap, hence
        // memmove. Removing index 1 of 4 moves 8 bytes from offset 8 to offset 4.
        std::memmove(*list + i * kKeyedEntrySize, *list + (i + 1) * kKeyedEntrySize,
            size_t(entries - i - 1) * kKeyedEntrySize);
        (void)SetHandleSizeKeepErr(list, (entries - 1) * kKeyedEntrySize);   // shrinking
        return;
    }
}

bool FindKeyedEntryByte(Handle list, int16_t key, uint8_t* byte)
{
    if (list == nullptr || *list == nullptr)
        return false;
    const int32_t entries = TbGetHandleSize(list) / kKeyedEntrySize;
    for (int32_t i = 0; i < entries; ++i) {
        int16_t entryKey;
        std::memcpy(&entryKey, *list + i * kKeyedEntrySize, 2);
        // The output byte is written only on a match, so a caller may preset it with a default.
        if (entryKey == key) {
            *byte = uint8_t((*list)[i * kKeyedEntrySize + 2]);
            return true;
        }
    }
    return false;
}
