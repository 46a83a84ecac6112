// A painter that records a picture as an enhanced metafile. The native
// drawing layer has no vector recording device context, so the recorder
// draws into a bitmap covering its area and, when recording ends, makes a
// metafile that holds that bitmap in one stretched-bits record at the
// area's place, with the bounds and frame a recording device would give
// (the frame in hundredths of a millimetre from the screen's metrics) and
// the description "Korvana".
#pragma once

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeMetafile.h"

class VEmfData;
class VPicture;

class VPictureRecorder : public VPainter {
public:
    // On a metafile device context made by someone else: not recording.
    explicit VPictureRecorder(NativeDCRef metafileDC);
    // Records the area (x, y, width, height), painter coordinates starting
    // at (x, y). The reference device only serves for the bounds; without
    // one (or with use screen) the screen's metrics are used, which is all
    // this layer knows of any device. An area that cannot get a bitmap
    // records nothing.
    VPictureRecorder(NativeDCRef referenceDC, int32_t x, int32_t y, int32_t width, int32_t height,
        bool useScreen);
    ~VPictureRecorder() override;

    bool IsRecordingPicture() const override;

    // The metafile (the caller's), recording then off; null when not
    // recording.
    NativeMetafileRef EndRecording();
    // The recording as metafile data or a picture (the caller's); null
    // when nothing was recorded.
    VEmfData* MakeEmfData();
    VPicture* MakePicture();

    bool IsRecording() const { return fRecording != 0; }
    // The frame in hundredths of a millimetre (right and bottom edges as
    // computed, exclusive).
    NativeMetafileRect GetFrame() const { return fFrame; }

private:
    NativeMetafileRef MakeMetafile() const;

    uint8_t fRecording = 0;
    MemoryBitmapDC fSurface;
    int32_t fX = 0;
    int32_t fY = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    NativeMetafileRect fFrame = {};
};
