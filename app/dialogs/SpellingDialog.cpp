// The spelling dialog over a spelling check.
#include "app/dialogs/SpellingDialog.h"

#include "app/dialogs/DialogLayer.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/core/VText.h"

#include <cstring>
#include <string>
#include <vector>

const char* const kSpellingForm = "Spelling";

namespace {

const char* const kWrongWord = "vWrongWord";
// The form's variable names hold at most 11 characters: the names the
// checker's choices are known by elsewhere are cut to fit.
const char* const kCorrectWord = "vCorrection";

bool NameIs(const unsigned char* name, const char* wanted)
{
    const size_t length = std::strlen(wanted);
    return name != nullptr && name[0] == length && std::memcmp(name + 1, wanted, length) == 0;
}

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

VNLSAPISpellingDialog::VNLSAPISpellingDialog(VNLSAPISpellChecker& checker) : ADialKQ(kSpellingForm), fChecker(checker)
{
}

void VNLSAPISpellingDialog::AfterOpen()
{
    ShowCurrentWord();
}

void VNLSAPISpellingDialog::ShowCurrentWord()
{
    std::vector<std::u16string> suggestions;
    fChecker.ListSuggestions(suggestions);
    SetDialogText(Record(), kWrongWord, MacTextOf(fChecker.GetCurrentWord()));
    SetDialogText(Record(), kCorrectWord, suggestions.empty() ? std::string() : MacTextOf(suggestions.front()));
}

int32_t VNLSAPISpellingDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    if (cancelled)
        return 0;
    const std::u16string replacement = UnitsOf(GetDialogText(Record(), kCorrectWord));
    if (NameIs(name, "butIgnore"))
        fChecker.Skip();
    else if (NameIs(name, "butIgnoreAl"))
        fChecker.IgnoreAll();
    else if (NameIs(name, "butChange"))
        // A word that cannot be replaced stays as it was.
        (void)fChecker.Replace(replacement);
    else if (NameIs(name, "butChangeAl"))
        fChecker.ChangeAll(replacement);
    else if (NameIs(name, "butAdd"))
        fChecker.AddToDictionary();
    else {
        *finished = false;   // an object that is not one of the choices
        return 0;
    }
    if (fChecker.FindNextError()) {
        ShowCurrentWord();
        *finished = false;
        return 0;
    }
    fFinished = true;
    *finished = true;
    return 1;
}

bool ProgramSpellingDialog::RunSpellingDialog(VNLSAPISpellChecker& checker)
{
    VNLSAPISpellingDialog dialog(checker);
    // The result is read from the checker.
    (void)dialog.Run();
    return dialog.IsFinished();
}
