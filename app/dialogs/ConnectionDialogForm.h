// The connection dialog as the program shows it: the form
// "AssistantOpenClient" bound to the dialog's model (DBOpenDialogClient),
// whose operations it calls as the form's objects are used. The tab
// control "fTab" shows one tab a page whose network exists; the page's
// list is a drawn list in the frame below it (each row the name, then the
// address), moved with the arrow keys, "bUp" and "bDown", chosen with
// a click, and accepted with a double click. "vAddress" and "vBaseName"
// show the current choice; typing in them shows the address page, whose
// choice is what they hold. The check box "chkUpdateClientResources" is
// the model's "update client resources" box. Every 15 ticks the model's
// timer runs (the search of the page shown). One thread: the fiber of the process that runs it.
#pragma once

#include <functional>
#include <string>

class DBOpenDialogClient;
struct TbWindowRecord;

// Told each time a page is drawn for the first time in a run (its tab's
// title and the dialog's window).
using ConnectionPageDrawn = std::function<void(const std::string& page, TbWindowRecord* window)>;

// Runs the open model's dialog modally (PrepareOpen and InitDialog done
// by the model): true when it was accepted with a choice. False when the
// user cancelled, asked to quit, the session is ending, or the form is not
// there.
bool RunConnectionDialogForm(DBOpenDialogClient& dialog, const ConnectionPageDrawn& pageDrawn);
