// The database layer's host delegate as the program answers it: graph
// windows open the chart package's area in an external window of their own,
// and a record saved from a form sends the form its record-save event first.
#pragma once

#include "db/DatabaseHostDelegate.h"

DatabaseHostDelegate& ProgramDatabaseHost();
// The chart module's routines of the delegate (the module's entry, the
// screen, the table's window size and visibility, the window stagger and the
// wizard) are the given delegate's; null: the database layer's own answers.
void SetDatabaseHostCharts(DatabaseHostDelegate* charts);
// Whether the routine is one of the chart module's.
bool IsDatabaseHostChartSlot(DatabaseHostDelegate::Slot slot);
