// The entry checks of the input forms reach the form runtime and the
// language: the database layer's checks read the form's field objects and
// store into their fields through the form runtime, load the structure's
// choice lists through the language, and find the structure's named
// formats for the entry filters.
#pragma once

void RegisterEntryChecksWiring();
void UnregisterEntryChecksWiring();
