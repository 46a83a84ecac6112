// The spelling dialog over a spelling check.
#include "app/dialogs/SpellingDialog.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/core/VText.h"

#include <cstring>
#include <string>
#include <vector>

const char* const kSpellingForm = "Spelling";

namespace {

const char* const kWrongWord = "vWrongWord";
const char* const kCorrectWord = "vCorrectWord";
const char* const kSuggestions = "ListSuggestions";
// The element number that appends to an array.
constexpr int32_t kAppend = 10000;

// UTF-16 to the dialog's Mac text, and back.
std::string MacTextOf(const std::u16string& units)
{
    if (units.empty())
        return {};
    VText text;
    TextEditStringFromUnits(units, text);
    std::string out(units.size() * 2 + 1, '\0');
    text.ToCString(out.data(), int32_t(out.size()), kCharSetMacRoman);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::u16string UnitsOf(const std::string& mac)
{
    if (mac.empty())
        return {};
    VText text;
    text.FromChars(mac.data(), 0, int32_t(mac.size()), kCharSetMacRoman);
    return TextEditUnitsOf(text);
}

} // namespace

VNLSAPISpellingDialog::VNLSAPISpellingDialog(VNLSAPISpellChecker& checker)
    : VDialKQ(nullptr, kSpellingForm), fChecker(checker)
{
}

bool VNLSAPISpellingDialog::PrepareOpen()
{
    ShowCurrentWord();
    return true;
}

void VNLSAPISpellingDialog::ShowCurrentWord()
{
    std::vector<std::u16string> suggestions;
    fChecker.ListSuggestions(suggestions);
    SetTextVar(kWrongWord, MacTextOf(fChecker.GetCurrentWord()));
    MakeEmptyTextArray(kSuggestions);
    for (const std::u16string& suggestion : suggestions)
        SetArrayText(kSuggestions, kAppend, MacTextOf(suggestion));
    SetTextVar(kCorrectWord, suggestions.empty() ? std::string() : MacTextOf(suggestions.front()));
}

bool VNLSAPISpellingDialog::TakeChosenSuggestion()
{
    const int32_t row = GetLongVar(kSuggestions);
    if (row <= 0)
        return false;
    SetTextVar(kCorrectWord, GetArrayText(kSuggestions, row));
    return true;
}

void VNLSAPISpellingDialog::OnDoubleClick(const std::string& name, int32_t page, int16_t /*h*/, int16_t /*v*/)
{
    // The suggestion replaces the word at once.
    if (name == kSuggestions && TakeChosenSuggestion())
        DoObjectAction("butChange", page);
}

void VNLSAPISpellingDialog::DoObjectAction(const std::string& name, int32_t /*page*/)
{
    if (name == kSuggestions) {
        // The suggestion pressed becomes the replacement (none: nothing).
        (void)TakeChosenSuggestion();
        return;
    }
    const std::u16string replacement = UnitsOf(GetTextVar(kCorrectWord));
    if (name == "butIgnore")
        fChecker.Skip();
    else if (name == "butIgnoreAll")
        fChecker.IgnoreAll();
    else if (name == "butChange")
        // A word that cannot be replaced stays as it was.
        (void)fChecker.Replace(replacement);
    else if (name == "butChangeAll")
        fChecker.ChangeAll(replacement);
    else if (name == "butAdd")
        fChecker.AddToDictionary();
    else
        return;   // an object that is not one of the choices
    if (fChecker.FindNextError()) {
        ShowCurrentWord();
        return;
    }
    fFinished = true;
    AcceptDialog();
}

bool VNLSAPISpellingDialog::CanAccept(const std::string& /*objectName*/, int32_t /*page*/)
{
    return fFinished;
}

bool ProgramSpellingDialog::RunSpellingDialog(VNLSAPISpellChecker& checker)
{
    VNLSAPISpellingDialog dialog(checker);
    // The result is read from the checker.
    (void)dialog.DoModal();
    return dialog.IsFinished();
}
