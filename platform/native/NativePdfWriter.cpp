// PDF documents of bitmap pages: the virtual printer's documents
// (NativePrintSurface.h) with no text of their own.
#include "platform/native/NativePdfWriter.h"

#include "platform/native/NativePrintSurface.h"

// Owns the print document it wraps; NativePdfClose releases both.
struct NativePdfDocument {
    NativePrintDocument* document = nullptr;
};

NativePdfDocument* NativePdfCreate(const std::string& path, double widthPoints, double heightPoints,
    std::string* error)
{
    // A failure here writes its reason through error, so error must not be null.
    NativePrintDocument* document
        = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, widthPoints, heightPoints, error);
    if (document == nullptr)
        return nullptr;
    auto* pdf = new NativePdfDocument;
    pdf->document = document;
    return pdf;
}

bool NativePdfAddPage(NativePdfDocument* document, NativeBitmapRef bitmap)
{
    // The null argument stands for the text runs: the page is drawn from the bitmap's pixels
    // alone.
    return document != nullptr && NativePrintDocumentAddPage(document->document, bitmap, nullptr);
}

bool NativePdfClose(NativePdfDocument* document, std::string* error)
{
    if (document == nullptr)
        return true;
    const bool finished = NativePrintDocumentClose(document->document, error);
    // The wrapper goes even when finishing failed, so the pointer must not be used again after a
    // false result.
    delete document;
    return finished;
}
