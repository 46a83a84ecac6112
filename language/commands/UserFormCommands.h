// The user form commands: a user form made from one of a table's forms,
// the names of a form's user forms, and a user form removed (the user form
// file, UserFormFile.h). A form whose access group does not hold the
// current user is refused. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandCreateUserForm = 808;
constexpr int16_t kCommandUserFormList = 809;
constexpr int16_t kCommandDeleteUserForm = 810;

// 808: {table;} form; user form name. 809: table; form; text array.
// 810: {table;} form; user form name. OK 1 when done; otherwise OK 0 and
// the error (UserFormFile.h) is reported.
void CmdUserForm(CommandFrame* frame);

void RegisterUserFormCommands();
