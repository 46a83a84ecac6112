// What MemoryShortageHandler needs of the subsystems built above this layer:
// their release routines, reached through a table that the application shell
// fills at start-up, and the shell's state that the handler reads and sets
// (started marker, emergency reserve, memory-was-short flag, minimum amount).
// An unset routine frees nothing; an unset question answers "no". Whether
// the scheduler is busy comes from its table (framework/core/SchedulerHooks.h).
//
// It stays a table of routines rather than a delegate: the handler runs
// inside a failing allocation of the toolbox layer, as a free routine with
// no service object at hand.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct MemoryShortageHooks {
    // The tool-window toolkit's picture and icon caches; answer bytes freed.
    int32_t (*releasePictureCache)(int32_t bytes, void* context);
    int32_t (*releaseIconCache)(int32_t bytes, void* context);
    // The pseudo resource manager's purgeable data (PseudoPurgeMemory).
    int32_t (*purgePseudoResources)(int32_t bytes, void* context);
    // When a resource file of the program is open: write its changes with the
    // scheduler held on the current process, release every loaded resource
    // of it and answer the bytes of their data; the current file is restored.
    int32_t (*releaseProgramResources)(int32_t bytes, void* context);
    // Calls the plug-ins' memory callback with messageKind when one is
    // installed; answers whether it was called.
    bool (*callPluginMemoryCallback)(int16_t messageKind, void* context);
    // The web server's two caches.
    int32_t (*releaseWebCacheA)(void* context);
    int32_t (*releaseWebCacheB)(void* context);
    // The drawing layer's cached form-object data (ReleaseFormDrawingCaches);
    // a positive answer means something was released.
    int32_t (*releaseFormDrawingCaches)(int32_t mode, int32_t flag, void* context);
    // For every live language process with a current record context: make it
    // current, release the selection caches of each of its tables
    // (FlushSelectionCache) and answer the bytes; the current process is
    // restored.
    int32_t (*flushSelectionCaches)(int32_t bytes, void* context);
    // The debugger's caches, given the bytes freed so far and the amount
    // wanted; answers the bytes it freed itself.
    int32_t (*debuggerReleaseMemory)(int32_t freedSoFar, int32_t wanted, void* context);
    // Holds the scheduler on the current process with the active process set
    // to 0, shows the out-of-memory alert (dialog 900) in front of all windows
    // until its button is hit, then restores port, active process and
    // scheduler flags.
    void (*showOutOfMemoryAlert)(void* context);

    void* context;
};

// The value of gFrameworkStartedMarker once the framework has started.
constexpr int32_t kFrameworkStartedMarker = 0x44440502;
// The smallest amount the handler tries to free, as the shell configures it.
constexpr int32_t kDefaultMemoryShortageMinimum = 65536;
// The message kind the plug-ins' memory callback receives.
constexpr int16_t kPluginMessageMemoryShort = 6;

// Replaces the whole table; every later call of the handler uses the copy.
void SetMemoryShortageHooks(const MemoryShortageHooks& hooks);
// The table in effect, for a subsystem that adds its routines to it.
const MemoryShortageHooks& CurrentMemoryShortageHooks();

// Set to kFrameworkStartedMarker by the framework start-up; the handler does
// nothing before.
extern int32_t gFrameworkStartedMarker;
// The emergency reserve the shell allocates; given up as a last resort (the
// handler disposes it and sets the variable to null).
extern Handle gEmergencyReserve;
// Set when the reserve was given up; the shell re-creates the reserve and
// clears it.
extern bool gMemoryWasShort;
// The handler frees at least this many bytes when it can.
extern int32_t gMemoryShortageMinimum;
// Tick count of the handler's last call.
extern uint32_t gLastMemoryShortageTicks;
