// The structure of the open database, which the database opening sets and
// its closing clears; null while none is open. The caller keeps ownership.
#pragma once

#include "protocol/VStructure.h"

VStructure* OpenStructure();
void SetOpenStructure(VStructure* structure);
