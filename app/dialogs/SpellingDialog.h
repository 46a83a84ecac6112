// The spelling dialog: the program's form "Spelling" run over a spelling
// check (VNLSAPISpellChecker.h) word by word. It shows the questioned word
// (vWrongWord), the engine's suggestions (ListSuggestions: a press on one
// makes it the replacement, a double click changes the word to it at
// once) and a replacement (vCorrectWord, the first suggestion, which the
// user may retype), and its buttons ignore the word
// (butIgnore), ignore it everywhere (butIgnoreAll), change it (butChange,
// the default button: Return presses it), change it everywhere
// (butChangeAll) or add it to the personal dictionary (butAdd); after each
// the next questioned word shows, and the dialog ends accepted when none is
// left. Cancel (Escape) ends it before. One thread: the fiber of the
// process that runs the check.
#pragma once

#include "framework/controls/VNLSAPISpellChecker.h"
#include "framework/ui/VDialKQ.h"

// The name of the program's form.
extern const char* const kSpellingForm;

// A dialog of the framework's dialog class: it reaches the form through
// the host entry point.
class VNLSAPISpellingDialog : public VDialKQ {
public:
    // The checker must have a questioned word selected (its FindNextError
    // answered true); not owned.
    explicit VNLSAPISpellingDialog(VNLSAPISpellChecker& checker);

    // Whether every word was dealt with when the dialog ended.
    bool IsFinished() const { return fFinished; }

protected:
    bool PrepareOpen() override;
    void DoObjectAction(const std::string& objectName, int32_t page) override;
    // Accepting (Return) ends the dialog only once no word is left.
    bool CanAccept(const std::string& objectName, int32_t page) override;
    void OnDoubleClick(const std::string& objectName, int32_t page, int16_t h, int16_t v) override;

private:
    // Shows the checker's current word and its first suggestion.
    void ShowCurrentWord();
    // The suggestion chosen in the list becomes the replacement; false
    // when none is chosen.
    bool TakeChosenSuggestion();

    VNLSAPISpellChecker& fChecker;
    bool fFinished = false;
};

// The program's spelling dialog for the checkers.
class ProgramSpellingDialog final : public VSpellingDialogDelegate {
public:
    bool RunSpellingDialog(VNLSAPISpellChecker& checker) override;
};
