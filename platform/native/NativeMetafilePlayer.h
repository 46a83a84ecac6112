// Playback of enhanced metafiles onto a device context: the records the
// program's own picture recorder writes (the header and stretched
// device-independent bits, EMR_STRETCHDIBITS) are drawn; comments and
// other records are passed over. The header's bounds (device pixels, edges
// included) are mapped onto the destination rectangle: x maps to
// left + (x - bounds.left) * width / boundsWidth, rounded down, y alike.
// Each stretched-bits record is checked against its own size (its header
// and bits must lie inside the record) before it is drawn; a record that
// fails the checks or carries a DIB that NativeDib.h refuses is skipped.
#pragma once

#include "platform/native/NativeDC.h"
#include "platform/native/NativeMetafile.h"

#include <cstdint>

constexpr uint32_t kEmfRecordStretchDib = 81;

// Plays the metafile into the logical rectangle (right and bottom
// excluded); false for a null argument, an empty rectangle or when memory
// is short. The count of records drawn goes to drawn when not null.
bool NativeMetafilePlay(NativeDCRef dc, NativeMetafileRef metafile, const NativeRegionRect& destination,
    int32_t* drawn = nullptr);
