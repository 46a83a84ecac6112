// PDF files through Cairo: a document of pages of one size in points, each
// page a 32-bit bitmap shown one pixel a point (no smoothing between
// pixels). The virtual printer of the print sessions writes through it;
// only this layer includes Cairo's headers.
#pragma once

#include "platform/native/NativeDC.h"

#include <string>

struct NativePdfDocument;

// Null, with the reason in *error, when the file cannot be made or the
// size is not that of a page (1 to 14,400 points a side).
NativePdfDocument* NativePdfCreate(const std::string& path, double widthPoints, double heightPoints,
    std::string* error);
// Adds a page showing the bitmap at the page's top-left corner; false
// when the page could not be written.
bool NativePdfAddPage(NativePdfDocument* document, NativeBitmapRef bitmap);
// Finishes the file and frees the document; false, with the reason in
// *error, when the file was not completed. Null does nothing (true).
bool NativePdfClose(NativePdfDocument* document, std::string* error);
