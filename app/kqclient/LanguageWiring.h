// The language's ties to the running program, as the program makes them at
// start-up: the command library's dialogs, the runtime's language-error
// alert, the request channel's connection-error alert and the plug-ins'
// alerts show their texts the way the program shows every alert (headless:
// one line on the standard output); the plug-ins load at the database's
// opening and the language finds their commands; the command syntax
// resource is converted with the structure's other resources; the resource
// helpers find the plug-ins' theme lists and the user logged in; and the
// quit sequence runs the database's exit method in a process of its own.
#pragma once

#include "plugins/LanguageAnswers.h"

// Hands the command library its dialogs, the request channel its shell, the
// database opening its plug-in loader and the language the plug-ins'
// commands, and fills the alert parts of the runtime's language-error table
// and of the plug-ins' shell table; safe to call again.
void RegisterLanguageWiring();
// Puts the defaults back.
void UnregisterLanguageWiring();
