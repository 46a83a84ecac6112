/*
 * Picks the concrete parser class for a picture format code and keeps what the parsers share,
 * their stream and file flag; reading and opening are left to the classes created here.
 */
#include "framework/graphics/VImageParser.h"

#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PlaceholderParsers.h"
#include "framework/graphics/VPictParser.h"

VImageParser::VImageParser(VStream* stream, bool fileFlag)
    : fStream(stream)
    , fFileFlag(fileFlag)
{
}

VImageParser* VImageParser::CreateForFormat(int32_t format, VStream* stream, bool fileFlag)
{
    switch (format) {
    // Both codes give the same class with the same arguments, so the parser cannot tell from them
    // which code was asked for.
    case kPictureFormatPict:
    case kPictureFormatQuickTime: return new VPictParser(stream, fileFlag);
    case kPictureFormatEmf: return new VEmfParser(stream, fileFlag);
    case kPictureFormatWmf: return new VWmfParser(stream, fileFlag);
    case kPictureFormatDxf: return new VDxfParser(stream, fileFlag);
    case kPictureFormatEpsf: return new VEpsfParser(stream, fileFlag);
    case kPictureFormatBmp: return new VBmpParser(stream, fileFlag);
    case kPictureFormatGif: return new VGifParser(stream, fileFlag);
    case kPictureFormatPcx: return new VPcxParser(stream, fileFlag);
    case kPictureFormatJpeg: return new VJpegParser(stream, fileFlag);
    case kPictureFormatTiff: return new VTiffParser(stream, fileFlag);
    case kPictureFormatPixels: return new VPixelParser(stream, fileFlag);
    // No object exists on this path, so the result must be tested before Open is called.
    default: return nullptr;
    }
}
