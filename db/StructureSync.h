// Keeping the client's structure in line with the server's: every 600
// ticks at most, a synchronisation asks the server for its pending
// resource-change notices (request 41), reads the table list and every
// table's definition again from the client's copy of the structure file,
// appends the tables the server gained and gives a changed table its new
// definition in place; every process's table states are then refitted
// (RefitTableStates). Between two synchronisations a call costs one tick
// comparison, so the layer calls it freely before record operations.
//
// Also the helpers that find a table or a field context from a
// definition. The structure and the source are the caller's (the database
// opening sets them); definitions replaced by a synchronisation stay alive
// until the source is set again, so pointers into them never dangle.
#pragma once

#include <cstdint>

class VStructure;
class VStructureSource;
class VTableDef;
struct FieldContextBlock;
struct TableState;

// Ticks between two synchronisations.
constexpr uint32_t kStructureSyncInterval = 600;

// What the synchronisation needs of the layers above (whether it is
// suspended, the structure lock, the scheduler hold) comes through the
// database client delegate (DatabaseClientHooks.h).

// The structure to keep up to date (the one the layer's states describe,
// DatabaseStructure) and where the server's resources are read from. Null
// for either: no synchronisation. Releases the definitions earlier
// synchronisations replaced and restarts the interval.
void SetStructureSyncSource(VStructure* structure, VStructureSource* source);
// The next call synchronises whatever the interval says.
void ForgetLastStructureSync();
// The number of synchronisations that ran (for the tests and statistics).
int32_t StructureSyncCount();

// --- synchronisation ---
void SyncStructureDefinitions();
void SyncStructureDefinitionsB(int32_t ignored);
void SyncStructureDefinitionsC();
void SyncStructureDefinitionsCore();
// Reads the table list again; appends the tables the server gained. True
// when the list did not change.
bool ReloadTableList();
// The states of every process after the table list grew from oldCount.
bool AddNewTables(int16_t oldCount);
// Reads the table's definition again; when it changed, refits the states.
void RefreshTableDef(int16_t table);
// Refits every process's states of the table owning the definition, or of
// every table.
void UpdateRecordBuffersForDef(const VTableDef* definition);
void UpdateAllRecordBuffers();
// Refits one table state to its table's definition as the structure now
// holds it (the record buffer itself follows its definition on access).
void UpdateRecordBuffer(TableState& state);

// --- definitions and contexts ---
// The definition among definition and its subtables (recursively) that
// has target as a subtable; null when none.
const VTableDef* FindTableDefContaining(const VTableDef* definition, const VTableDef* target);
// The same search over every table of the structure.
const VTableDef* FindParentDef(const VTableDef* target);
// The table whose definition is the given one or holds it among its
// subtables; 0 when none.
int16_t TableNumberOfDef(const VTableDef* definition);
// The running process's field context block of a subtable definition.
FieldContextBlock* FindSubtableContext(const VTableDef* subtable);
// Walks the many-to-one relations and subtables of the definition: tables
// are marked in visited (256 bits) as they are walked, and every table that
// leads to a member of set is added to it. True when the definition reaches
// a member of set.
bool MarkReachableTables(uint8_t set[32], uint8_t visited[32], const VTableDef* definition);
