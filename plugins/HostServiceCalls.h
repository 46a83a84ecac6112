// The host entry point's answers outside records, fields and the language:
// the plug-in table, processes, the language semaphores, dialog contexts
// over the calling process's variables, pseudo resource files, text and
// value conversions, handle services and file digests. Each reads its
// arguments from the call block and writes its results and error there;
// every length, index and handle a plug-in puts into the block is checked
// before it is used. Addresses (sources, destinations, data addresses)
// travel in the block's pointer-sized fields (`pointer`, `dataHandle`),
// never in the 32-bit parameters. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

// Language semaphores: 602 test and set, 603 clear, 604 owner. Served
// before the entry point's common steps.
void HostSemaphoreCall(int16_t selector, HostParamBlock& block);
void HostSemaphoreValueCall(HostParamBlock& block);

// The plug-in table and the plug-in being called.
void HostCurrentPluginCall(HostParamBlock& block);
void HostFindPluginCall(HostParamBlock& block);
void HostPluginInfoCall(HostParamBlock& block);
void HostValueKindCall(HostParamBlock& block);

// Processes.
void HostProcessInfoCall(HostParamBlock& block);
void HostCountProcessesCall(HostParamBlock& block);
// Selector 178: whether the program shows its own toolbar (param1) and its
// height (param2, kAppToolbarHeight; both 0 when hidden).
constexpr int32_t kAppToolbarHeight = 55;
void HostToolbarStateCall(HostParamBlock& block);
// The toolbar shown (param1 1), hidden (0) or turned over (2).
void HostShowToolbarCall(HostParamBlock& block);
// The front visible window the window table knows (420), into `pointer`.
void HostFrontWindowCall(HostParamBlock& block);
// The windows of process param1 activated (97; nothing for a process that
// is not running); window `pointer` brought to the front and activated for
// its process (421; -1 for a window the window table does not know).
void HostActivateProcessWindowsCall(HostParamBlock& block);
void HostActivateWindowCall(HostParamBlock& block);
// The value the framework keeps for the connection code: set (183) from
// and read (184) into `pointer`.
void HostSetSharedValueCall(HostParamBlock& block);
void HostGetSharedValueCall(HostParamBlock& block);
// The host setting word (426, into param4) and the program's instance
// handle (432, into param1): both 0 here.
void HostSettingWordCall(HostParamBlock& block);
void HostInstanceHandleCall(HostParamBlock& block);
// The current user's number (400) and name (403), the process's default
// table (523), and the retired record-list handle (129, always 0).
void HostCurrentUserNumberCall(HostParamBlock& block);
void HostCurrentUserNameCall(HostParamBlock& block);
void HostDefaultTableCall(HostParamBlock& block);
void HostNoHandleCall(HostParamBlock& block);
// The name of language command `wordValue` (507, into the short text;
// empty for 0 or less) and the number of the command named `name` (506,
// into param1; 0 when none).
void HostCommandNameCall(HostParamBlock& block);
void HostCommandNumberCall(HostParamBlock& block);
// The language's symbol string param1 (1 to 46) into `name`, or for 47
// the first number-format character; -1 for other numbers (505).
void HostSymbolStringCall(HostParamBlock& block);

// Dialog contexts: a context shares the calling process's variables.
void HostNewDialogContextCall(HostParamBlock& block);
void HostCloseDialogCall(HostParamBlock& block);
void HostDialogGetLongCall(HostParamBlock& block);
void HostDialogSetLongCall(HostParamBlock& block);
void HostDialogGetRealCall(HostParamBlock& block);
void HostDialogSetRealCall(HostParamBlock& block);
void HostDialogGetTextCall(HostParamBlock& block);
void HostDialogSetTextCall(HostParamBlock& block);
void HostDialogArraySizeCall(HostParamBlock& block);
void HostDialogSwitchGetCall(HostParamBlock& block);
void HostDialogSwitchSetCall(HostParamBlock& block);

// Pseudo resource files.
void HostCountResourcesCall(HostParamBlock& block);
void HostCountResourceTypesCall(HostParamBlock& block);
void HostStructureResourceFileCall(HostParamBlock& block);
void HostUseResourceFileCall(HostParamBlock& block);

// Structure, methods and variables.
void HostConstantOneCall(HostParamBlock& block);
void HostMethodNameCall(HostParamBlock& block);
void HostSameVariableCall(HostParamBlock& block);

// Utilities.
void HostValueToTextCall(HostParamBlock& block);
void HostTextToValueCall(HostParamBlock& block);
void HostConvertTextCall(HostParamBlock& block);
void HostHandleServiceCall(HostParamBlock& block);
void HostProgramFolderCall(HostParamBlock& block);
void HostFileDigestCall(HostParamBlock& block);
// The structure's path in the preferences folder (411: folder 5's path
// and the open structure's name, each followed by a separator) and the path of a client folder (427:
// kind param1 0 to 5, created when param2 is 1, when param3 is 'GKQF';
// else folder 5), into `name` (empty when there is none).
void HostStructurePreferencesPathCall(HostParamBlock& block);
void HostClientFolderPathCall(HostParamBlock& block);
// The path of client folder `param1` (created when `param2` is set) into
// `name`, at most 247 characters, empty for an unknown number; no path
// object in `pointer` (551).
void HostClientFolderCall(HostParamBlock& block);
// The handle at `pointer` of 8-byte reals made a new handle of the
// program's 10-byte stored reals (156), or back (157); bytes past the last
// whole real are left out. The new handle replaces `pointer`; error -108
// when it cannot be made, -109 without a handle.
void HostRealsToExtendedCall(HostParamBlock& block);
void HostExtendedToRealsCall(HostParamBlock& block);
// The host globals a plug-in would install or pass back (69 the
// memory-shortage handler, 113 the per-table record list, 159 and 163 two
// global blocks): this program hands none out, so the handles answer null
// (and 114's two host flags change nothing). A plug-in written for them
// gets nothing to poke into the program's memory.
void HostNoGlobalCall(HostParamBlock& block);

// The keyboard-mapping preferences as a new mapping record in `pointer`
// (598: the caller owns it and its entries handle; the defaults and no
// entries when there is no file), or as a new VKeyboardSettings object
// built from that record (591: the caller owns it).
void HostKeyboardMappingRecordCall(HostParamBlock& block);
void HostKeyboardSettingsCall(HostParamBlock& block);
// Dialect-table entry `param1` (0-based) copied into the handle `pointer`,
// which must hold a whole entry (595): error 1 for no such entry, -1 for a
// handle that is none or too small. 596 releases nothing (see there).
void HostDialectEntryCall(HostParamBlock& block);
void HostReleaseIntlObjectCall(HostParamBlock& block);

// Windows the window table knows (an unknown `pointer` answers -1): the
// owner made process `param1` (92); activated for its owner, at once when
// `switch1` is set (418); its second (419) or first (422) state byte into
// `switch1` (0xFF for an unknown window). 161 answers no native window and
// no device context: this program has neither.
void HostSetWindowProcessCall(HostParamBlock& block);
void HostActivateWindowWithFlagCall(HostParamBlock& block);
void HostWindowSecondStateCall(HostParamBlock& block);
void HostWindowFirstStateCall(HostParamBlock& block);
void HostNativeWindowCall(HostParamBlock& block);

// The first `param1` bytes of the handle `dataHandle` compressed (`switch1`
// 0) or expanded to `param4` bytes (`switch1` 1), by LZ3a when `pointer` is
// 1, else by LZSS; the result replaces the handle's bytes and its size goes
// to `longValue` (0 when the memory ran out). A handle that is none, a
// length past its end or bytes that do not expand answer an error (441).
void HostCompressMemoryCall(HostParamBlock& block);

// Internals this program does not hand out, answered as a host without
// them answers (each says why): routine addresses (401, -1), the shared
// memory block (433), the spelling library (565), the form wizard's
// samples (593, -108); the toolbox event traps (143, 144), which are
// always the scheduler's here.
void HostNoRoutineAddressesCall(HostParamBlock& block);
void HostNoSharedMemoryCall(HostParamBlock& block);
void HostNoSpellLibraryCall(HostParamBlock& block);
void HostNoFormWizardSamplesCall(HostParamBlock& block);
void HostNoEventTrapsCall(HostParamBlock& block);
// The callback slot exchanged with `pointer` (436).
void HostExchangeCallbackSlotCall(HostParamBlock& block);
// `param2` = the stack the calling process has left; below `param1` the
// abort alert is shown and the error is -9996 (255).
void HostStackLeftCall(HostParamBlock& block);
// The project methods the user may run (group 0 or one of the user's): the
// names list in `pointer` (16-bit entry size 32, names of 32 bytes from
// offset 34), their ids in `dataHandle` (16 bits each after a first word
// 0), their number in `param2`; -108 when memory is short (442).
void HostShowableMethodsCall(HostParamBlock& block);
// The next window's kind by the caller's number 0 to 11 (357).
void HostNextWindowKindCall(HostParamBlock& block);

// Process `param1`'s forms take the outside-call event at their next idle
// (-1: every process's), 135; the flag a method keeps with the process-flag
// commands of process `param1` (0: the calling one) into `switch1` (0 for
// an unknown process), 414; the event record in the handle `pointer` queued
// for process `param1`, 165; no text-edit record (81, `pointer` null).
void HostCallProcessCall(HostParamBlock& block);
void HostProcessFlagCall(HostParamBlock& block);
void HostPostEventCall(HostParamBlock& block);
void HostNoTextEditRecordCall(HostParamBlock& block);

// This computer's addresses from the TCP component into the handle
// `pointer` (at most `param2` of them; `param3` its result, `param4` their
// number), -1 without the component or a handle (437).
void HostComputerAddressesCall(HostParamBlock& block);
// One of two hook routines kept (168: `param1` 1 or 2, else -2; -3 when
// kept already). 440: 'dirt' answers -50 (no design process here), 'smec'
// takes the modal owner slot for `pointer` (-1 when taken, for no window or
// with bit 15 of `param2`), other codes 0.
void HostInstallHookCall(HostParamBlock& block);
void HostEditorStateCall(HostParamBlock& block);
// Names never resolve through a compiled name table (532: -1; no compiled
// code runs here); keyboard settings objects from a plug-in are refused
// (592: -1; nothing for a null one), see there.
void HostNoCompiledNamesCall(HostParamBlock& block);
void HostSaveKeyboardSettingsCall(HostParamBlock& block);

// Whether the calling process is the design environment's (the selectors
// that act on its records then do nothing). This client runs no design
// environment process.
bool HostCallerIsDesignProcess();

// The host's one-byte dialog switch (selectors 256 and 257).
uint8_t HostDialogSwitch();

// Sizes the answers are held to.
constexpr int32_t kHostHandleMax = 64 * 1024 * 1024;   // handle service: a new or resized handle
constexpr int32_t kHostConvertMax = 32000;             // text conversions into a new handle

// The text in the handle `pointer` (up to its first zero byte; the host
// keeps a copy) opened with the desktop's opener (264): a web address when
// param1 is 'URL ' (its path part percent-encoded, or as it stands when
// param2 is non-zero; KQ_WEB_BROWSER names another browser), else a
// document (KQ_FILE_BROWSER another opener). The opener gets it as its one
// argument, never through a shell; a text that starts with '-' (an option
// to it) or no opener started answers -1.
void HostShellOpenCall(HostParamBlock& block);
// The stored document file (115): the structure is the server's, so there
// is no file of it here: `name` its name, type, volume and folder (`position`) 0, and
// no native path for 'PATH' (-1).
void HostStoredDocumentCall(HostParamBlock& block);
// The server connection dialog (552), shown again until the chosen
// server's address resolves or the user cancels: the server's name from
// the block's offset 10 (the bytes of `name`) as a zero-terminated text,
// and a new 256-byte handle in `pointer` holding the resolved address text
// (length-prefixed; a handle, so that 434 disposes of it); none resolved:
// a null `pointer` and -1.
void HostServerConnectionCall(HostParamBlock& block);
