/*
 * Thin wrappers over the toolbox layer hand out standard patterns, compare text and manage handles
 * and drawing ports. Two constant tables, searched from the top, translate picture type codes to
 * kinds and kinds to file types. A port from NewDrawingPort goes back through DisposeDrawingPort,
 * which works on the caller's variable.
 */
#include "framework/core/ToolboxGlue.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTextCompare.h"

#include <string>

// --- patterns ---

const Pattern* GetBlackPattern()
{
    return &TbGetDrawingGlobals().black;
}

const Pattern* GetWhitePattern()
{
    return &TbGetDrawingGlobals().white;
}

const Pattern* GetGrayPattern()
{
    return &TbGetDrawingGlobals().gray;
}

const Pattern* GetLtGrayPattern()
{
    return &TbGetDrawingGlobals().ltGray;
}

const Pattern* GetDkGrayPattern()
{
    return &TbGetDrawingGlobals().dkGray;
}

// --- text ---

int16_t CompareTextRuns(const void* a, const void* b, int16_t lengthA, int16_t lengthB)
{
    return TbCompareText(a, b, lengthA, lengthB);
}

int16_t ToolboxCompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB)
{
    return TbCompareTextOrder(a, b, lengthA, lengthB);
}

// --- memory and ports ---

OSErr DisposeHandleGetErr(Handle h)
{
    TbDisposeHandle(h);
    // Read straight after the disposal, since a later memory call would replace the error.
    return TbMemError();
}

GrafPtr NewDrawingPort(GrafPtr* port)
{
    GrafPtr record = reinterpret_cast<GrafPtr>(TbNewPtrClear(int32_t(sizeof(TbPortRecord))));
    if (record != nullptr)
        TbOpenPort(record);
    // Without memory the variable becomes null too, and DisposeDrawingPort then does nothing with
    // it.
    if (port != nullptr)
        *port = record;
    return record;
}

void DisposeDrawingPort(GrafPtr* port)
{
    if (port == nullptr || *port == nullptr)
        return;
    // Closing comes first because it still needs the record that the next call frees.
    TbClosePort(*port);
    TbDisposePtr(reinterpret_cast<Ptr>(*port));
    *port = nullptr;
}

void ToolboxNoOp()
{
}

// --- picture kinds ---

namespace {

struct PictureKind {
    uint32_t type;
    int16_t kind;
};

constexpr PictureKind kKindsOfTypes[] = {
    {FourCC("PICT"), 1}, {FourCC("EMF "), 2}, {FourCC("WMF "), 3}, {FourCC("DXF "), 4},
    {FourCC("EPSF"), 5}, {FourCC("BMP "), 100}, {FourCC("GIF "), 101}, {FourCC("PCX "), 102},
    {FourCC("JPEG"), 103}, {FourCC("TIFF"), 104}, {FourCC("QTIM"), 105},
};

// Not the inverse of the table above: 'BMP ' gives kind 100, which gives 'BMPf', and kind 2 has no
// entry here.
constexpr PictureKind kFileTypesOfKinds[] = {
    {FourCC("PICT"), 1}, {FourCC("BMPf"), 100}, {FourCC("GIFf"), 101}, {FourCC("JPEG"), 103},
    {FourCC("TIFF"), 104}, {FourCC("PNGf"), 107}, {FourCC("8BPS"), 108},
};

} // namespace

int16_t PictureKindOfType(uint32_t type)
{
    for (const PictureKind& entry : kKindsOfTypes) {
        if (entry.type == type)
            return entry.kind;
    }
    return 0;
}

uint32_t FileTypeOfPictureKind(int16_t kind)
{
    for (const PictureKind& entry : kFileTypesOfKinds) {
        if (entry.kind == kind)
            return entry.type;
    }
    return 0;
}

// --- resource files by specification ---

int16_t OpenResFileByPath(const TbFSSpec* spec, int8_t)
{
    if (spec == nullptr)
        return -1;
    char path[4096];
    if (TbFSSpecToNativePath(spec, path, sizeof path) != kTbNoErr)
        return -1;
    int16_t refNum = TbOpenResFile(path);
    if (refNum >= 0)
        return refNum;
    std::string name(path);
    size_t slash = name.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    // A dot in a folder name does not count. "Map.rsc" has 7 - 3 = 4 and becomes "Map.RSR";
    // "Map.html" has 5 and becomes "Map.html.RSR".
    if (dot != std::string::npos && dot >= nameStart && name.size() - dot <= 4)
        name.resize(dot);
    // At most 251 bytes of file name may stand before the four of the suffix.
    if (name.size() - nameStart + 4 > 255)
        return -1;
    name += ".RSR";
    return TbOpenResFile(name.c_str());
}
