// The spelling commands of the language: the dictionary language of the
// spelling engine (SpellEngine.h). One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandSetSpellingDictionary = 904;

// Language code: the engine opens that language's dictionaries; OK is 1
// when it did, 0 when the code is not supported or its dictionary is
// missing (and without an argument).
void CmdSetSpellingDictionary(CommandFrame* frame);

void RegisterSpellingCommands();
