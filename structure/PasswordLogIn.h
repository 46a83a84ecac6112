// The log-in of a database opened over a connection: the built-in password
// dialog checked by the server, or the external password module whose
// identification data the server validates. A user is logged in only on
// proof: the server accepting the password (or the module's data). A
// missing answer, an empty password or a default user never logs anyone
// in silently; the dialog is shown instead.
#pragma once

#include <cstdint>

class VSecurityToken;

// The inputs the connection layer keeps for the log-in: a preset user name
// and scrambled password (from the connection dialog; a connection
// document names the user only), and the default user number.
void SetLogInPresets(const unsigned char* userName, const unsigned char* scrambledPassword);
void SetDefaultUserNumber(int16_t user);
int16_t DefaultUserNumber();

// The database opening's log-in step: asks the server whether a dialog is
// needed (request 72) unless the external module is active, reads the
// default user ('dusr' -1) and logs in. No answer from the server is an
// error (kErrIdentificationRefused), never a log-in as the designer.
[[nodiscard]] int16_t LogInToDatabase();
// Makes a token the current process's: 0, kErrLogInCancelled,
// kErrIdentificationRefused, or the external log-in's result.
[[nodiscard]] int16_t LogIn(bool allowDefaultUser);
[[nodiscard]] int16_t ExternalLogIn();
// Runs the log-in dialog; a token with one reference for the caller, or null.
VSecurityToken* PasswordDialog(const unsigned char* name, bool nameEnterable, bool listForm);
// Offers to save a connection document for the user; the document names
// the user only: a password is never written into it.
void PasswordSaveDialog(int16_t user, const unsigned char* scrambledPassword);
