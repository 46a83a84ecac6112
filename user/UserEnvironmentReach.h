// The user environment's editors as the layers below open them: the query
// editor for the query commands, the Order By editor for the database
// client layer's sort, the formula editor for the query by formula, and
// the user environment's reach into the program (the quick report editor,
// the methods it executes, the shell's own menus).
// --show-dialog opens each on a table:
// "Search Form;TABLE" runs the query the user makes over the table and
// says how many records it found; "Order By;TABLE" sorts all its records
// by the criteria the user chooses and says in which order; "Calc
// Editor;TABLE" selects the records the formula the user writes holds for
// and says how many. "User Environment[;TABLE]" runs the user environment
// (on that table, else the first) until the user quits, each title of its
// window on the output.
#pragma once

#include <cstdint>
#include <string>

class AboutDelegate;
class FormulaTextEditor;
class OrderByDelegate;
class QueryEditorDelegate;
class UserModeDelegate;

// The table of that name (as the structure writes it), 0 when the
// structure has none.
int16_t TableNamed(const std::string& name);

inline constexpr const char* kUserEnvironmentOption = "User Environment";

QueryEditorDelegate& UserQueryEditorsDelegate();
OrderByDelegate& UserOrderByDelegate();
UserModeDelegate& UserModeReachDelegate();
// The About command's reach into the session: the shortcut of the server
// and the user logged in, and the about method a method declared.
AboutDelegate& SessionAboutDelegate();
// The formula editor on a text, for the table or the process's default
// one; its formula files are query formulas.
FormulaTextEditor& UserFormulaTextEditorDelegate();

// The --show-dialog value when it names one of the editors: true once that
// editor ran (its outcome on the output), else false and nothing done.
bool ShowUserEnvironmentDialogFromOption(const std::string& value);
