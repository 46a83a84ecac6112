// The engine bridge's picture conversions (VEngine::ConvertPictToEmf,
// VEngine::ConvertPictToWmf, VEngine::ConvertPictureData) and the hook
// through which the drawing layer plays an enhanced metafile into a new
// QuickDraw picture for ConvertPictureData, through the engine delegate
// (VEngineDelegate.h). Until the drawing layer fills it, metafiles convert
// to nothing.
//
// The host call of the metafile conversions (selector 254): a cleared block
// with the picture's toolbox handle in dataHandle and the code 'EMF ' or
// 'WMF ' in param2; the host answers error 0 and the new metafile (owned by
// the caller) in pointer, which a cleared block starts as null. The block's
// 32-bit param fields cannot carry a pointer of this machine, so the result
// travels in pointer like every other handle-sized answer of the bridge.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct NativeMetafile;

constexpr int16_t kHostSelectorConvertPicture = 254;
constexpr int32_t kHostConvertToEmf = int32_t(FourCC("EMF "));
constexpr int32_t kHostConvertToWmf = int32_t(FourCC("WMF "));

// Data kinds ConvertPictureData reads.
constexpr int32_t kConvertDataPict = 1;
constexpr int32_t kConvertDataEmf = 2;

// Zero bytes appended after a converted picture (and counted in its size
// word): room the host's picture variables expect.
constexpr uint32_t kConvertedPictureSpareBytes = 6;

