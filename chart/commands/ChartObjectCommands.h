// The object commands of a chart area that find, count and select its
// drawing objects, read their type, bounds and object value, and the
// commands of colours, fonts and the clipboard's pictures. Object
// references: -1 every object of the area, 0 the selection, a positive
// number the object of that id (searched inside groups), -2 the area's
// defaults where a command has them. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

int16_t CmdGetObjectIdAt(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetObjectType(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetObjectValue(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetObjectValue(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetObjectBounds(ChartArea* area, int32_t* result, void** args);
int16_t CmdSelectObjects(ChartArea* area, int32_t* result, void** args);
int16_t CmdCountObjects(ChartArea* area, int32_t* result, void** args);

// These take no area: their arguments start at the first pointer.
int16_t CmdColorFromRGB(ChartArea* area, int32_t* result, void** args);
int16_t CmdRGBFromColor(ChartArea* area, int32_t* result, void** args);
int16_t CmdColorFromPaletteIndex(ChartArea* area, int32_t* result, void** args);
int16_t CmdPaletteIndexFromColor(ChartArea* area, int32_t* result, void** args);
int16_t CmdPutPictureOnScrap(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetPictureFromScrap(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetFontName(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetFontNumber(ChartArea* area, int32_t* result, void** args);

// The palette entry nearest a colour (high bytes compared, the first of
// the smallest distance below 1024; an equal one ends the search); 0 when
// none is near enough.
int16_t NearestPaletteIndex(Handle palette, uint32_t color);

} // namespace plotwell
