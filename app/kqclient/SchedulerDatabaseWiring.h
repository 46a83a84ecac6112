// The database client as the scheduler sees it: the holder of the
// exclusive transaction keeps running while another process is exclusive.
#pragma once

// Hands the database client's delegate to the scheduler; safe to call again.
void RegisterSchedulerDatabase();
// Returns the scheduler to the null delegate.
void UnregisterSchedulerDatabase();
