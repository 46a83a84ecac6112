// The session's log-in: without a dialog window, the user named by --user
// and the passwords read from the standard input, one line a try (at most
// three tries an opening); without a user named, the log-in dialog asks.
#pragma once

#include "structure/SecurityHooks.h"

#include <cstdint>
#include <string>

// One pass of the log-in dialog, for the security layer.
void RunSessionPasswordPass(PasswordDialogState* state, void* context);
// The password given was refused: said, and shown where somebody sees it.
void RefuseSessionPassword(int32_t ticks, void* context);
// The security layer's alert, said.
void ReportSessionLogInAlert(const std::string& text, void* context);
// An opening starts with every try left.
void ResetSessionPasswordTries();
// The sentence for an opening's error when no user logged in; empty for
// any other error.
std::string DescribeSessionLogInFailure(int16_t error);
