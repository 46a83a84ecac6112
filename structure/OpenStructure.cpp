/*
 * Holds one plain pointer for the process; setting it frees nothing.
 */
#include "structure/OpenStructure.h"

namespace {
VStructure* sOpenStructure = nullptr;
} // namespace

VStructure* OpenStructure()
{
    return sOpenStructure;
}

void SetOpenStructure(VStructure* structure)
{
    sOpenStructure = structure;
}
