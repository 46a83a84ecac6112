// Filling a chart area from outside: a picture file becomes a picture
// object and a tab-delimited text file a chart of the area's default type,
// each linked to its file; objects are selected by the name of their link;
// a selection of objects is published under a name as a picture file with
// a link record of the area, and the publication removed again.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

// A picture without a frame of its own is placed as a square of 72 points.
constexpr int32_t kUnframedPictureSide = 72;

// The file dialog of the two linkable types, starting in the module's
// folder (which then becomes the chosen file's); false when cancelled.
bool ChooseImportFile(std::string* path);
// The file at path as a new object of the area (its id in *id): 'PICT' a
// picture object, 'TTR ' a chart; another type 21; the readers' errors
// (21 a damaged or too large picture file, 56 and 57 a text that is no
// table) and the file system's pass through. The object is linked to the
// file under name.
[[nodiscard]] int16_t ImportFile(ChartArea& area, const std::string& path, const unsigned char* name, int32_t* id);
// A picture's bytes (native header) as a picture object of the area.
[[nodiscard]] int16_t ImportPicture(ChartArea& area, Handle picture, int32_t* id);
// A tab-delimited text as a chart object of the area's default type.
[[nodiscard]] int16_t ImportTabText(ChartArea& area, const std::vector<uint8_t>& text, int32_t* id);

// Selects the objects of the list (groups searched into) whose file link
// or document link has the name; true when one was.
bool SelectObjectsByName(ChartArea& area, const unsigned char* name, Handle list);

// The objects written as a picture file of the name in the module's folder
// and registered as the area's 'PICT' link of that name; on failure nothing
// stays registered.
[[nodiscard]] int16_t PublishSelection(ChartArea& area, const unsigned char* name, const std::vector<Handle>& objects);
// 5 when the area has no such publication; else it leaves the area's links
// and its file is deleted.
[[nodiscard]] int16_t RemovePublication(ChartArea& area, const unsigned char* name);

} // namespace plotwell
