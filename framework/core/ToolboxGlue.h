// One-line accessors that give the program uniform names for toolbox records
// and operations: the standard patterns, text comparisons, handle disposal
// with its error, drawing ports of the program's own, and the picture kinds
// of picture type codes.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

// Addresses of the standard patterns of the registered drawing globals.
const Pattern* GetBlackPattern();
const Pattern* GetWhitePattern();
const Pattern* GetGrayPattern();
const Pattern* GetLtGrayPattern();
const Pattern* GetDkGrayPattern();

// 0 when the two runs are identical (case and diacritics count), else 1.
int16_t CompareTextRuns(const void* a, const void* b, int16_t lengthA, int16_t lengthB);
// -1, 0 or 1 in the Mac sorting order of text.
int16_t ToolboxCompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB);

// Disposes the handle and answers the toolbox's memory error.
[[nodiscard]] OSErr DisposeHandleGetErr(Handle h);

// A new zero-filled port record opened as a port (and so made current),
// stored in port and answered; null when memory is short.
GrafPtr NewDrawingPort(GrafPtr* port);
// Closes and frees the port of the variable and clears the variable.
void DisposeDrawingPort(GrafPtr* port);

void ToolboxNoOp();

// Picture kinds of picture type codes: 'PICT' 1, 'EMF ' 2, 'WMF ' 3,
// 'DXF ' 4, 'EPSF' 5, 'BMP ' 100, 'GIF ' 101, 'PCX ' 102, 'JPEG' 103,
// 'TIFF' 104, 'QTIM' 105; anything else 0.
int16_t PictureKindOfType(uint32_t type);
// File types of picture kinds: 1 'PICT', 100 'BMPf', 101 'GIFf', 103 'JPEG',
// 104 'TIFF', 107 'PNGf', 108 '8BPS'; anything else 0.
uint32_t FileTypeOfPictureKind(int16_t kind);

struct TbFSSpec;

// Opens the resource file of a file specification; when that fails, tries
// once more with the name's extension (a '.' among its last four characters)
// replaced by ".RSR", when the name then has room. Answers the toolbox
// reference number or -1 (TbResError tells why). The permission is accepted
// for the callers' sake: the toolbox layer opens resource files read/write.
int16_t OpenResFileByPath(const TbFSSpec* spec, int8_t permission);
