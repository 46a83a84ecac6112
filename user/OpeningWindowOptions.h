// The windows the command line asks for at the opening: the dialogs of
// --show-dialog and the tool windows of --show-tool-window (headless, the
// session then ends), and the form --print-form prints.
#pragma once

#include <string>

// The dialogs of the layers above the user environment that --show-dialog
// names (the SOAP wizard). The null one names none: such a value goes on
// to the program's own forms.
class OpeningDialogsDelegate {
public:
    enum class Slot { kShowDialog };
    virtual ~OpeningDialogsDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // True when the value names one of its dialogs, which then ran.
    virtual bool ShowDialogFromOption(const std::string& value) = 0;
};
class NullOpeningDialogsDelegate final : public OpeningDialogsDelegate {
public:
    bool Fills(Slot) const override { return false; }
    bool ShowDialogFromOption(const std::string&) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetOpeningDialogsDelegate(OpeningDialogsDelegate& delegate);
void ResetOpeningDialogsDelegate();

void ShowWindowsAskedAtOpening();
// Printing is the session's work: it ends once the file is written.
void PrintFormAskedAtOpening();
