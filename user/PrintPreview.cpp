// The print preview dialog and its pages.
#include "user/PrintPreview.h"

#include "user/PrintJobs.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"
#include "app/dialogs/DialogVariables.h"

#include "framework/core/AreaEventRecord.h"
#include "framework/ui/VDialKQPlugIn.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/native/NativeTextLayout.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

const char* const kPrintPreviewFormName = "Print_Preview";

namespace {

// Area events the page area answers.
constexpr int16_t kAreaDraw = 6;
// Pages kept besides the one shown; older ones are given back.
constexpr size_t kPagesKept = 16;
// The dialog's size (its form) and where its window's top lies.
constexpr int16_t kPreviewWidth = 500;
constexpr int16_t kPreviewHeight = 540;
constexpr int16_t kPreviewTop = 45;

constexpr NativeColor kGray = 0x808080;
constexpr NativeColor kBlack = 0;
constexpr uint32_t kWhitePixel = 0xFFFFFFu;

class APreviewDialog;

// A page kept: the printer's page (its text kept as text) and what the
// screen shows of it (the text drawn into the pixels).
struct PreviewPage {
    std::unique_ptr<PrintPort> port;
    std::vector<uint32_t> shown;
};

// The process-wide preview state.
struct PreviewState {
    std::unique_ptr<APreviewDialog> dialog;
    // The pages of the job, from 1; a page given back is null.
    std::deque<std::unique_ptr<PreviewPage>> pages;
    int32_t shown = 0;           // the page shown (from 1)
    bool zoomed = false;
    bool leave = false;          // the dialog's pass loop ends
};
PreviewState sPreview;

PreviewPage* KeptPage(int32_t number)
{
    return number >= 1 && size_t(number) <= sPreview.pages.size() ? sPreview.pages[size_t(number - 1)].get() : nullptr;
}

PrintPort* PageAt(int32_t number)
{
    PreviewPage* page = KeptPage(number);
    return page != nullptr ? page->port.get() : nullptr;
}

// The face, weight and slant of each installed font file.
struct FaceOfFile {
    std::string face;
    bool bold = false;
    bool italic = false;
};
const std::map<std::string, FaceOfFile>& FacesOfFiles()
{
    static std::map<std::string, FaceOfFile> faces;
    static bool listed = false;
    if (listed)
        return faces;
    listed = true;
    std::vector<std::string> families;
    NativeFontEnumerateFamilies(
        [](const NativeFontFamilyInfo& family, void* context) {
            if (family.scalable != 0)
                static_cast<std::vector<std::string>*>(context)->emplace_back(family.faceName);
        },
        &families);
    for (const std::string& family : families) {
        for (int style = 0; style < 4; ++style) {
            NativeFontDescription description;
            description.height = -12;
            description.weight = (style & 1) != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
            description.italic = (style & 2) != 0 ? 1 : 0;
            std::strncpy(description.faceName, family.c_str(), kNativeFontFaceNameMax);
            NativeFontRef font = NativeFontCreate(description);
            if (font == nullptr)
                continue;
            if (const char* path = NativeFontFilePath(font); path != nullptr && faces.count(path) == 0)
                faces[path] = FaceOfFile{family, (style & 1) != 0, (style & 2) != 0};
            NativeFontDelete(font);
        }
    }
    return faces;
}

// A font for the run (the caller deletes it).
NativeFontRef FontOfRun(const NativeCapturedRun& run)
{
    const auto& faces = FacesOfFiles();
    const auto face = faces.find(run.fontFile);
    NativeFontDescription description;
    description.height = -std::max(run.pixelSize, 1);
    description.weight
        = (face != faces.end() && face->second.bold) || run.emboldened ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = face != faces.end() && face->second.italic ? 1 : 0;
    std::strncpy(description.faceName, face != faces.end() ? face->second.face.c_str() : "Liberation Sans",
        kNativeFontFaceNameMax);
    return NativeFontCreate(description);
}

// The characters of a font's glyphs (the Latin ones), for drawing a run
// kept as glyphs.
const std::map<uint32_t, uint32_t>& CharactersOfGlyphs(const NativeCapturedRun& run, NativeFontRef font)
{
    static std::map<std::string, std::map<uint32_t, uint32_t>> maps;
    auto [entry, made] = maps.try_emplace(run.fontFile);
    if (!made || font == nullptr)
        return entry->second;
    for (uint32_t code = 0x20; code < 0x250; ++code) {
        const uint16_t unit = uint16_t(code);
        NativeTextLayout layout;
        if (!layout.Build(font, &unit, 1) || layout.Glyphs().size() != 1)
            continue;
        const NativeLayoutGlyph& glyph = layout.Glyphs().front();
        if (glyph.font == font)
            entry->second.try_emplace(glyph.glyph, code);
    }
    return entry->second;
}

// What the screen shows of a page: its pixels with its text drawn in.
std::vector<uint32_t> ShownPixels(const PrintPort& port)
{
    std::vector<uint32_t> pixels;
    const uint32_t* source = port.Bitmap() != nullptr ? NativeBitmapPixels(port.Bitmap()) : nullptr;
    const int32_t width = port.Width();
    const int32_t height = port.Height();
    if (source == nullptr || width <= 0 || height <= 0)
        return pixels;
    pixels.assign(source, source + size_t(width) * size_t(height));
    for (const NativeCapturedRun& run : port.Text().Runs()) {
        NativeFontRef font = FontOfRun(run);
        if (font == nullptr)
            continue;
        const std::map<uint32_t, uint32_t>& characters = CharactersOfGlyphs(run, font);
        const uint32_t colour = NativeColorToPixel(run.colour) & 0xFFFFFFu;
        const int32_t clipLeft = std::max(run.clipLeft, 0);
        const int32_t clipTop = std::max(run.clipTop, 0);
        const int32_t clipRight = std::min(run.clipRight, width);
        const int32_t clipBottom = std::min(run.clipBottom, height);
        for (size_t g = 0; g < run.glyphs.size() && g < run.x.size() && g < run.y.size(); ++g) {
            const auto character = characters.find(run.glyphs[g]);
            if (character == characters.end())
                continue;
            NativeGlyphCoverage coverage{};
            if (!NativeFontRenderGlyph(font, character->second, int64_t(run.x[g] * 64), int64_t(run.y[g] * 64), &coverage)
                || coverage.coverage == nullptr)
                continue;
            for (int32_t row = 0; row < coverage.height; ++row) {
                const int32_t y = coverage.top + row;
                if (y < clipTop || y >= clipBottom)
                    continue;
                for (int32_t column = 0; column < coverage.width; ++column) {
                    const int32_t x = coverage.left + column;
                    const uint32_t alpha = coverage.coverage[size_t(row) * size_t(coverage.pitch) + size_t(column)];
                    if (x < clipLeft || x >= clipRight || alpha == 0)
                        continue;
                    uint32_t& pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
                    uint32_t mixed = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t under = (pixel >> shift) & 0xFF;
                        const uint32_t over = (colour >> shift) & 0xFF;
                        mixed |= ((over * alpha + under * (255 - alpha)) / 255) << shift;
                    }
                    pixel = mixed;
                }
            }
        }
        NativeFontDelete(font);
    }
    return pixels;
}

// Draws the page into the area: fitted (the page's proportions, framed, on
// gray) or at full size from the area's top left.
// Where a page shown fitted stands in the area: the area inset by 4,
// shrunk on one axis to the page's proportions, centred.
void LayoutPreviewPage(const Rect& area, int32_t pageWidth, int32_t pageHeight, int32_t* left, int32_t* top,
    int32_t* width, int32_t* height)
{
    const int32_t areaWidth = area.right - area.left;
    const int32_t areaHeight = area.bottom - area.top;
    *width = areaWidth - 8;
    *height = areaHeight - 8;
    if (int64_t(*width) * pageHeight > int64_t(*height) * pageWidth)
        *width = int32_t(int64_t(*height) * pageWidth / pageHeight);
    else
        *height = int32_t(int64_t(*width) * pageHeight / pageWidth);
    *left = area.left + 4 + (areaWidth - 8 - *width) / 2;
    *top = area.top + 4 + (areaHeight - 8 - *height) / 2;
}

void DrawPageArea(NativeDCRef dc, const Rect& area)
{
    NativeBrushRef gray = NativeBrushCreateSolid(kGray);
    NativeDCFillRectangle(dc, area.left, area.top, area.right, area.bottom, gray);
    NativeBrushDelete(gray);
    PreviewPage* kept = KeptPage(sPreview.shown);
    if (kept == nullptr || kept->port == nullptr || kept->shown.empty())
        return;
    const uint32_t* pixels = kept->shown.data();
    const int32_t pageWidth = kept->port->Width();
    const int32_t pageHeight = kept->port->Height();
    const int32_t areaWidth = area.right - area.left;
    const int32_t areaHeight = area.bottom - area.top;
    if (pixels == nullptr || pageWidth <= 0 || pageHeight <= 0 || areaWidth <= 8 || areaHeight <= 8)
        return;
    // A page that fits is always shown at full size.
    const bool full = sPreview.zoomed || (pageWidth <= areaWidth && pageHeight <= areaHeight);
    if (full) {
        const int32_t width = std::min(pageWidth, areaWidth);
        const int32_t height = std::min(pageHeight, areaHeight);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                NativeDCSetPixel(dc, area.left + x, area.top + y,
                    NativePixelToColor(pixels[size_t(y) * size_t(pageWidth) + size_t(x)]));
        return;
    }
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    LayoutPreviewPage(area, pageWidth, pageHeight, &left, &top, &width, &height);
    // The frame and its shadow.
    NativeBrushRef black = NativeBrushCreateSolid(kBlack);
    NativeDCFillRectangle(dc, left - 1, top - 1, left + width + 1, top + height + 1, black);
    NativeDCFillRectangle(dc, left + width + 1, top + 3, left + width + 2, top + height + 2, black);
    NativeDCFillRectangle(dc, left + 3, top + height + 1, left + width + 2, top + height + 2, black);
    NativeBrushDelete(black);
    // Each pixel the average of the page's pixels it covers.
    for (int32_t y = 0; y < height; ++y) {
        const int32_t y0 = int32_t(int64_t(y) * pageHeight / height);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * pageHeight / height));
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * pageWidth / width);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * pageWidth / width));
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int32_t sy = y0; sy < y1; ++sy)
                for (int32_t sx = x0; sx < x1; ++sx) {
                    const uint32_t p = pixels[size_t(sy) * size_t(pageWidth) + size_t(sx)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            const uint32_t pixel = (r / n) << 16 | (g / n) << 8 | (b / n);
            NativeDCSetPixel(dc, left + x, top + y, NativePixelToColor(pixel == kWhitePixel ? kWhitePixel : pixel));
        }
    }
}

void PreviewAreaProc(DialogAreaRecord* area, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event)
{
    if (area == nullptr || event == nullptr || event->what != kAreaDraw || area->window == nullptr)
        return;
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(area->window));
    if (dc != nullptr)
        DrawPageArea(dc, area->bounds);
}

// The last digits of an object's name: its command.
int32_t CommandOf(const unsigned char* name)
{
    int32_t value = 0;
    int32_t scale = 1;
    for (int32_t i = name[0]; i >= 1 && name[i] >= '0' && name[i] <= '9'; --i) {
        value += (name[i] - '0') * scale;
        scale *= 10;
    }
    return value;
}

// Writes the page into the print file as a document of its own page.
bool PrintShownPage()
{
    PrintPort* page = PageAt(sPreview.shown);
    const PrintSettings& settings = CurrentPrintSettings();
    if (page == nullptr || settings.fileName.empty())
        return false;
    std::string reason;
    const NativePrintFormat format = PrintFileKindOf(settings.fileName) == PrintFileKind::kPostScript
        ? NativePrintFormat::kPostScript
        : NativePrintFormat::kPdf;
    NativePrintDocument* document
        = NativePrintDocumentCreate(settings.fileName, format, page->Width(), page->Height(), &reason);
    if (document == nullptr)
        return false;
    const bool added = AddPrintPortPage(document, *page);
    return NativePrintDocumentClose(document, &reason) && added;
}

class APreviewDialog final : public ADialKQ {
public:
    APreviewDialog() : ADialKQ(kPrintPreviewFormName) {}

    void UpdatePreviewButtons()
    {
        if (DialogRecord* record = Record(); record != nullptr && !record->variablesOnly) {
            // Going back needs the page before, still kept.
            (void)EnableDialogObject(record, "b3", sPreview.shown >= 2 && PageAt(sPreview.shown - 1) != nullptr);
        }
    }
    void Invalidate()
    {
        if (DialogRecord* record = Record(); record != nullptr && !record->variablesOnly)
            RedrawDialog(record);
    }

protected:
    void BeforeOpen() override { (void)BindDialogPlugInArea(Record(), "vPict", &PreviewAreaProc, 0); }
    // At the screen's right, below the menu bar: beside the windows the
    // printing draws its areas in, which stand at the left.
    void GetWindowRect(Rect* out) override
    {
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        const int16_t left = int16_t(std::max(5, width - kPreviewWidth - 10));
        *out = Rect{kPreviewTop, left, int16_t(kPreviewTop + kPreviewHeight), int16_t(left + kPreviewWidth)};
    }
    void AfterOpen() override { UpdatePreviewButtons(); }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        *finished = false;
        if (cancelled) {
            Stop();
            *finished = true;
            return 0;
        }
        switch (CommandOf(name)) {
        case 1:
            if (!PrintShownPage())
                Stop();
            break;
        case 2:
            Stop();
            break;
        case 3:
            StepPreviewPage(-1);
            break;
        case 4:
            StepPreviewPage(1);
            break;
        case 5:
            sPreview.zoomed = !sPreview.zoomed;
            break;
        default:
            break;
        }
        UpdatePreviewButtons();
        *finished = PrintingCancelled() || size_t(sPreview.shown) > sPreview.pages.size();
        return 1;
    }

private:
    static void Stop() { SetPrintingCancelled(true); }
    // Back to the page before while it is still kept; on past the last
    // page ends the preview's pass.
    static void StepPreviewPage(int32_t step)
    {
        if (step < 0 && PageAt(sPreview.shown - 1) == nullptr)
            return;
        sPreview.shown += step;
    }
};

} // namespace

void OpenPreviewWindow()
{
    ClosePreviewWindow();
    sPreview.dialog = std::make_unique<APreviewDialog>();
    if (!sPreview.dialog->OpenModal())
        sPreview.dialog.reset();
}

namespace {

// Every page kept goes, and the list with them.
void DisposePreviewPages()
{
    sPreview.pages.clear();
    sPreview.shown = 0;
}

// The page just ended joins the list (the preview owns it) and is the one
// shown; the pages before the last few are given back.
void AddPreviewPage(PrintPort* page)
{
    auto kept = std::make_unique<PreviewPage>();
    kept->port.reset(page);
    kept->shown = ShownPixels(*page);
    sPreview.pages.push_back(std::move(kept));
    if (sPreview.pages.size() > kPagesKept)
        sPreview.pages[sPreview.pages.size() - 1 - kPagesKept].reset();
    sPreview.shown = int32_t(sPreview.pages.size());
}

} // namespace

void ClosePreviewWindow()
{
    sPreview.dialog.reset();
    DisposePreviewPages();
    sPreview.zoomed = false;
}

bool PreviewWindowOpen()
{
    return sPreview.dialog != nullptr;
}

void RunPreviewPage(PrintPort* page)
{
    AddPreviewPage(page);
    if (sPreview.dialog == nullptr)
        return;
    sPreview.dialog->UpdatePreviewButtons();
    sPreview.dialog->Invalidate();
    (void)sPreview.dialog->RunModal();   // how it ended: the page shown and the cancelled flag
    if (size_t(sPreview.shown) > sPreview.pages.size())
        sPreview.shown = int32_t(sPreview.pages.size());
}

int32_t PreviewDrawnPages(int32_t pageCount, const std::function<void(int32_t, PrintPort&)>& draw, bool* stopped)
{
    const bool wasPreview = PrintPreviewAsked();
    SetPrintPreview(true);
    SetPrintingCancelled(false);
    OpenPrinter();
    int32_t shown = 0;
    PrintPort* port = nullptr;
    for (int32_t page = 1; page <= pageCount && !PrintingCancelled() && GetPrintError() == kPrintNoError; ++page) {
        OpenPrintDocument(&port);
        if (port == nullptr)
            break;
        PrintRectangle printable;
        GetPrintableRect(&printable);
        port->SetOrigin(printable.left, printable.top);
        draw(page, *port);
        FinishPrintJob(&port);
        ++shown;
    }
    if (stopped != nullptr)
        *stopped = PrintingCancelled();
    ClosePrintPort(&port);
    ClosePrintProgress();
    ClosePrinter();
    SetPrintingCancelled(false);
    SetPrintPreview(wasPreview);
    return shown;
}
