// What the server-message dispatcher and the runtime services need of the
// subsystems built above this layer: the scheduler and the application shell
// (process table, front process, wait flags, modal state, shutdown), the
// language runtime (definitions, method names, process contexts), the
// structure layer's users, the structure synchronisation, the design
// environment and the debugger. The application shell fills the table at
// start-up. The current and front process, the yield, the time-slice check,
// wait flags and a process's state come from the scheduler's table
// (framework/core/SchedulerHooks.h). Every unset hook has a harmless
// default, given beside it.
//
// It stays a table of routines rather than a delegate: its callers are the
// foundation's free routines (the server-message dispatcher, the modal
// sections, the process tear-down, the form-object records), which run
// from the toolbox's idle and message paths with no service object at hand.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct FormObjectRecord;
struct ServerMessage;

struct RuntimeServiceHooks {
    // --- scheduler and shell ---
    // The shell's special process (0 for none); unset: 0.
    int16_t (*specialProcess)(void* context);
    // The tear-down of the process table: the toolbox call the scheduler
    // patched is restored, its event handling shut down, every record of the
    // table disposed (count, record by index from 0, disposal), the table
    // disposed with its count set to 0, and the scheduler's last clean-up.
    // Unset: nothing, an empty table.
    void (*restorePatchedTrap)(void* context);
    void (*shutdownSchedulerEvents)(void* context);
    int16_t (*processTableCount)(void* context);
    void* (*processRecordAt)(int16_t index, void* context);
    void (*disposeProcessRecord)(void* record, void* context);
    void (*disposeProcessTable)(void* context);
    void (*schedulerFinalCleanup)(void* context);
    // The program's end (TerminateApplication, which does not return).
    // Unset: the program exits.
    void (*terminateApplication)(void* context);
    // The modal-section marker of the current process's language context
    // (-1 for none); unset: -1.
    int16_t (*modalSectionMarker)(void* context);
    // Clears the shell's modal flag. Unset: nothing.
    void (*clearShellModalFlag)(void* context);
    // The shell's mode handle: answers whether it exists, with its mode byte.
    // Unset: there is none.
    bool (*shellModeByte)(int8_t* modeByte, void* context);
    // The shell's mode switch; unset: off.
    bool (*shellModeSwitch)(void* context);
    // The program's own resource file (toolbox reference number, -1 when
    // not open); unset: -1.
    int16_t (*programResFile)(void* context);

    // --- language runtime ---
    // The two adjacent flag bytes of the process's language context; false
    // when it has none. Unset: none.
    bool (*languageContextFlags)(int16_t process, uint8_t flags[2], void* context);
    // Follows the related-table links of a reference token (40 bytes) to the
    // definition holding it; null when it cannot be resolved. Unset: null.
    Handle (*resolveRelatedFieldPath)(const uint8_t* token, int16_t* field, void* context);
    // Frees and, with rebuild set, rebuilds the method name indexes.
    void (*rebuildMethodNameIndex)(bool rebuild, void* context);
    // Refreshes the language's cached definitions.
    void (*refreshLanguageDefinitions)(void* context);

    // --- structure synchronisation ---
    // The periodic synchronisation of the structure's definitions and the
    // reset of its last synchronisation time. Unset: nothing.
    void (*syncStructureDefinitions)(void* context);
    void (*resetLastSyncTime)(void* context);
    // Refreshes a table definition's resource keeping what it keeps across
    // reloads, and updates what depends on it. Unset: the resource is
    // refreshed through the pseudo resource layer alone.
    void (*refreshTableDefinition)(Handle definition, void* context);

    // --- users ---
    // Whether the password system is on; unset: off.
    bool (*passwordSystemOn)(void* context);
    // The record of a user (numbers from 1) or group (-11, -12, ...); its
    // name is the Pascal string after its first 4 bytes. Unset: null.
    Handle (*userOrGroupRecord)(int16_t number, void* context);
    // With the password system off: the user number of a list entry (from 1;
    // 0 past the list) and the entry's name. Unset: an empty list.
    int16_t (*userNumberOfListIndex)(int16_t index, void* context);
    bool (*userListEntryName)(int16_t index, unsigned char* name, void* context);

    // --- design environment, connection, debugger ---
    // Refresh the design windows after messages of types 2, 4 (sub-kind 2),
    // 5 and 3. Unset: nothing.
    void (*explorerRefreshA)(Handle definition, int32_t value, void* context);
    void (*explorerRefreshB)(int32_t value, void* context);
    void (*explorerRefreshC)(int32_t value, void* context);
    void (*explorerRefreshD)(Handle definition, int32_t value, void* context);
    // The design environment's listener object, when one exists (messages of
    // type 7). Unset: there is none.
    void (*designListener)(int32_t value, void* context);
    // The resource-notification manager (messages of type 6). Unset: nothing.
    void (*resNotification)(const ServerMessage& message, void* context);
    // The runtime explorer forgets a chain of form objects before it goes.
    void (*debuggerForgetFormObjects)(FormObjectRecord* chain, void* context);

    // --- toolbox ---
    // The toolbox layer's per-slot initialisation that ToolboxInitFourSlots
    // calls for slots 0 to 3. Unset: nothing (our layer keeps no such slots).
    void (*toolboxSlotInit)(int32_t value, int16_t slot, void* context);

    void* context;
};

// Replaces the whole table.
void SetRuntimeServiceHooks(const RuntimeServiceHooks& hooks);
const RuntimeServiceHooks& CurrentRuntimeServiceHooks();
