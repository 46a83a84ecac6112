// The syntax tables that commands called from code are read by: 'SYNT' id 0
// of the open resource chain, loaded (and checked) at the first call that
// finds it and kept until released. The argument walk counts its uses in
// each table's header, so the block is writable and never resized while
// loaded. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// The table of the command and the bytes from it to the block's end; null
// when no resource is loaded or the command has no table.
uint8_t* LoadedCommandSyntax(int16_t command, int32_t* size);
void ReleaseCommandSyntax();
