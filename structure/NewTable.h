// The in-memory pieces of a table the structure editor adds: an empty table
// definition with an empty form list, the editor's table box that shows it
// and, for a table that already has its number, its entries in the
// table-name list and the structure directory. Saving them to the server
// is the editor's business.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

struct Rect;

// The structure editor's record of one table.
struct TableBox {
    Handle definition;        // owns the definition (and through it its form list)
    Handle formList;
    unsigned char name[32];
    uint8_t flags[2];
    int16_t visibleLines;
};

// A new table box (the caller owns it: DisposeTableBox), or null when memory
// is short. A number of 0 means the table has no number yet; otherwise the
// number's entries of the table-name list ('WNKQ' 0) and the structure
// directory ('PRKQ' 0) of the current pseudo file are written, the lists
// grown first when the number is not below the directory's table count.
// The box's lines are as high as the design environment's list font.
TableBox* NewTableInStructure(const Rect& rect, const unsigned char* name, int16_t number);
void DisposeTableBox(TableBox* box);
