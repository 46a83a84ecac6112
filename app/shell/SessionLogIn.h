// The session's log-in: without a dialog window, the user named by --user
// and the passwords read from the standard input, one line a try (at most
// three tries an opening); without a user named, the log-in dialog asks.
#pragma once

#include "structure/SecurityHooks.h"

#include <cstdint>
#include <string>

// The security layer's dialogs of the session: one pass of the log-in
// dialog; a refused password said and shown where somebody sees it; the
// layer's alerts said.
SecurityDialogDelegate& SessionLogInDialogs();
// An opening starts with every try left.
void ResetSessionPasswordTries();
// The sentence for an opening's error when no user logged in; empty for
// any other error.
std::string DescribeSessionLogInFailure(int16_t error);
