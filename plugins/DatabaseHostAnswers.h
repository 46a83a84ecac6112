// The database layer's host delegate as the program answers it: graph
// windows open the chart package's area in an external window of their own,
// and a record saved from a form sends the form its record-save event first.
#pragma once

class DatabaseHostDelegate;

DatabaseHostDelegate& ProgramDatabaseHost();
