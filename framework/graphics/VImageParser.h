// The parsers of picture formats: each turns the byte stream of one format
// into picture data. Only the QuickDraw picture parser reads anything (it
// walks opcodes, VPictParser.h); the others answer nothing and refuse to
// open (-2), since every other format enters through the picture bridge.
// A parser never owns its stream; the stream must outlive it.
#pragma once

#include "framework/core/VObject.h"

class VEmfData;
class VImageData;
class VPictData;
class VStream;

class VImageParser : public VObject {
public:
    // fileFlag: the stream is a picture file, whose picture begins after a
    // 512-byte file header; otherwise picture data in memory.
    VImageParser(VStream* stream, bool fileFlag);
    VImageParser(const VImageParser&) = delete;
    VImageParser& operator=(const VImageParser&) = delete;

    // New picture data the caller owns, or null.
    virtual VImageData* ReadPixels() = 0;
    virtual VPictData* ReadPicture() = 0;
    virtual VEmfData* ReadMetafile() = 0;
    [[nodiscard]] virtual int16_t Open() = 0;
    virtual void Close() = 0;

    // The parser of a format code (PictureFormats.h) over the stream; null
    // for a code without a parser. The caller owns the parser.
    static VImageParser* CreateForFormat(int32_t format, VStream* stream, bool fileFlag);

    VStream* GetStream() const { return fStream; }
    bool IsFile() const { return fFileFlag; }

protected:
    VStream* fStream;
    bool fFileFlag;
};
