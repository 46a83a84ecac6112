// What the main process clears of the tables when it starts its session:
// no table keeps a current record, and every table's selection is empty,
// on the server and in the client's cache. One thread: the main process's
// fiber, before the start-up methods run.
#pragma once

// Sets the running process's title index to 1 and, while window titles
// follow the tables (language/runtime/WindowTitles.h), names the main
// window after the first table. Then clears the tables' current-record marks (of tables with no record loaded)
// and empties every table's selection. Without an open structure it does
// nothing.
void ResetSelectionsAtProcessStart();
