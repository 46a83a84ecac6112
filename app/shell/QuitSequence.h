// The one way a session closes: QuitApplication runs the database's exit
// method, asks every other language process to end (forcing those that do
// not within 780 ticks), ends the main process's context and releases the
// session's state in a fixed order. EndProcessContext tears down the
// language context of one process. The state the steps release belongs to
// later subsystems, whose parts the SessionLayers (SessionLayers.h) carry
// out; the null ones have nothing to release. One thread.
#pragma once

#include "process/ProcessScheduler.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class taskuser;

// The exit method: running, and its handshake with the body that runs it
// (0 idle, 1 started, 2 finished).
extern bool ExitMethodRunning;
extern int16_t ExitMethodHandshake;
// Called by the exit method's body when the method is done: the handshake
// ends and the process waiting for it in the quit sequence wakes.
void EndExitMethodHandshake();

// Ticks of the quit loop: asked processes are asked to abort after the
// first, forced to end after the second.
constexpr uint32_t kQuitAbortTicks = 600;
constexpr uint32_t kQuitForceTicks = 780;

// proceed false only records a quit for good (nothing is closed); true
// runs the close steps. A quit that arrives while one runs: on the main
// fiber it returns at once; inside a process it ends that process (and
// does not return) or, when the process's context has ended, waits by
// yielding for the running quit to finish.
void QuitApplication(bool proceed);

// Makes context n current, tears it down, marks it ended and makes the
// previous context current again, which it returns. 0, a context that has
// ended or a number outside the list does nothing.
taskuser* EndProcessContext(int16_t n);

// Stops language process n from outside (the process viewer of the
// developer tools): marks it aborted and lets it run until it ends by
// itself, yielding meanwhile; one that has not ended after kAbortGraceTicks
// (it waits in a modal dialog, say) is ended by force. A process that has
// ended or has no language context is left alone; so is the running one.
void AbortLanguageProcess(int16_t n);
// How long a stopped process is given to reach its next statement.
constexpr uint32_t kAbortGraceTicks = 780;

// The close steps; a step may clear *proceed, and the steps after a
// cleared one are skipped by QuitApplication.
void PrepareQuit(bool quitForGood, bool* proceed);
void EndOtherProcesses(bool quitForGood, bool* proceed);
void CloseDatabaseSteps(bool quitForGood, bool* proceed);
void CloseStructureFiles(bool quitForGood, bool* proceed);
void ReleaseGlobalServices(bool quitForGood, bool* proceed);
void RunExitMethod();
void UnloadPlugins();

// The selection of a table with subtables holds, per subtable field, the
// selection of that field's subtable; the database client knows where, and
// answers it through childOf (null: none). Releases the subtables'
// selections, deepest first, then disposes the selection itself. A null
// selection does nothing; a null definition releases the selection alone.
class VTableDef;
using SubtableSelectionLookup = Handle (*)(Handle selection, int16_t field, void* context);
void ReleaseSubtableSelections(const VTableDef* descriptors, Handle selection, SubtableSelectionLookup childOf,
    void* context);
