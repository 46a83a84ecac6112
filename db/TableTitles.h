// Display titles of tables and fields: two program-wide lists (0 and 1) of
// per-table entries that the language's title commands fill; whatever shows
// a table or field name asks here and falls back to the structure's name
// when no title is set. Title commands take a lock that waits by yielding.
#pragma once

#include <cstdint>

class VTableDef;

// One table's titles.
struct TitleEntry;

void InitTitleLists();
void DisposeTitleLists();

TitleEntry* FindTableEntry(const VTableDef* definition, int16_t list);
// 1-based; -1 when absent.
int32_t IndexOfTableEntry(const VTableDef* definition, int16_t list);
// A new entry: no table title, field titles not set, not kept.
TitleEntry* FindOrCreateTableEntry(const VTableDef* definition, int16_t list);
// Drops the entries not kept and clears the mark of the others.
void PurgeUnkeptEntries(int16_t list);

// The entry's fields, for the title commands.
void SetTableTitle(TitleEntry* entry, const unsigned char* title);
// Stores a field's title (cut to 31 characters); the table then has field
// titles set.
void SetFieldTitle(TitleEntry* entry, int16_t field, const unsigned char* title);
// The table has field titles set, none yet.
void ClearFieldTitles(TitleEntry* entry);
void KeepTitleEntry(TitleEntry* entry);

// The entry at a 1-based place of the list (null outside it), its table
// and its table title (empty when none was set).
const TitleEntry* TitleEntryAt(int16_t list, int32_t index);
const VTableDef* EntryDefinition(const TitleEntry* entry);
void EntryTableTitle(const TitleEntry* entry, unsigned char* title);

// The entries a list holds; an entry's field titles in their order: the
// count (-1: none set) and each one (index from 0) with its field number.
int32_t CountTitleEntries(int16_t list);
int16_t EntryFieldTitleCount(const TitleEntry* entry);
bool EntryFieldTitleAt(const TitleEntry* entry, int16_t index, unsigned char* title, int16_t* field);

// Pascal names of at most 31 characters (32 bytes).
void GetTableDisplayName(const VTableDef* definition, unsigned char* name, int16_t list);
void GetFieldTitle(const VTableDef* definition, int16_t field, unsigned char* name, int16_t list);

// The key callback of the "Select Field" dialog: a Return typed on its
// list object "tFields" sets the dialog's accept flag, so that Return
// accepts the selected field.
void SelectFieldKeyFilter(bool* acceptFlag, const char* object, int16_t character);

// Serialises the processes that change the lists: waits by yielding while
// another process holds it.
void AcquireTitleLock();
void ReleaseTitleLock();
int16_t TitleLockHolder();
