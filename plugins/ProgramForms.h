// The form runtime's answers to the language as the program gives them: the
// entry, subrecord, input and spelling forms of the processes, the drawing
// library's form-runtime hooks (the system family), the language's view of
// the windows and the tips' reports. And the --show-form path: once the start-up methods ran, the table's form opens in a window of
// its own and is drawn.
#pragma once

#include <string>

class EntryFormDelegate;
class InputFormDelegate;
class ProcessWindowDelegate;
class SpellingFormDelegate;
class SubrecordFormDelegate;
struct TipWindowObserver;
class FormRuntimeSystem;

EntryFormDelegate& EntryFormsOfProcesses();
SubrecordFormDelegate& SubrecordFormsOfProcesses();
InputFormDelegate& InputFormsOfProcesses();
SpellingFormDelegate& SpellingFormsOfProcesses();
FormRuntimeSystem& PlatformFormRuntimeSystem();
ProcessWindowDelegate& LanguageProcessWindows();
TipWindowObserver ReportedTipWindowObserver();

// Shows the form named "TABLE;FORM" and reports "form drawn: TABLE;FORM
// (WIDTH x HEIGHT)" through report, or why it could not. When the
// environment's KQ_FORM_CAPTURE names a file, the window's pixels are
// written there as a PNG image. The window stays until CloseShownForm.
// False when the form could not be shown.
bool ShowFormFromOption(const std::string& tableAndForm, void (*report)(const std::string& line));
void CloseShownForm();
