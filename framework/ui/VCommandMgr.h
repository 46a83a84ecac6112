// The numbered commands of one owner (a dialog, a dock view, a plug-in area),
// command n at position n - 1 of a locked array in a movable block (empty
// positions are null), loaded from 'XCOM' resources. Commands 1 to 7 are the
// edit commands undo, redo, cut, copy, paste, clear and select all; missing
// commands answer neutral values.
#pragma once

#include "framework/core/VObject.h"

class VCommand;
class VResourceFile;
class VString;

constexpr uint32_t kCommandResourceType = FourCC("XCOM");
// Size of an 'XCOM' entry: a 32-bit command number and a 32-byte Pascal name.
constexpr int32_t kCommandEntrySize = 36;
constexpr int32_t kCommandNameSize = 32;
// Room reserved beyond the largest number while a table loads.
constexpr int32_t kCommandReserveSlack = 100;

// The edit commands and their bits in an edit mask (bit n - 1 for command n).
constexpr int32_t kCommandUndo = 1;
constexpr int32_t kCommandRedo = 2;
constexpr int32_t kCommandCut = 3;
constexpr int32_t kCommandCopy = 4;
constexpr int32_t kCommandPaste = 5;
constexpr int32_t kCommandClear = 6;
constexpr int32_t kCommandSelectAll = 7;
constexpr int32_t kEditCommandCount = 7;

class VCommandMgr : public VObject {
public:
    // Empty, or loaded from 'XCOM' id of the file.
    VCommandMgr(VResourceFile* file = nullptr, int16_t id = 0);
    ~VCommandMgr() override;
    VCommandMgr(const VCommandMgr&) = delete;
    VCommandMgr& operator=(const VCommandMgr&) = delete;

    // Replaces every command with those of 'XCOM' id; a negative entry is a
    // group whose members come from the 'XCOM' resource named by the
    // entry's name. A missing resource leaves the manager empty.
    void LoadFromResource(VResourceFile* file, int16_t id);
    // Null outside 1 to the count.
    VCommand* GetCommand(int32_t number) const;
    int32_t GetCount() const { return fCount; }
    // Stores the command as number n (deleting one there before); false
    // when there is no room for n.
    bool SetCommand(int32_t number, VCommand* command);
    // Room for commands up to n; true when possible.
    bool Reserve(int32_t n);
    void DeleteAll();
    bool IsCommandEnabled(int32_t number) const;

    VCommand* GetUndoCommand() const { return GetCommand(kCommandUndo); }
    VCommand* GetRedoCommand() const { return GetCommand(kCommandRedo); }
    VCommand* GetCutCommand() const { return GetCommand(kCommandCut); }
    VCommand* GetCopyCommand() const { return GetCommand(kCommandCopy); }
    VCommand* GetPasteCommand() const { return GetCommand(kCommandPaste); }
    VCommand* GetClearCommand() const { return GetCommand(kCommandClear); }
    VCommand* GetSelectAllCommand() const { return GetCommand(kCommandSelectAll); }
    bool CanUndo() const { return IsCommandEnabled(kCommandUndo); }
    bool CanRedo() const { return IsCommandEnabled(kCommandRedo); }
    bool CanCut() const { return IsCommandEnabled(kCommandCut); }
    bool CanCopy() const { return IsCommandEnabled(kCommandCopy); }
    bool CanPaste() const { return IsCommandEnabled(kCommandPaste); }
    bool CanClear() const { return IsCommandEnabled(kCommandClear); }
    bool CanSelectAll() const { return IsCommandEnabled(kCommandSelectAll); }
    // The enabled flags of commands 1 to 7 as a mask.
    int32_t GetEditMask() const;
    // Names commands 1 and 2 by the titles (null: unchanged), then, when
    // force is set or the mask differs from the current state, enables each
    // edit command by its bit and answers true.
    bool SetEditCommands(int32_t mask, const VString* undoTitle, const VString* redoTitle, int16_t force);

private:
    // Reads the entries of one 'XCOM' handle; group (when not null) takes
    // every command made as a member. Answers false once a reservation failed.
    bool LoadEntries(VResourceFile& file, Handle resource, VCommand* group, int32_t& largest);
    void Shrink(int32_t count);

    int32_t fCount = 0;
    VCommand** fCommands = nullptr;
    Handle fHandle = nullptr;
};
