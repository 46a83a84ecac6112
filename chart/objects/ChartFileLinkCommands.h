// The language's file link commands of a chart area: drawing objects
// published as a picture file and linked to it, the link removed, a picture
// file or a tab-delimited text file read into a new linked object, the
// objects of a link selected, and objects added to a link. Names are file
// names of at most 31 characters in the module's folder; an empty name asks
// with a dialog (20 when none answers). Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

// 51: object reference; name.
int16_t CmdLinkPictureFile(ChartArea* area, int32_t* result, void** args);
// 52: name.
int16_t CmdUnlinkFile(ChartArea* area, int32_t* result, void** args);
// 53: name; out id (-32000 on failure).
int16_t CmdOpenLinkedFile(ChartArea* area, int32_t* result, void** args);
// 54: name.
int16_t CmdSelectLinkedObjects(ChartArea* area, int32_t* result, void** args);
// 55: object reference; name.
int16_t CmdAddToFileLink(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
