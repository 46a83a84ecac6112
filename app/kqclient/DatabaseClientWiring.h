// The database client layer's hooks as the program fills them at start-up:
// its error reports, language error word and OK variable go through the
// language runtime's error reporting and variables, the access checks ask
// the logged-in user's membership of the security manager's current token,
// the structure's refresh is the layer's own synchronisation, the server
// progress exchange runs the request channel's, the busy counts are the
// shell's process counts and arrays sort with the language's array sort.
// Query lines are converted against the open structure's tables. The
// structure's synchronisation takes the processes' structure lock and holds
// the scheduler while it refits the table states; the foundation's server
// messages reach that synchronisation and the language's method indexes,
// and a memory shortage purges the pseudo resources.
// Left unset (with the layer's own defaults): the query's destination
// variable, which no language command sets yet, and the related-record
// search of data entry.
#pragma once

// Hands in the delegate (SetDatabaseClientDelegate); safe to call again.
void RegisterDatabaseClientHooks();
// Empties it again.
void UnregisterDatabaseClientHooks();
