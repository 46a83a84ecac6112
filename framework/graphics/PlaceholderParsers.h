// The parsers of the formats that enter through the picture bridge only:
// each reads nothing, answers null for every kind of data and -2 (not
// supported) when asked to open.
#pragma once

#include "framework/graphics/VImageParser.h"

// Holds the five overrides once, so each format class below adds only a distinct type. A format
// that gains a real reader should override them in its own class, because a change made here
// reaches all the subclasses at once.
class VUnsupportedImageParser : public VImageParser {
public:
    using VImageParser::VImageParser;

    VImageData* ReadPixels() override;
    VPictData* ReadPicture() override;
    VEmfData* ReadMetafile() override;
    // The refusal is a return value, and the compiler is asked to warn when a caller drops it.
    [[nodiscard]] int16_t Open() override;
    void Close() override;
};

// The using line is needed because a derived class does not take over its base's constructors by
// itself; the classes after this one do the same.
class VEmfParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VWmfParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VDxfParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VEpsfParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VBmpParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VGifParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VPcxParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VJpegParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VTiffParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};

class VPixelParser : public VUnsupportedImageParser {
public:
    using VUnsupportedImageParser::VUnsupportedImageParser;
};
