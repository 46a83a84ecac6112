// The spelling engine: one Hunspell instance for the whole program, opened
// for a language with its main dictionary, the word lists of the engine
// folder and of the language's sub-folder (".txt" files, one word a line)
// and the user's personal dictionary ("perso" + the language code in
// decimal + ".dic" in the user's folder, one word a line, appended to by
// SpellAddWord). Language codes: the high 16 bits name the language (1
// English, 2 German, 3 Spanish, 4 French, 9 Norwegian, ...), the low 16 a
// variant. The engine also keeps, while it runs, the words to ignore and the
// automatic replacements a check asks for. Where the engine folder lacks the
// language's dictionary, the engine stays off and every check finds nothing.
//
// The host names the folders (VSpellEngineHost); with none set, the engine
// folder is the system's Hunspell folder and there is no user folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The host's answers; the null host spells out the defaults.
class VSpellEngineHost {
public:
    virtual ~VSpellEngineHost() = default;
    // The folder of the dictionaries and word lists ("" : no engine).
    virtual std::string GetEngineFolder() const { return "/usr/share/hunspell"; }
    // The folder of the personal dictionary ("" : none).
    virtual std::string GetUserFolder() const { return {}; }
    // The language a first use opens.
    virtual int32_t GetDefaultLanguage() const { return 0x10000; }
};

// Hands the host (not owned; null: the defaults) to the engine module.
void SpellEngineSetHost(VSpellEngineHost* host);

// The first call opens the default language; answers whether the engine runs.
bool SpellEngineEnsure();
// Opens the engine for the language (0: the host's default) unless it runs;
// answers whether it runs.
bool SpellEngineConnect(int32_t language);
// Opens the engine for the language: started, its word lists and the
// personal dictionary opened; anything failing shuts it down (false).
bool SpellEngineLoad(int32_t language);
// The steps of the opening and the closing: 0 when done.
std::string SpellGetEngineFolder();
int16_t SpellEngineStart(int32_t language);
int16_t SpellOpenDictionaries(const std::string& folder, int32_t language);
int16_t SpellOpenPersonalDictionary(int32_t language);
void SpellClosePersonalDictionary();
void SpellCloseDictionaries();
void SpellEngineStop();
bool SpellEngineIsLanguageSupported(int32_t language);
// Reopens the dictionaries for the language; false (and the engine off)
// when the code is not supported or its dictionary cannot be opened.
bool SpellEngineSetLanguage(int32_t language);
int32_t SpellEngineGetLanguage();
// Closes everything; the next SpellEngineEnsure opens it again.
void SpellEngineShutdown();

// Every suggestion for a word (UTF-16), in the engine's order; empty when
// the engine is off.
void SpellGetSuggestions(const std::u16string& word, std::vector<std::u16string>& out);
// The running engine no longer questions the word.
void SpellIgnoreWord(const std::u16string& word);
// The word goes into the personal dictionary (and its file).
void SpellAddWord(const std::u16string& word);
// Later occurrences of the word are replaced without asking while the
// engine runs.
void SpellAddAutoReplacement(const std::u16string& word, const std::u16string& replacement);
// Whether the engine accepts the word.
bool SpellIsWordCorrect(const std::u16string& word);

// One questioned word of a text in the engine's form (Latin-1 units, a
// character outside it given as '*').
enum class SpellStatus { None, Questioned, AutoReplace };
struct SpellFinding {
    SpellStatus status = SpellStatus::None;
    int32_t offset = 0;   // from the text's start
    int32_t length = 0;
    std::u16string replacement;   // for AutoReplace
};
// The first questioned word of the text at or after from (a word's start or
// a place between words); status None when there is none.
SpellFinding SpellCheckText(const std::u16string& text, int32_t from = 0);
