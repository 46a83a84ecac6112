// The user form commands: a user form made from one of a table's forms,
// the names of a form's user forms, and a user form removed (the user form
// file, UserFormFile.h). A form whose access group does not hold the
// current user is refused. And the look property of a form of a table's
// list. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandCreateUserForm = 808;
constexpr int16_t kCommandUserFormList = 809;
constexpr int16_t kCommandDeleteUserForm = 810;
constexpr int16_t kCommandFormLookProperty = 969;
// A variable of another type than a number for the look property.
constexpr int16_t kErrLookVariableType = 7;

// 808: {table;} form; user form name. 809: table; form; text array.
// 810: {table;} form; user form name. OK 1 when done; otherwise OK 0 and
// the error (UserFormFile.h) is reported.
void CmdUserForm(CommandFrame* frame);

// {table;} form; selector; variable: with selector 0 the numeric variable
// receives 1 when the form does not keep a look of its own, 0 when it
// does. Forms here keep none: every form draws in the application's look,
// so a form that loads answers 1. A variable of another type is language
// error 7; no table, a form name not in the table's list, a form that does
// not load or another selector change nothing. Without arguments nothing
// happens.
void CmdFormLookProperty(CommandFrame* frame);

void RegisterUserFormCommands();
