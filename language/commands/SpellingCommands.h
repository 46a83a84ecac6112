// The spelling commands of the language: the spelling check of the text
// being typed and the dictionary language of the spelling engine
// (SpellEngine.h). The text being typed belongs to the form runtime, above
// the commands: it is reached through the SpellingFormDelegate the
// composition root hands over. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandSpellCheck = 900;
constexpr int16_t kCommandSetSpellingDictionary = 904;

// What the spelling commands ask of the forms. The null delegate answers
// as a program without forms: there is no text being typed.
class SpellingFormDelegate {
public:
    virtual ~SpellingFormDelegate() = default;
    // Checks the spelling of the text of the focused object of the entry
    // that runs, with the spelling dialog; false when nothing is typed into.
    virtual bool SpellCheckFocusedText() = 0;
};
class NullSpellingFormDelegate final : public SpellingFormDelegate {
public:
    bool SpellCheckFocusedText() override { return false; }
};
// The delegate must outlive its use; ResetSpellingFormDelegate returns to
// the null one.
void SetSpellingFormDelegate(SpellingFormDelegate& delegate);
void ResetSpellingFormDelegate();

// No argument: the text of the focused object of the current form is
// checked with the spelling dialog; nothing without one.
void CmdSpellCheck(CommandFrame* frame);
// Loads the spelling dictionaries of the language; false when the code is
// not supported or its dictionary cannot be opened.
bool SetDictionaryLanguage(int32_t language);
// Language code: the engine opens that language's dictionaries; OK is 1
// when it did, 0 when the code is not supported or its dictionary is
// missing (and without an argument).
void CmdSetDictionary(CommandFrame* frame);

void RegisterSpellingCommands();
