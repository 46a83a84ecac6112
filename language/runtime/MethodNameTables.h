// Finding methods and plug-in commands by name: the structure's method
// table with its two sorted name indexes (all methods, and those whose
// tokenized code resource 'CCKQ' exists), the sorted list of named methods
// built from resource 'TPKQ' 0 with code loaded on first use, the plug-in
// command table with its sorted index of visible names, and forms by id.
// Names compare with CompareNameOrRef. What a missing resource, an empty
// table or a failed allocation gives is 0 or null; nothing is reported
// here. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// --- the method table ---
// Entries of 44 bytes, 1-based: name (Pascal, 32 bytes), id (s16) at 32,
// the group allowed to run it (s16) at 40.
constexpr int32_t kMethodEntrySize = 44;
constexpr int32_t kMethodEntryIdOffset = 32;
constexpr int32_t kMethodEntryGroupOffset = 40;
extern Handle MethodTable;
extern int16_t MethodTableCount;
// The sorted indexes of the method table: s16 entry positions, 0-based;
// null until built.
extern Handle MethodNameIndex;
extern Handle CompiledMethodNameIndex;

// The resource types of method code and of the named-method table.
constexpr uint32_t kMethodCodeResourceType = FourCC("CCKQ");
constexpr uint32_t kNamedMethodResourceType = FourCC("TPKQ");

// 1-based entry of the named method, 0 when none; compiledOnly keeps to
// methods whose code resource exists.
int16_t LookupMethodNumber(Handle table, int16_t count, const unsigned char* name, bool compiledOnly);
// 1-based entry of the first method with that id, 0 when none.
int16_t FindMethodIndexById(Handle table, int16_t unused, int16_t id);
int16_t MethodIndexFromId(int16_t id);
// Releases both indexes; with rebuild, builds them again. Either way the
// method list's change count moves.
void RebuildMethodNameIndex(bool rebuild);
uint64_t MethodListChangeCount();
// Whether the structure holds the code resource of a method id.
bool MethodCodeExists(int16_t id);

// --- the named method list ---
// Entries of 40 bytes sorted by name: name (32), s16 id, s16 statement
// count, the handle of the loaded code (null until first use).
constexpr int32_t kNamedMethodEntrySize = 32 + 2 + 2 + int32_t(sizeof(Handle));
Handle LoadNamedMethodList();
void FreeNamedMethodList(Handle list);
// The code of a named method (loaded and cached on first use), its
// statement count and id; null and both 0 when not found.
Handle FindNamedMethodCode(Handle list, const unsigned char* name, int16_t* count, int16_t* id);
// -1, 0 or 1 as the first name sorts before, with or after the second.
int CompareMethodTableNames(const unsigned char* a, const unsigned char* b);

// --- forms ---
// A table's form list: entries of 270 bytes with the form's id (s16) at 32.
constexpr int32_t kFormEntrySize = 270;
constexpr int32_t kFormEntryIdOffset = 32;
// 1-based position of the form searched from the end, 0 when none or for
// id 0.
int16_t FindFormIndexById(Handle formList, int16_t formId);

// --- plug-in commands ---
// Entries of 76 bytes beginning with the command's name; names that begin
// with '@' are hidden from lookup by name.
constexpr int32_t kPluginCommandEntrySize = 76;
extern Handle PluginCommandTable;
extern int16_t PluginCommandCount;

// What the name search needs of the loaded plug-ins, which the plug-in
// layer above provides through the delegate the composition root hands in.
// The null one knows no plug-in: a packed reference to a plug-in's command
// finds nothing.
class PluginCommandDelegate {
public:
    virtual ~PluginCommandDelegate() = default;
    // The plug-in found by its id and second key, or by its id alone; 0
    // when none.
    virtual int16_t FindPluginByKeys(int16_t key, int16_t secondKey) = 0;
    virtual int16_t FindPluginByKey(int16_t key) = 0;
    // The number a plug-in's commands are counted from (its first is that
    // plus one), and the plug-in of a command (0 when none).
    virtual int16_t FirstCommand(int16_t plugin) = 0;
    virtual int16_t PluginOfCommand(int16_t command) = 0;
};
class NullPluginCommandDelegate : public PluginCommandDelegate {
public:
    int16_t FindPluginByKeys(int16_t, int16_t) override { return 0; }
    int16_t FindPluginByKey(int16_t) override { return 0; }
    int16_t FirstCommand(int16_t) override { return 0; }
    int16_t PluginOfCommand(int16_t) override { return 0; }
};
// The delegate must outlive its use; the reset returns to the null one.
void SetPluginCommandDelegate(PluginCommandDelegate& delegate);
void ResetPluginCommandDelegate();
// The loaded plug-in with those keys, 0 when none (or no hooks).
int16_t FindPluginByKeys(int16_t key, int16_t secondKey);
int16_t FindPluginByKey(int16_t key);

// 1-based number of the plug-in command, 0 when none: a packed reference
// (byte 2, then the plug-in id and the command offset, and a second key in
// the 7-byte form) through the plug-in's keys, a name through the sorted
// index; convert compares each probed name in the native character set.
int16_t FindNameInSortedTable(const unsigned char* name, bool convert);
// Releases the table and its index.
void ReleasePluginCommandTable();
