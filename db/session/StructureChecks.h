// The structure's strict-checks switch (bit 0 of byte 3 of the structure
// directory), applied to the language each time a database opens: with it
// set, an index on a variable that is not an array raises an error (the
// element-name compatibility is off) and a condition whose value is not a
// Boolean raises error 55. Without an open database both stay lenient.
#pragma once

// When on (the default), an index on a variable that is not an array
// designates the variable named by the name followed by the index (x{12}
// is x12); when off, the same access first raises error 52. Set from the
// structure when a database opens.
extern bool ElementNameCompatibility;

// Whether the open structure asks for its conditions to be Booleans.
bool StructureChecksConditions();
