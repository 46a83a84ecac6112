// The plain clipboard functions for code that works on raw flavours (the
// language's commands and the editors): sizes, data, presence, clearing and
// putting, over the toolbox scrap that the display layer ties to the
// clipboard outside the program. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// The size of the type's data; negative when absent (-102) or on error.
int32_t GetScrapSize(uint32_t type);
// Copies the type's data into destination (resized to fit); its size, or a
// negative error.
int32_t GetScrapData(Handle destination, uint32_t type);
// Whether the clipboard holds data of the type (more than 0 bytes).
bool ScrapHasType(uint32_t type);
// Empties the clipboard.
OSErr ClearScrap();
// Adds data of the type to the clipboard.
OSErr PutScrapData(int32_t length, uint32_t type, const void* data);
