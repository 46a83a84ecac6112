// Small runtime services on the files layer: tearing the process table down
// and quitting, ending a process's modal section, keeping the project-method
// list's count current, copying typed value records, the current user's
// name, the liveness of other processes, running a routine with the
// program's resource file current, the shell's mode questions and the design
// toolbox windows' process-wide values. What they need of the scheduler, the
// shell and the language runtime comes through RuntimeServiceHooks.h.
#pragma once

#include "platform/toolbox/TbTypes.h"

// --- processes and shutdown ---

// Restores the toolbox call the scheduler patched, shuts its event handling
// down, disposes every process record and the table (count 0), and ends with
// the scheduler's last clean-up.
void DisposeAllProcesses();
// The framework's shutdown, then the program's end; does not return.
[[noreturn]] void ShutdownFrameworkAndQuit();

// The framework's shutdown lives above this layer; its start-up hands it in
// here so that ShutdownFrameworkAndQuit can run it. The null one shuts
// nothing down (nothing was started).
class FrameworkShutdownHandler {
public:
    virtual ~FrameworkShutdownHandler() = default;
    virtual void ShutDown() = 0;
};
class NullFrameworkShutdownHandler final : public FrameworkShutdownHandler {
public:
    void ShutDown() override {}
};
// The handler must outlive its use; Reset returns to the null one.
void SetFrameworkShutdownHandler(FrameworkShutdownHandler& handler);
void ResetFrameworkShutdownHandler();

// Open modal sections of all processes. The code that opens a section
// raises it; EndProcessModalSection lowers it.
extern int16_t gModalSectionCount;
// When the current process's language context marks a modal section, lowers
// the count (never below 0) and, when it drops from 1 to 0, clears the
// shell's modal flag; then checks the time slice.
void EndProcessModalSection();

// The process exists, has not ended, carries the scheduler's active mark, and
// is neither the current, the front nor the shell's special process.
bool IsOtherLiveProcess(int16_t process);

// --- the project-method list ---

// The structure's method list resource: 44-byte entries (name as a 32-byte
// Pascal string, code resource id at 32, flags at 34).
constexpr uint32_t kMethodListType = FourCC("TPKQ");
constexpr int16_t kMethodListID = 0;
constexpr int32_t kMethodListEntrySize = 44;

// Entries of the project-method list as last counted.
extern int16_t gProjectMethodCount;
// Unless natively compiled code runs: refreshes the method list resource of
// the current pseudo file's chain, stores its entry count and, when the list
// changed, has the method-name index rebuilt.
void RefreshMethodListCount();
// Forgets the counted list (when the structure closes): count 0, and the next
// count rebuilds the index.
void ResetMethodListCount();

// --- typed value records ---

// A type byte, a flag byte, then a payload whose form depends on the type.
constexpr int32_t kTypedValueRecordSize = 260;
constexpr int32_t kTypedValueTypeOffset = 0;
constexpr int32_t kTypedValueFlagsOffset = 1;
constexpr int32_t kTypedValuePayloadOffset = 2;
// Type 2: s16 text length, then the handle of exactly the characters.
constexpr int32_t kTypedValueTextLengthOffset = 2;
constexpr int32_t kTypedValueTextHandleOffset = 4;
// Type 3: s16 element count, then the 16-bit elements.
constexpr int32_t kTypedValueCountOffset = 2;
constexpr int32_t kTypedValueElementsOffset = 4;
constexpr int32_t kTypedValueMaxElements = (kTypedValueRecordSize - kTypedValueElementsOffset) / 2;

struct TypedValueRecord {
    uint8_t bytes[kTypedValueRecordSize];
};

// Copies the type and flag bytes, then by type: 0 one byte; 1 and 13 a real
// (8 bytes); 2 the text length and a new copy of the text's handle (null
// when the copy fails, the error in LastToolboxError); 3 the element count
// and that many elements (a count outside 0 .. kTypedValueMaxElements is
// copied as 0, with no elements); 9, 26 and 35 a 32-byte name, a 32-bit value, a flag byte and, when
// the flag is 0, a 16-bit value; 11, 22 and 36 a 32-byte name; 23 and 27 two
// bytes and an 82-byte string; 8, 10 and 37 to 255 the whole record; other
// types nothing more. The destination's other bytes are left as they are;
// what it held before is not released.
void CopyTypedValue(const TypedValueRecord* source, TypedValueRecord* destination);

// --- users ---

constexpr int32_t kUserNameMaxLength = 80;
// The current process's user's name (a Pascal string of at most 80
// characters) from the user list; with the password system off, the name of
// the current user's list entry; empty when there is none.
void GetCurrentUserName(unsigned char* destination);

// --- routines ---

using RuntimeRoutine = void (*)(void* argument);
// Do-nothing callbacks.
void EmptyCallback();
void EmptyArgumentCallback(void* argument);
// Runs the routine with the program's own resource file current, then makes
// the previous file current again. Without that file, the routine runs with
// the current file as it is.
void CallWithResFile(void* argument, RuntimeRoutine routine);
void CallRoutine(void* argument, RuntimeRoutine routine);
// The toolbox layer's slot initialisation with the value for slots 0 to 3.
void ToolboxInitFourSlots(int32_t value);

// --- the shell's mode ---

// Whether a process runs (not the scheduler) and one of the two adjacent
// flag bytes of its language context is set.
bool ProcessHasContextFlags();
// Without the shell's mode handle, its mode switch; with it, by the mode
// byte: -1 answers false while the switch is off and otherwise as 2 and 3
// do; 2 and 3 answer true unless ProcessHasContextFlags; any other false.
bool ShellModeAllows();
// True without the mode handle or when its byte is not 0.
bool ShellModeByteSet();

// --- the design toolbox windows' process-wide values ---

int32_t GetToolkitValue();
void SetToolkitValueA(int32_t value);
void SetToolkitValueB(int32_t value);
int32_t GetToolkitValueB();
