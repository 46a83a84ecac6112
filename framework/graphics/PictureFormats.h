// Picture format codes and their four-character file types. The codes are
// also the data kinds of picture values (VImageData). No format is ever
// recognised from the bytes: a file's format comes from its file type, data
// in memory comes with its format from the caller.
#pragma once

#include <cstdint>

constexpr int32_t kPictureFormatNone = 0;
constexpr int32_t kPictureFormatPict = 1;
constexpr int32_t kPictureFormatEmf = 2;
constexpr int32_t kPictureFormatWmf = 3;
constexpr int32_t kPictureFormatDxf = 4;
constexpr int32_t kPictureFormatEpsf = 5;
constexpr int32_t kPictureFormatBmp = 100;
constexpr int32_t kPictureFormatGif = 101;
constexpr int32_t kPictureFormatPcx = 102;
constexpr int32_t kPictureFormatJpeg = 103;
constexpr int32_t kPictureFormatTiff = 104;
constexpr int32_t kPictureFormatQuickTime = 105;
constexpr int32_t kPictureFormatPixels = 106;
// Known only to the QuickTime importers' map.
constexpr int32_t kPictureFormatPng = 107;
constexpr int32_t kPictureFormatLayered = 108;

// 'PICT' 1, 'EMF ' 2, 'WMF ' 3, 'DXF ' 4, 'EPSF' 5, 'BMP ' 100, 'GIF ' 101,
// 'PCX ' 102, 'JPEG' 103, 'TIFF' 104, 'QTIM' 105; any other type 0.
int32_t PictureFormatFromFileType(uint32_t fileType);
// The file type under which QuickTime knows a format: 1 'PICT', 100
// 'BMPf', 101 'GIFf', 103 'JPEG', 104 'TIFF', 107 'PNGf', 108 '8BPS'; any
// other code 0.
uint32_t QuickTimeFileTypeFromFormat(int32_t format);
