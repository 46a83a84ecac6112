/*
 * Hands one structure pointer, or null at closing, to both holders.
 */
#include "db/session/DatabaseTables.h"

#include "db/TableState.h"

#include "structure/OpenStructure.h"

void ShareOpenStructure(VStructure* structure)
{
    SetOpenStructure(structure);
    SetDatabaseStructure(structure);
}
