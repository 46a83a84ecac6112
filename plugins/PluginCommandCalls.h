// The client's calls into loaded plug-ins' commands: the command a plug-in
// routine names, the call itself with the plug-in's resource file current and
// its group checked, and the language's road to them (a method that calls
// a plug-in command, by name or by its packed reference). A command found
// always belongs to a plug-in of the table: a lookup that would reach no
// plug-in (none is numbered 0) finds nothing. Layer: plugins.
#pragma once

#include <cstdint>

constexpr int16_t kPluginCommandMessage = 100;        // list 91: the plug-in or command cannot be called
constexpr int16_t kPluginErrUnknownCommand = -9939;
constexpr int16_t kPluginErrUnavailable = -9949;

// The command a routine names: routine id r not 0 selects the last loaded
// plug-in whose id is r and its command key (counted from 1); r = 0 selects
// the first command, of a loaded plug-in, whose number inside its plug-in
// is key. 0 when none.
int16_t FindPluginRoutineCommand(int16_t routineId, int16_t key);

// Calls command number command (1-based in the loaded command table) with
// the argument addresses and the result address. 0, or the error, which is
// also reported as a runtime error (message 100, with the plug-in's or the
// command's name) unless silent.
int16_t CallPluginCommandByIndex(int16_t command, void** arguments, int32_t count, void* result, bool silent);
// The routine's command, called as above; kPluginErrUnknownCommand (reported)
// when the routine names none.
int16_t CallPluginRoutine(int16_t routineId, int16_t key, void** arguments, int32_t count, void* result);

// The command of the name (Pascal; a packed reference is read as the
// language's name search reads it) among the loaded commands; 0 when none.
int16_t FindPluginCommandByName(const unsigned char* name);
// Calls the command of the name as CallPluginCommandByIndex does;
// kPluginErrUnknownCommand, reported with the name, when no loaded command
// has it.
int16_t CallPluginCommandByName(const unsigned char* name, void** arguments, int32_t count, void* result);

// What the language needs of a command: its plug-in, its result type and
// its parameter types (at most max of them); false for no such command.
bool PluginCommandSignature(int16_t command, int16_t* plugin, uint8_t* resultType, int16_t* parameterCount,
    uint8_t* parameterTypes, int32_t max);

// Hands the language the finding and the calling of plug-in commands from
// method code; the unregistering takes them back.
void RegisterPluginCommandCalls();
void UnregisterPluginCommandCalls();
