// The spelling checker's walk over a text, and the text edit frame as a
// text to check.
#include "framework/controls/VNLSAPISpellChecker.h"

#include "framework/controls/SpellEngine.h"
#include "framework/controls/VFrameTextEdit.h"

#include "platform/toolbox/HookRegistry.h"

#include <algorithm>

namespace {

VSpellingDialogDelegate gNullDialog;
// Never null: with no dialog set it points to the null one, so CheckWithDialog calls through it
// without a test.
VSpellingDialogDelegate* gDialog = &gNullDialog;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogSlotListed = (RegisterDelegateSlot("VSpellingDialogDelegate",
    [](const void*) { return gDialog != &gNullDialog; }, nullptr), true);

// Digits, the apostrophe and the Latin-1 letters count, but not the signs 0xD7 and 0xF7. Units
// from 256 up are outside a word, so GetCheckText may break a piece after them.
bool IsWordUnit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\''
        || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

} // namespace

bool VSpellingDialogDelegate::RunSpellingDialog(VNLSAPISpellChecker&)
{
    return false;
}

// The delegate is only borrowed: whoever deletes it must first set another one or null.
void SpellSetDialogDelegate(VSpellingDialogDelegate* delegate)
{
    gDialog = delegate != nullptr ? delegate : &gNullDialog;
}

// --- the checker ---

VNLSAPISpellChecker::VNLSAPISpellChecker(VNLSAPISpellCheckerCom* text) : fText(text)
{
    fText->AddRef();
}

VNLSAPISpellChecker::~VNLSAPISpellChecker()
{
    fText->Release();
}

// Sets text index and piece index to the start together; fNeedPiece makes the next FindNextError
// fetch a piece instead of reading the cleared one.
void VNLSAPISpellChecker::Begin()
{
    fText->BeginCheck();
    fText->GetTextRange(&fPosition, &fEnd);
    fNeedPiece = true;
    fPiece.clear();
    fInput = 0;
    fWordLength = 0;
}

// The dialog runs only once a first questioned word is selected. A text with none ends as
// finished; without an engine neither BeginCheck nor EndCheck is called.
void VNLSAPISpellChecker::CheckWithDialog()
{
    if (!SpellEngineEnsure())
        return;
    Begin();
    bool finished = true;
    if (FindNextError())
        finished = gDialog->RunSpellingDialog(*this);
    fText->EndCheck(finished);
}

// fInput (in the piece) and fPosition (in the text) name the same character, though replacements
// let the two numbers drift apart. After true both stay at the start of the word, so the caller
// must Skip or Replace before asking again, or the engine is asked from the same place.
bool VNLSAPISpellChecker::FindNextError()
{
    for (;;) {
        if (fNeedPiece) {
            if (fPosition >= fEnd)
                return false;
            fPiece.clear();
            fText->GetCheckText(fPosition, fEnd, fPiece);
            // A piece that cannot move the check forward ends it.
            if (fPiece.empty()) {
                fPosition = fEnd;
                return false;
            }
            if (int32_t(fPiece.size()) > fEnd - fPosition)
                fPiece.resize(size_t(fEnd - fPosition));
            fInput = 0;
            fNeedPiece = false;
        }
        while (fInput < int32_t(fPiece.size())) {
            const SpellFinding found = SpellCheckText(fPiece, fInput);
            if (found.status == SpellStatus::None)
                break;
            // The engine counts from the start of the piece. With fInput 5, fPosition 25 and a
            // finding at 12, the offset is 7: 25 to 32 is marked checked and the word starts at
            // text index 32.
            const int32_t offset = found.offset - fInput;
            fText->MarkChecked(fPosition, fPosition + offset);
            fInput = found.offset;
            fPosition += offset;
            // At least one character, so that a finding of length 0 still moves the walk on.
            fWordLength = std::max(found.length, int32_t(1));
            fText->SelectRange(fPosition, fPosition + fWordLength);
            if (found.status == SpellStatus::AutoReplace) {
                Replace(found.replacement);
                continue;
            }
            return true;
        }
        const int32_t rest = int32_t(fPiece.size()) - fInput;
        fText->MarkChecked(fPosition, fPosition + rest);
        fPosition += rest;
        fInput = int32_t(fPiece.size());
        fNeedPiece = true;
    }
}

// Keeps the word inside the piece, since Skip and Replace add its length to fInput and the piece
// is later cut with substr there.
void VNLSAPISpellChecker::ClampWord()
{
    fWordLength = std::clamp(fWordLength, int32_t(0), int32_t(fPiece.size()) - fInput);
}

void VNLSAPISpellChecker::Skip()
{
    ClampWord();
    fText->MarkChecked(fPosition, fPosition + fWordLength);
    fInput += fWordLength;
    fPosition += fWordLength;
    fWordLength = 0;
}

// The piece keeps the old word while the text gets the new one, so the two indexes move by
// different amounts. A word of 3 replaced by 5 characters moves fInput by 3, fPosition by 5 and
// fEnd by 2.
bool VNLSAPISpellChecker::Replace(const std::u16string& text)
{
    ClampWord();
    const bool answer = fText->ReplaceRange(text, fPosition, fPosition + fWordLength);
    const int32_t added = int32_t(text.size()) - fWordLength;
    fPosition += int32_t(text.size());
    fEnd += added;
    fInput += fWordLength;
    fWordLength = 0;
    return answer;
}

void VNLSAPISpellChecker::IgnoreAll()
{
    // The word is read before Skip, which sets its length to 0 and would leave an empty word.
    SpellIgnoreWord(GetCurrentWord());
    Skip();
}

void VNLSAPISpellChecker::AddToDictionary()
{
    SpellAddWord(GetCurrentWord());
    ClampWord();
    fText->MarkChecked(fPosition, fPosition + fWordLength);
    Skip();
}

void VNLSAPISpellChecker::ChangeAll(const std::u16string& text)
{
    // Registered before Replace, which moves past the word and clears its length.
    SpellAddAutoReplacement(GetCurrentWord(), text);
    Replace(text);
}

std::u16string VNLSAPISpellChecker::GetCurrentWord() const
{
    const int32_t length = std::clamp(fWordLength, int32_t(0), int32_t(fPiece.size()) - fInput);
    return fPiece.substr(size_t(fInput), size_t(length));
}

void VNLSAPISpellChecker::ListSuggestions(std::vector<std::u16string>& out) const
{
    SpellGetSuggestions(GetCurrentWord(), out);
}

bool VNLSAPISpellChecker::MarkErrors(int32_t start, int32_t end)
{
    if (!SpellEngineEnsure())
        return true;
    // Shares fPosition and fPiece with the dialog's walk, so a walk in progress has to start again
    // with Begin afterwards. The text itself is not changed, so positions advance by whole pieces.
    fPosition = start;
    fText->BeginCheck();
    int32_t counter = 0;
    while (fPosition < end && counter < kSpellMarkLimit) {
        fPiece.clear();
        fText->GetCheckText(fPosition, end, fPiece);
        if (fPiece.empty())
            break;
        if (int32_t(fPiece.size()) > end - fPosition)
            fPiece.resize(size_t(end - fPosition));
        int32_t input = 0;
        while (input < int32_t(fPiece.size()) && counter < kSpellMarkLimit) {
            const SpellFinding found = SpellCheckText(fPiece, input);
            if (found.status == SpellStatus::None)
                break;
            const int32_t length = std::max(found.length, int32_t(1));
            // A piece at 100 with a finding at 7 of length 4 marks 107 to 111 and goes on from 11
            // in the piece.
            fText->MarkError(fPosition + found.offset, fPosition + found.offset + length);
            input = found.offset + length;
            ++counter;
        }
        fPosition += int32_t(fPiece.size());
    }
    // The text gets its state back, as after a check with the dialog.
    fText->EndCheck(true);
    return true;
}

// --- the text edit frame as a text to check ---

void VFrameTextEditSpellCheckerCom::Release()
{
    if (--fCount == 0)
        delete this;
}

bool VFrameTextEditSpellCheckerCom::ReplaceRange(const std::u16string& text, int32_t start, int32_t end)
{
    // The range becomes the selection first, because the characters are put in over the selection.
    fFrame->SetSelection(start, end);
    fFrame->SetCharacters(text, kTextEditReplaceSelection);
    fFrame->SetChanged(true);
    fFrame->SetModifiedMark(true);
    fFrame->InvalidateAll(kInvalidateLater);
    return true;
}

void VFrameTextEditSpellCheckerCom::SelectRange(int32_t start, int32_t end)
{
    fFrame->SetSelection(start, end);
    fFrame->SetChanged(true);
    fFrame->SetModifiedMark(true);
    fFrame->InvalidateAll(kInvalidateLater);
}

void VFrameTextEditSpellCheckerCom::GetTextRange(int32_t* start, int32_t* end)
{
    *start = 0;
    *end = fFrame->GetTextLength();
}

void VFrameTextEditSpellCheckerCom::GetCheckText(int32_t start, int32_t end, std::u16string& out)
{
    const std::u16string& text = fFrame->GetCharacters();
    const int32_t length = int32_t(text.size());
    start = std::clamp(start, int32_t(0), length);
    end = std::clamp(end, start, std::min(length, start + kSpellPieceMax));
    out.clear();
    size_t sentenceEnd = 0;   // just after the last sentence end
    size_t wordBreak = 0;     // just after the last character outside a word
    for (int32_t i = start; i < end; ++i) {
        const char16_t c = text[size_t(i)];
        // One unit goes out for each unit read, so index i of the piece is text index start + i.
        out.push_back(c < 256 ? c : u'*');
        if (c == u'\r' || c == u'.' || c == u'?' || c == u'!' || c >= 256)
            sentenceEnd = out.size();
        if (!IsWordUnit(c))
            wordBreak = out.size();
    }
    // Only a full piece is cut. With the last sentence end at 31,900 of 32,000 units, 31,900 are
    // handed out and the next piece begins there, so no sentence is checked in two halves.
    if (out.size() >= size_t(kSpellPieceMax) && sentenceEnd < out.size()) {
        // A long piece ends at a sentence end; with none, after the last
        // word, and a piece that is one word is kept whole.
        if (sentenceEnd > 0)
            out.resize(sentenceEnd);
        else if (wordBreak > 0)
            out.resize(wordBreak);
    }
}

void VFrameTextEditSpellCheckerCom::BeginCheck()
{
    // Kept for EndCheck: the questioned word must stay visible while the focus is in a dialog.
    fSavedSelectionShown = fFrame->ShowsSelectionWithoutFocus();
    fFrame->SetShowsSelectionWithoutFocus(true);
}

void VFrameTextEditSpellCheckerCom::EndCheck(bool)
{
    fFrame->SetShowsSelectionWithoutFocus(fSavedSelectionShown);
}

// --- the frame's own check ---

void VFrameTextEdit::SpellCheck()
{
    // Starts with a count of 1, which the checker raises to 2. The inner block ends the checker
    // first, so the last Release here deletes the text.
    auto* text = new VFrameTextEditSpellCheckerCom(this);
    {
        VNLSAPISpellChecker checker(text);
        checker.CheckWithDialog();
    }
    text->Release();
}
