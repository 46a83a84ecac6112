/*
 * Gives the framework plain routines over the toolbox layer: pattern access, text comparison,
 * handle disposal and drawing ports mostly forward to one or two toolbox calls. Ports are made and
 * disposed as a pair that shares the caller's pointer variable. Picture kinds are translated by
 * two constant tables searched from the front, with 0 for no match.
 */
#include "framework/util/ToolboxGlue.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTextCompare.h"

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
    // The error is read straight after the disposal, before another memory call can replace it.
    TbDisposeHandle(h);
    return TbMemError();
}

GrafPtr NewDrawingPort(GrafPtr* port)
{
    GrafPtr record = reinterpret_cast<GrafPtr>(TbNewPtrClear(int32_t(sizeof(TbPortRecord))));
    if (record != nullptr)
        TbOpenPort(record);
    // Stored even when the allocation failed, so the caller's variable then holds null and
    // DisposeDrawingPort accepts it.
    if (port != nullptr)
        *port = record;
    return record;
}

void DisposeDrawingPort(GrafPtr* port)
{
    if (port == nullptr || *port == nullptr)
        return;
    // The port is closed while its record still exists, then the record is freed. Nulling the
    // variable afterwards makes a second call return at the guard.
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

// Not the inverse of the table above: type 'BMP ' gives kind 100, but kind 100 gives 'BMPf', which
// PictureKindOfType answers with 0. Kinds 2 to 5 have no file type here.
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
