// PDF documents over Cairo's PDF surface.
#include "platform/native/NativePdfWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

struct NativePdfDocument {
    cairo_surface_t* surface = nullptr;
};

NativePdfDocument* NativePdfCreate(const std::string& path, double widthPoints, double heightPoints,
    std::string* error)
{
    if (!(widthPoints >= 1 && heightPoints >= 1 && widthPoints <= 14400 && heightPoints <= 14400)) {
        *error = "the paper size has no page";
        return nullptr;
    }
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), widthPoints, heightPoints);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = std::string("the PDF file cannot be made: ") + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* document = new NativePdfDocument;
    document->surface = surface;
    return document;
}

bool NativePdfAddPage(NativePdfDocument* document, NativeBitmapRef bitmap)
{
    if (document == nullptr || bitmap == nullptr)
        return false;
    const int32_t width = NativeBitmapWidth(bitmap);
    const int32_t height = NativeBitmapHeight(bitmap);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const uint32_t* pixels = NativeBitmapPixels(bitmap);
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const uint32_t* from = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            row[x] = from[x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(image);
    cairo_t* cr = cairo_create(document->surface);
    // A hair under one point a pixel: renderers that round an image's far
    // edge up would otherwise stretch it over one pixel more than it has.
    cairo_scale(cr, 1.0 - 1.0 / 65536, 1.0 - 1.0 / 65536);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return ok;
}

bool NativePdfClose(NativePdfDocument* document, std::string* error)
{
    if (document == nullptr)
        return true;
    cairo_surface_finish(document->surface);
    const cairo_status_t status = cairo_surface_status(document->surface);
    cairo_surface_destroy(document->surface);
    delete document;
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("the PDF file was not finished: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}
