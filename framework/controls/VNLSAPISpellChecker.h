// Checking the spelling of a text that the checker does not own. The text
// is reached through VNLSAPISpellCheckerCom: the range to check, pieces of
// it in the engine's form (one unit per character, so that indexes keep
// their places), the questioned word shown, and replacements put in. A
// check either walks the questioned words with the spelling dialog (run by
// the VSpellingDialogDelegate the program hands over) or marks every
// questioned word of a range without asking. The engine is SpellEngine.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VFrameTextEdit;
class VNLSAPISpellChecker;

// A text that can be checked. Positions are UTF-16 indexes, ranges end
// exclusive.
class VNLSAPISpellCheckerCom {
public:
    virtual ~VNLSAPISpellCheckerCom() = default;
    virtual int32_t AddRef() = 0;
    virtual void Release() = 0;
    virtual bool ReplaceRange(const std::u16string& text, int32_t start, int32_t end) = 0;
    virtual void SelectRange(int32_t start, int32_t end) = 0;
    virtual void GetTextRange(int32_t* start, int32_t* end) = 0;
    // The characters from start towards end in the engine's form: units
    // below 256 as they are, any other as '*'. A piece may stop before end
    // (at most 32,000 characters a piece) but is never empty while start <
    // end.
    virtual void GetCheckText(int32_t start, int32_t end, std::u16string& out) = 0;
    virtual void BeginCheck() = 0;
    virtual void EndCheck(bool finished) = 0;
    virtual void MarkError(int32_t start, int32_t end) = 0;
    virtual void MarkChecked(int32_t start, int32_t end) = 0;
};

// The spelling dialog: shows the checker's current word and its
// suggestions and calls Skip, Replace, IgnoreAll, ChangeAll or
// AddToDictionary followed by FindNextError until none is left. Answers
// true when every word was dealt with, false when the user closed it
// before. The null dialog closes at once.
class VSpellingDialogDelegate {
public:
    virtual ~VSpellingDialogDelegate() = default;
    virtual bool RunSpellingDialog(VNLSAPISpellChecker& checker);
};

// Hands the dialog (not owned; null: the null dialog) to the checkers.
void SpellSetDialogDelegate(VSpellingDialogDelegate* delegate);

// The most characters a piece handed to the engine holds.
constexpr int32_t kSpellPieceMax = 32000;
// A check without dialog reports at most this many words.
constexpr int32_t kSpellMarkLimit = 100;

class VNLSAPISpellChecker {
public:
    explicit VNLSAPISpellChecker(VNLSAPISpellCheckerCom* text);
    ~VNLSAPISpellChecker();
    VNLSAPISpellChecker(const VNLSAPISpellChecker&) = delete;
    VNLSAPISpellChecker& operator=(const VNLSAPISpellChecker&) = delete;

    // The whole text with the spelling dialog; the text's EndCheck gets
    // whether every word was dealt with.
    void CheckWithDialog();
    // Marks each questioned word of the range; answers true.
    bool MarkErrors(int32_t start, int32_t end);

    // The steps the dialog takes. FindNextError selects the next questioned
    // word (replacing automatic ones on the way) and answers whether there
    // is one.
    bool FindNextError();
    void Skip();
    bool Replace(const std::u16string& text);
    void IgnoreAll();
    void AddToDictionary();
    void ChangeAll(const std::u16string& text);
    std::u16string GetCurrentWord() const;
    void ListSuggestions(std::vector<std::u16string>& out) const;
    // Prepares a check of the whole text (FindNextError's start).
    void Begin();

private:
    void ClampWord();

    VNLSAPISpellCheckerCom* fText;
    std::u16string fPiece;
    int32_t fInput = 0;        // the input's first unit in the piece
    int32_t fWordLength = 0;   // the current word's
    int32_t fPosition = 0;     // text index of the input's first character
    int32_t fEnd = 0;
    bool fNeedPiece = true;
};

// VFrameTextEdit as a text to check.
class VFrameTextEditSpellCheckerCom : public VNLSAPISpellCheckerCom {
public:
    explicit VFrameTextEditSpellCheckerCom(VFrameTextEdit* frame) : fFrame(frame) {}
    int32_t AddRef() override { return ++fCount; }
    void Release() override;
    bool ReplaceRange(const std::u16string& text, int32_t start, int32_t end) override;
    void SelectRange(int32_t start, int32_t end) override;
    void GetTextRange(int32_t* start, int32_t* end) override;
    void GetCheckText(int32_t start, int32_t end, std::u16string& out) override;
    void BeginCheck() override;
    void EndCheck(bool finished) override;
    void MarkError(int32_t, int32_t) override {}
    void MarkChecked(int32_t, int32_t) override {}

private:
    VFrameTextEdit* fFrame;
    int32_t fCount = 1;
    bool fSavedSelectionShown = false;
};
