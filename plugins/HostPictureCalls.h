// The host entry point's picture services: the component sizes of a
// picture's direct-pixel images held to 8 (562), and a picture converted
// to another image format (254). The picture is a live handle of this
// program in `pointer`; anything else is refused (-1). Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

// 562: error 1 when a size was changed, else 0 (0 also without a handle).
void HostCapPictureDepthCall(HostParamBlock& block);
// 254 by param2: 'QTIM' through the picture exporter to the image format
// param3 names; 'EMF ' and 'WMF ' (metafiles: this platform has none)
// answer -1; anything else a GIF file. The new handle comes back in
// `dataHandle` (its size in `dataLength`) with param1 1: a handle does not
// fit param1's 32 bits here; param1 0 and no handle when none was made.
void HostConvertPictureCall(HostParamBlock& block);
