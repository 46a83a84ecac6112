// Form printing over the printing layer: header, details, break area and
// footer of a form placed on the pages of one print job.
#include "user/FormPrinting.h"

#include "user/PrintJobs.h"
#include "user/PrinterLookScope.h"
#include "user/VPrintingFormContext.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormContext.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/PrintCommands.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/PaintingLayer.h"

#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/MethodCode.h"
#include "structure/OpenStructure.h"
#include "structure/TokensToText.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VString.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kEventMeasure = 1;
constexpr uint8_t kEventHeader = 5;
constexpr uint8_t kEventBreak = 6;
constexpr uint8_t kEventFooter = 7;
constexpr uint8_t kEventDetail = 23;
// The table's current selection position while the header prints first:
// no record yet.
constexpr int32_t kNoRecordYet = 17000000;
// The records of the selection come from the server this many at a time,
// the fields the form shows in one request, the next windows asked for
// while these print.
constexpr int32_t kRecordWindow = 200;
// The break functions: a form whose method calls one of them has its
// breaks processed without the language setting the levels.
constexpr int16_t kCommandSubtotal = 97;
constexpr int16_t kCommandBreakLevel = 101;

// Whether the form's method calls a break function.
bool FormUsesBreakFunctions(const VFormContext& context)
{
    int16_t count = 0;
    Handle chunks = LoadMethodCode(context.FormMethodId(), &count, nullptr);
    if (chunks == nullptr)
        return false;
    bool found = false;
    const int32_t lines = count < 0 ? -int32_t(count) : count;
    const int32_t slots = TbGetHandleSize(chunks) / int32_t(sizeof(Handle));
    for (int32_t i = 0; i < lines && i < slots && !found; ++i) {
        Handle line = reinterpret_cast<Handle*>(*chunks)[i];
        found = line != nullptr
            && (ContainsCommand(line, kCommandSubtotal, nullptr) || ContainsCommand(line, kCommandBreakLevel, nullptr));
    }
    DisposeHandleArray(&chunks, &count);
    return found;
}

// The language's break state for the time of one job: its subtotals run
// and Break level answers while the selection prints, and what the
// language set for the job is forgotten after it.
class FormBreaksScope {
public:
    explicit FormBreaksScope(int16_t table) : fSettings(BeginFormBreaks(table)) {}
    ~FormBreaksScope() { EndFormBreaks(); }
    FormBreaksScope(const FormBreaksScope&) = delete;
    FormBreaksScope& operator=(const FormBreaksScope&) = delete;
    const FormBreakSettings& Settings() const { return fSettings; }

private:
    FormBreakSettings fSettings;
};

// Drawing goes straight into the window for the time of a scope, never
// through an offscreen world: the text it draws reaches the window's
// bitmap, where the capture keeps it.
class DirectDrawingScope {
public:
    DirectDrawingScope() { SetOffscreenWorlds(fDirect); }
    ~DirectDrawingScope() { SetOffscreenWorlds(FormsOffscreenWorlds()); }
    DirectDrawingScope(const DirectDrawingScope&) = delete;
    DirectDrawingScope& operator=(const DirectDrawingScope&) = delete;

private:
    static constexpr int16_t kNoBuffering = -3;
    struct DirectWorlds final : FormOffscreenWorlds {
        int16_t ModeSetting() override { return kNoBuffering; }
    };
    DirectWorlds fDirect;
};

// The text drawn into a window's bitmap captured for the time of a scope.
class WindowTextCapture {
public:
    explicit WindowTextCapture(VFormWindow& window)
    {
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window.Window()));
        fBitmap = dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
        NativeBitmapSetTextCapture(fBitmap, &fCapture);
    }
    ~WindowTextCapture() { NativeBitmapSetTextCapture(fBitmap, nullptr); }
    WindowTextCapture(const WindowTextCapture&) = delete;
    WindowTextCapture& operator=(const WindowTextCapture&) = delete;
    std::vector<NativeCapturedRun> TakeRuns() { return fCapture.TakeRuns(); }

private:
    NativeBitmapRef fBitmap = nullptr;
    NativeTextCapture fCapture;
};

int16_t Word(const uint8_t* entry, int32_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, entry + offset, 2);
    return value;
}

int16_t ObjectWord(const FormObject& object, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > object.block.size())
        return 0;
    int16_t value = 0;
    std::memcpy(&value, object.block.data() + offset, 2);
    return value;
}

// A text field of the detail whose frame grows when printed: its text is
// laid out at the field's width and continues over as many lines and
// pages as it needs; the objects beside it are stretched along with it.
// The current record's value of a growing text laid out at its width:
// the height it needs (0 when empty), its line height, and the text drawn
// once (its pixels and runs, top row 0), from which each slice is placed.
struct GrowingLayout {
    int32_t needed = 0;
    int32_t lineHeight = 0;
    NativeBitmapRef drawn = nullptr;
    NativeTextCapture runs;

    GrowingLayout() = default;
    GrowingLayout(const GrowingLayout&) = delete;
    GrowingLayout& operator=(const GrowingLayout&) = delete;
    ~GrowingLayout()
    {
        if (drawn != nullptr) {
            NativeBitmapSetTextCapture(drawn, nullptr);
            NativeBitmapDelete(drawn);
        }
    }
};

struct GrowingText {
    FormObject* object = nullptr;
    int32_t top = 0;      // the frame, form coordinates
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    int16_t field = 0;
    // The text's colour and the layout's alignment, as the form draws
    // the field: its foreground colour and the alignment a method gave it.
    NativeColor colour = 0;
    uint32_t alignment = 0;
    std::unique_ptr<GrowingLayout> laid;
    // A subform whose frame grows instead: its list, and the height that
    // its header, every row and its break area take.
    VFormObject_Subform* subform = nullptr;
    int32_t subformNeeded = 0;

    int32_t Width() const { return right - left; }
    int32_t FrameHeight() const { return bottom - top; }
    int32_t Needed() const
    {
        return subform != nullptr ? subformNeeded : laid != nullptr ? laid->needed : 0;
    }
};

// A growing object of the form at its frame.
GrowingText GrowingAt(FormObject& object)
{
    GrowingText text;
    text.object = &object;
    text.top = object.bounds.top;
    text.bottom = object.bounds.bottom;
    text.left = object.bounds.left;
    text.right = object.bounds.right;
    return text;
}

// The text a layout spans: the growing texts are laid out no taller.
constexpr int32_t kTallestText = 32000;

// The current record's text of the table's field, in the Mac character
// set's units (empty when none).
std::vector<uint16_t> FieldTextUnits(int16_t table, int16_t field)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->definition == nullptr || state->record == nullptr)
        return {};
    FieldValue value;
    GetRecordFieldValue(state->definition, state->record, field, &value);
    if (value.block == nullptr || value.blockLength <= 0 || *value.block == nullptr)
        return {};
    std::vector<uint16_t> units(size_t(value.blockLength));
    int32_t produced = 0;
    (void)ConvertBytesToUnits(reinterpret_cast<const uint8_t*>(*value.block), value.blockLength, kCharSetMacRoman,
        nullptr, units.data(), int32_t(units.size()), &produced);   // one byte gives one unit
    units.resize(size_t(std::max(0, produced)));
    return units;
}

// The field object's font as the form draws it on a device of the DC's
// resolution: its points made pixels.
NativeFontRef FontOfObject(const FormObject& object, NativeDCRef dc)
{
    int32_t resolution = 0;
    NativeDCGetResolution(dc, nullptr, &resolution);
    if (resolution <= 0)
        resolution = 72;
    const int32_t points = object.fontSize > 0 ? object.fontSize : 12;
    NativeFontDescription description;
    description.height = -std::max<int32_t>(1, int32_t(double(resolution) * points / 72.0 + 0.5));
    description.weight = (object.style & 1) != 0 ? 700 : 400;
    description.italic = (object.style & 2) != 0 ? 1 : 0;
    description.underline = (object.style & 4) != 0 ? 1 : 0;
    unsigned char name[256] = {};
    TbGetFontName(object.font, name);
    const std::string face = name[0] != 0 ? std::string(reinterpret_cast<const char*>(name + 1), name[0])
                                          : std::string("Liberation Sans");
    std::strncpy(description.faceName, face.c_str(), kNativeFontFaceNameMax);
    return NativeFontCreate(description);
}

// The field's colour and alignment as the form runtime draws it: the
// object's foreground (the look's black for its default) and the
// justification of the alignment a method set (left when none).
void TakeObjectLook(VFormContext& context, GrowingText* text)
{
    const int32_t fore = text->object->foreColor;
    const uint32_t rgb = fore < 0 ? 0u : uint32_t(fore) & 0xFFFFFFu;
    text->colour = NativeColor(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16));
    const VFormObject* object = context.ObjectOf(text->object);
    const int16_t justification
        = ValueJustification(object != nullptr ? uint8_t(object->GetAlignment()) : uint8_t(0), 0);
    text->alignment = justification == kJustifyRight ? kNativeDtRight
        : justification == kJustifyCentre            ? kNativeDtCenter
                                                     : 0u;
}

// Lays the field's value out at the field's width: its height (0 when
// empty), the line height (that of the one-letter text "a"), and the text
// drawn once into a bitmap of that size with its runs kept.
void LayOutGrowingText(int16_t table, GrowingText* text)
{
    text->laid = std::make_unique<GrowingLayout>();
    GrowingLayout& laid = *text->laid;
    const std::vector<uint16_t> units = FieldTextUnits(table, text->field);
    if (units.empty() || text->Width() <= 0)
        return;
    NativeBitmapRef scratch = NativeBitmapCreate(text->Width(), 1);
    NativeDCRef measuring = scratch != nullptr ? NativeDCCreateForBitmap(scratch) : nullptr;
    NativeFontRef font = measuring != nullptr ? FontOfObject(*text->object, measuring) : nullptr;
    if (font == nullptr) {
        if (measuring != nullptr)
            NativeDCDelete(measuring);
        NativeBitmapDelete(scratch);
        return;
    }
    {
        (void)NativeDCSelectFont(measuring, font);   // the DC keeps the font alive
        const uint32_t kLayout = kNativeDtWordBreak | kNativeDtNoPrefix | kNativeDtCalcRect | text->alignment;
        const uint16_t letter[] = {'a'};
        NativeRegionRect rect{0, 0, text->Width(), kTallestText};
        laid.lineHeight = std::max(1, NativeDCDrawText(measuring, letter, 1, &rect, kLayout));
        rect = NativeRegionRect{0, 0, text->Width(), kTallestText};
        laid.needed = std::min(kTallestText,
            NativeDCDrawText(measuring, units.data(), int32_t(units.size()), &rect, kLayout));
        NativeDCDelete(measuring);
    }
    NativeBitmapDelete(scratch);
    if (laid.needed > 0)
        laid.drawn = NativeBitmapCreate(text->Width(), laid.needed);
    NativeDCRef dc = laid.drawn != nullptr ? NativeDCCreateForBitmap(laid.drawn) : nullptr;
    if (dc == nullptr) {
        NativeFontDelete(font);
        text->laid = std::make_unique<GrowingLayout>();   // nothing to print
        return;
    }
    NativeBitmapFill(laid.drawn, 0xFFFFFFu);
    NativeBitmapSetTextCapture(laid.drawn, &laid.runs);
    (void)NativeDCSelectFont(dc, font);   // the font before is not wanted back
    (void)NativeDCSetTextColor(dc, text->colour);   // the colour before is not wanted back
    (void)NativeDCSetBackMode(dc, NativeBackMode::kTransparent);   // as above
    NativeRegionRect rect{0, 0, text->Width(), laid.needed};
    // The height drawn is the one measured.
    (void)NativeDCDrawText(
        dc, units.data(), int32_t(units.size()), &rect, kNativeDtWordBreak | kNativeDtNoPrefix | text->alignment);
    NativeDCDelete(dc);
    NativeFontDelete(font);
}

// One job's state: the form, its window, the page and the position.
struct FormJob : PageJob {
    int16_t table = 0;
    VFormWindow* window = nullptr;
    VPrintingFormContext* printing = nullptr;   // the window's context
    FormAreas areas;
    PrintRectangle printable;
    int32_t position = 0;      // from the top of the page body
    int32_t pageBottom = 0;
    FormPrintResult result;
    // Whether a drawing polled the progress since the record loop last did.
    bool polled = false;

    // The printable rectangle of the settings the dialogs left, kept for
    // the job, and the page's bottom in it.
    void CachePrintableRect()
    {
        GetPrintableRect(&printable);
        pageBottom = printable.bottom - printable.top;
    }

    int32_t HeaderHeight() const { return areas.header; }
    int32_t DetailHeight() const { return areas.detail - areas.detailTop; }
    // Break area a (from 1, directly under the detail) and break header
    // level d (from 1), top to bottom in form coordinates.
    int32_t BreakCount() const { return int32_t(areas.breaks.size()); }
    int32_t BreakTop(int32_t a) const { return a <= 1 ? areas.detail : areas.breaks[size_t(a - 2)]; }
    int32_t BreakBottom(int32_t a) const { return areas.breaks[size_t(a - 1)]; }
    int32_t BreakHeaderTop(int32_t d) const { return d <= 1 ? areas.header : areas.breakHeaders[size_t(d - 2)]; }
    int32_t BreakHeaderBottom(int32_t d) const { return areas.breakHeaders[size_t(d - 1)]; }
    // The first break area, which ends a page unless breaks are processed.
    int32_t BreakHeight() const { return BreakBottom(1) - BreakTop(1); }
    int32_t FooterHeight() const { return areas.footer - areas.breakLine; }
    // Room kept under a detail: the footer and, unless breaks are
    // processed, the break area that ends a page.
    int32_t DetailReserve() const { return FooterHeight() + (breaksOn ? 0 : BreakHeight()); }

    // Break processing: the sort levels compared for breaks, the level a
    // break at or above starts a new page too, the previous record's
    // values of the levels (from 1) and whether a record was printed yet.
    bool breaksOn = false;
    int16_t sortLevels = 0;
    std::vector<SortValue> previous;
    bool firstRecord = true;
    // Where the page's header ends: something below it was printed.
    int32_t headerBottom = 0;

    // The levels the breaks are processed for: as many as the language
    // set (no more than the table's sort criteria); else, when the form's
    // method calls a break function, every sort criterion but the last.
    void SetUpBreaks(const FormBreakSettings& settings)
    {
        const int16_t criteria = CountSortCriteria(table);
        if (settings.setByLanguage) {
            sortLevels = std::min(criteria, settings.levels);
            breaksOn = sortLevels > 0;
        } else {
            sortLevels = int16_t(std::max(0, criteria - 1));
            breaksOn = sortLevels > 0 && FormUsesBreakFunctions(window->Context());
        }
        if (!breaksOn)
            sortLevels = 0;
        previous.assign(size_t(sortLevels) + 1, SortValue());
        firstRecord = true;
    }

    // The growing texts of the detail, in the order they stand down the
    // area (one that starts inside another's frame is printed as it
    // stands).
    std::vector<GrowingText> growing;

    // The subforms of the form: in the detail one with a fixed frame prints
    // its records in its frame, from its first; one whose frame grows
    // prints on its own, a piece at a time; elsewhere they are not printed.
    struct FixedSubform {
        VFormObject_Subform* object = nullptr;
        FormObject* description = nullptr;
        bool grows = false;
        uint8_t flags = 0;   // its flags before a drawing
    };
    std::vector<FixedSubform> subforms;
    // The piece of a growing subform that a drawing places: its rows from
    // the first, that many (0: its header and break band).
    VFormObject_Subform* pieceOf = nullptr;
    int32_t pieceFirst = 0;
    int32_t pieceLimit = 0;
    bool pieceAlone = false;   // the piece without the objects beside it

    void ListSubforms()
    {
        subforms.clear();
        VFormContext& context = window->Context();
        if (context.FormRecord() == nullptr)
            return;
        for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
            FormObject& description = *it.Current();
            if ((it.Page() != 0 && it.Page() != context.CurrentPage()) || description.kind != FormObjectKind::kSubform)
                continue;
            auto* object = dynamic_cast<VFormObject_Subform*>(context.ObjectOf(&description));
            if (object == nullptr)
                continue;
            FixedSubform subform;
            subform.object = object;
            subform.description = &description;
            subform.grows = std::any_of(growing.begin(), growing.end(),
                [&](const GrowingText& text) { return text.subform == object; });
            subforms.push_back(subform);
        }
    }

    // A new record of the table: its subforms list its subrecords, or the
    // records related to it, from the first.
    void PrepareSubformRecords()
    {
        for (FixedSubform& subform : subforms)
            subform.object->PrepareForRecord();
    }

    // Before a drawing, the subforms' flags as they are, put back by
    // DisarmSubforms.
    void KeepSubformFlags()
    {
        for (FixedSubform& subform : subforms)
            subform.flags = subform.description->flags;
    }

    // Before a drawing: the subforms print their rows where the drawing
    // asks for them, else they are left out (a hidden one stays hidden; a
    // growing one is shown for its piece alone).
    void ArmSubforms(bool print)
    {
        for (FixedSubform& subform : subforms) {
            uint8_t& flags = subform.description->flags;
            const bool drawn = subform.grows ? subform.object == pieceOf : print;
            if (!drawn) {
                flags = uint8_t(flags | kFormObjectHiddenFlag);
            } else if (subform.grows) {
                flags = uint8_t(flags & ~kFormObjectHiddenFlag);
                subform.object->SetPrintedRows(pieceFirst, pieceLimit, /*emptyRows=*/false);
            } else {
                subform.object->SetPrintedRows(0);
            }
        }
    }

    // After a drawing: the subforms shown as before.
    void DisarmSubforms()
    {
        for (FixedSubform& subform : subforms) {
            subform.object->SetPrintedRows(-1);
            subform.description->flags = subform.flags;
        }
    }

    // Sends the area's event, then draws the area's rows at the position;
    // with errorCancels a language error the event raised cancels the job
    // instead.
    void PrintArea(uint8_t event, int32_t top, int32_t bottom, bool errorCancels = false)
    {
        if (bottom <= top || Stopped())
            return;
        if (AnnounceArea(event, top, bottom) && errorCancels) {
            cancelled = true;
            return;
        }
        DrawAreaObjects(top, bottom, position, /*withSubforms=*/false);
        CheckError();
    }

    // The area's objects and the form's method hear the area's event, the
    // method only when no object raised a language error. True when one
    // was raised (it stays pending); else the error word is as before.
    bool AnnounceArea(uint8_t event, int32_t top, int32_t bottom)
    {
        VFormContext& context = window->Context();
        const int16_t before = LastLanguageError;
        LastLanguageError = 0;
        context.SendEventToObjectsInBand(event, top, bottom);
        if (LastLanguageError == 0)
            context.RunFormMethod(event, -1, 0);
        const bool raised = LastLanguageError != 0 && LastLanguageError != kMethodAborted;
        if (!raised)
            LastLanguageError = before;
        return raised;
    }

    // Draws the window's rows top to bottom (form coordinates) at the
    // page's row at (from the top of the page body), the growing texts
    // left out: they print on their own; the subforms print their records
    // withSubforms, else they are left out too.
    void DrawAreaObjects(int32_t top, int32_t bottom, int32_t at, bool withSubforms)
    {
        if (port == nullptr || bottom <= top)
            return;
        VFormContext& context = window->Context();
        KeepSubformFlags();
        for (GrowingText& text : growing)
            text.object->flags = uint8_t(text.object->flags | kFormObjectHiddenFlag);
        ArmSubforms(withSubforms);
        std::vector<std::pair<FormObject*, uint8_t>> beside;
        if (pieceAlone && context.FormRecord() != nullptr)
            for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next())
                if (FormObject* object = it.Current(); context.ObjectOf(object) != pieceOf
                    && object->kind != FormObjectKind::kGroup && object->kind != FormObjectKind::kFormRecord) {
                    beside.emplace_back(object, object->flags);
                    object->flags = uint8_t(object->flags | kFormObjectHiddenFlag);
                }
        // The objects take the record's values first, before the drawing
        // changes anything shared: a subform waits for the server for its
        // rows, and meanwhile other processes draw their windows and the
        // scheduler takes a window's update region into its own pending
        // updates. The fields' texts worked out by the update are the ones
        // drawn: nothing changes the record in between.
        FieldDisplayTextScope keptTexts(context);
        context.UpdateForm();
        // The window's bitmap keeps track of the rows its fills leave white:
        // the erasing of rows white already is left out, and so is placing them.
        NativeBitmapTrackPlainRows(WindowBitmap(), true);
        {
            PrinterLookScope printerLook;
            DirectDrawingScope direct;
            WindowTextCapture capture(*window);
            // Only the rows asked for are drawn again, and only they are
            // placed: they are marked with nothing between that and the
            // drawing that could let the region go.
            // The rows leave the update region first and come back whole:
            // the same region, with the rows one rectangle in it rather
            // than the rest of them around the fields that changed (each
            // clip of the drawing is then one rectangle).
            const GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(window->Window()));
            const Rect rows{int16_t(std::clamp(top, 0, 32767)), 0, int16_t(std::clamp(bottom, 0, 32767)),
                int16_t(std::min(window->Width(), 32767))};
            TbValidRect(rows);
            TbInvalRect(rows);
            TbSetPort(saved);
            // Only the objects that meet the rows are drawn: the rest of the
            // form stays as it was and is not placed.
            (void)context.DrawPendingUpdate();   // the rows are pending: they are drawn
            TbWindowDrawn(window->Window());
            // The rows' top goes to the page's row at.
            printing->SetPrintOffset(printable.left, printable.top + at - top);
            int32_t x = 0;
            int32_t y = 0;
            printing->GetPrintOffset(&x, &y);
            if (NativeBitmapRef bitmap = WindowBitmap())
                PlaceWindowRows(bitmap, top, bottom, x, y + top);
            port->PlaceRuns(capture.TakeRuns(), top, bottom, x, y + top);
        }
        for (auto it = beside.rbegin(); it != beside.rend(); ++it)
            it->first->flags = it->second;
        for (GrowingText& text : growing)
            text.object->flags = uint8_t(text.object->flags & ~kFormObjectHiddenFlag);
        DisarmSubforms();
        SetPrintProgressPosition(int16_t(std::min<int32_t>(at + bottom - top, 32767)));
        PollPrintProgress();
        polled = true;
    }

    // The bitmap the window is drawn into (null when none).
    NativeBitmapRef WindowBitmap() const
    {
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window->Window()));
        return dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
    }

    // Whether the row of the bitmap is known to be white at every column.
    static bool IsKnownWhiteRow(NativeBitmapRef bitmap, int32_t row)
    {
        uint32_t pixel = 0;
        return NativeBitmapRowIsPlain(bitmap, row, &pixel) && (pixel & 0xFFFFFFu) == 0xFFFFFFu;
    }

    // Places the window's rows top to bottom (excluded) at (x, y) on the
    // page, as PlacePixels does: the rows known to be white, which would
    // leave the page as it is, are not looked at.
    void PlaceWindowRows(NativeBitmapRef bitmap, int32_t top, int32_t bottom, int32_t x, int32_t y)
    {
        const uint32_t* pixels = NativeBitmapReadPixels(bitmap);
        const int32_t stride = NativeBitmapWidth(bitmap);
        const int32_t columns = std::min(window->Width(), stride);
        const int32_t rows = std::min(window->Height(), NativeBitmapHeight(bitmap));
        int32_t from = top;
        while (from < bottom) {
            while (from < bottom && IsKnownWhiteRow(bitmap, from))
                ++from;
            int32_t to = from;
            while (to < bottom && !IsKnownWhiteRow(bitmap, to))
                ++to;
            if (from < to)
                port->PlacePixels(pixels, stride, columns, rows, from, to, x, y + from - top);
            from = to;
        }
    }

    // The text fields of the detail whose frames grow.
    void ListGrowingObjects()
    {
        growing.clear();
        VFormContext& context = window->Context();
        const TableState* state = GetTableState(table);
        if (state == nullptr || state->definition == nullptr || context.FormRecord() == nullptr)
            return;
        for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
            FormObject& object = *it.Current();
            if ((it.Page() != 0 && it.Page() != context.CurrentPage()) || object.kind != FormObjectKind::kField
                || ObjectWord(object, kFieldObjectPrintFrame) != kPrintFrameGrows
                || object.block.size() <= size_t(kFieldObjectTable) || object.block[kFieldObjectTable] != 0
                || (object.flags & kFormObjectHiddenFlag) != 0)
                continue;
            const int16_t field = ObjectWord(object, kFieldObjectNumber);
            if (field < 1 || field > state->definition->CountFields()
                || state->definition->FieldType(field) != kFieldText)
                continue;
            const Rect& r = object.bounds;
            if (r.top < areas.detailTop || r.bottom > areas.detail || r.bottom <= r.top || r.right <= r.left)
                continue;
            GrowingText text = GrowingAt(object);
            text.field = field;
            growing.push_back(std::move(text));   // laid out per record
        }
        // Subforms whose frames grow, showing a table's records or a
        // subtable's subrecords.
        for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
            FormObject& object = *it.Current();
            if ((it.Page() != 0 && it.Page() != context.CurrentPage()) || object.kind != FormObjectKind::kSubform
                || (uint16_t(ObjectWord(object, kSubformOptions)) & kSubformPrintGrows) == 0
                || (object.flags & kFormObjectHiddenFlag) != 0)
                continue;
            auto* subform = dynamic_cast<VFormObject_Subform*>(context.ObjectOf(&object));
            const Rect& r = object.bounds;
            if (subform == nullptr || subform->List() == nullptr || r.top < areas.detailTop || r.bottom > areas.detail
                || r.bottom <= r.top)
                continue;
            GrowingText text = GrowingAt(object);
            text.subform = subform;
            growing.push_back(std::move(text));
        }
        std::stable_sort(growing.begin(), growing.end(),
            [](const GrowingText& a, const GrowingText& b) { return a.top < b.top; });
        // One within another's frame prints as it stands.
        for (size_t i = 1; i < growing.size();)
            if (growing[i].top < growing[i - 1].bottom)
                growing.erase(growing.begin() + std::ptrdiff_t(i));
            else
                ++i;
    }

    // The height the current record's detail takes: the detail's objects
    // and the form's method hear the measuring event, then its fixed rows
    // and the heights its growing texts need.
    int32_t MeasureDetailHeight()
    {
        if (AnnounceArea(kEventMeasure, areas.detailTop, areas.detail))
            cancelled = true;   // a language error while measuring stops the job
        return LayOutGrowingTexts();
    }

    // Lays the growing texts out for the current record's values: the
    // detail's height with them.
    int32_t LayOutGrowingTexts()
    {
        int32_t height = DetailHeight();
        for (GrowingText& text : growing) {
            if (text.subform != nullptr) {
                sousrec* list = text.subform->List();
                (void)list->SyncWithField();   // the rows of the record now
                text.subformNeeded = list->HeaderLine() + list->RowCount() * list->RowHeight()
                    + std::max(0, list->BreakLine() - list->DetailLine());
            } else {
                TakeObjectLook(window->Context(), &text);
                LayOutGrowingText(table, &text);
            }
            height += text.Needed() - text.FrameHeight();
        }
        return height;
    }

    // Ends the page where the detail reached its bottom and begins the
    // next, without break area, footer or header.
    void PlainPageChange()
    {
        if (PrintPageNumber() >= CurrentPrintSettings().lastPage) {
            cancelled = true;
            return;
        }
        FinishPrintJob(&port);
        if (CheckError())
            (void)BeginPage();   // a refused page stops the job
    }

    // Rows of the detail drawn in pieces that end at the page's bottom.
    void DrawAreaSlice(int32_t top, int32_t bottom)
    {
        while (top < bottom && !Stopped()) {
            const int32_t piece = std::min(bottom - top, pageBottom - position);
            if (piece <= 0) {
                PlainPageChange();
                continue;
            }
            DrawAreaObjects(top, top + piece, position, /*withSubforms=*/true);
            CheckError();
            position += piece;
            top += piece;
        }
    }

    // A growing text down the pages, whole lines a page: beside it the
    // objects' first line is drawn once and their second (their first
    // again, beside a frame under a line and 4 pixels high) for every
    // further line of the text.
    void PrintGrowingText(GrowingText& text)
    {
        if (text.Needed() <= 0)
            return;
        const GrowingLayout& laid = *text.laid;
        const int32_t line = std::max(1, laid.lineHeight);
        const int32_t repeat = text.FrameHeight() >= line + 4 ? line : 0;
        int32_t printed = 0;
        while (!Stopped()) {
            const int32_t remaining = laid.needed - printed;
            const int32_t limit = pageBottom - DetailReserve();
            int32_t slice = position + remaining <= limit ? remaining : std::max(0, (limit - position) / line * line);
            // A line taller than an emptied page prints anyway.
            if (slice == 0 && position <= headerBottom)
                slice = std::min(remaining, std::max(line, limit - position));
            for (int32_t band = 0; band * line < slice; ++band) {
                const int32_t from = text.top + (band == 0 ? 0 : repeat);
                DrawAreaObjects(from, from + std::min(line, slice - band * line), position + band * line,
                    /*withSubforms=*/false);
            }
            if (slice > 0 && port != nullptr) {
                // The text's top maps to the position less what earlier
                // pages printed of it.
                printing->SetPrintOffset(printable.left, printable.top + position - printed - text.top);
                int32_t x = 0;
                int32_t y = 0;
                printing->GetPrintOffset(&x, &y);
                x += text.left;
                y += text.top + printed;
                port->PlacePixels(NativeBitmapReadPixels(laid.drawn), text.Width(), text.Width(), laid.needed, printed,
                    printed + slice, x, y);
                port->PlaceRuns(laid.runs.Runs(), printed, printed + slice, x, y);
                CheckError();
            }
            position += slice;
            printed += slice;
            if (printed >= laid.needed)
                break;
            PrintPageBreak();
        }
    }

    // A subform whose frame grows: its header, then every row, each on the
    // page where it fits (at a page's end its break area, then the page's
    // break area and footer, the next page's header and its header
    // again, alone), then its break area. The objects beside it are drawn
    // with each piece: beside its header, beside its first row for every
    // row, beside its break area. A frame lower than its header and a row
    // shows the rows cut to it.
    void PrintGrowingSubform(GrowingText& grown)
    {
        sousrec* list = grown.subform->List();
        if (list == nullptr)
            return;
        const int32_t header = list->HeaderLine();
        const int32_t row = list->RowHeight();
        const int32_t closing = std::max(0, list->BreakLine() - list->DetailLine());
        const int32_t count = list->RowCount();
        auto piece = [&](int32_t first, int32_t limit, int32_t from, int32_t to, bool alone = false) {
            if (to <= from || Stopped())
                return;
            pieceOf = grown.subform;
            pieceFirst = first;
            pieceLimit = limit;
            pieceAlone = alone;
            DrawAreaObjects(from, to, position, /*withSubforms=*/false);
            pieceOf = nullptr;
            pieceAlone = false;
            CheckError();
            position += to - from;
        };
        auto printHeader = [&](bool alone) { piece(0, 0, grown.top, grown.top + header, alone); };
        auto printBreak = [&](bool alone) { piece(0, 0, grown.bottom - closing, grown.bottom, alone); };
        printHeader(false);
        int32_t onPage = 0;
        for (int32_t r = 0; r < count && !Stopped(); ++r) {
            if (position + row > pageBottom - DetailReserve() - closing && onPage > 0) {
                printBreak(true);
                PrintPageBreak();
                printHeader(true);
                onPage = 0;
            }
            piece(r, 1, grown.top + header, grown.top + header + row);
            ++onPage;
        }
        printBreak(false);
    }

    // The current record's detail at the position: its event, then its
    // fixed rows and growing texts from the top down.
    void PrintDetailArea()
    {
        if (AnnounceArea(kEventDetail, areas.detailTop, areas.detail))
            cancelled = true;   // as one before the detail does
        if (Stopped())
            return;
        if (growing.empty()) {
            DrawAreaObjects(areas.detailTop, areas.detail, position, /*withSubforms=*/true);
            CheckError();
            position += DetailHeight();
            return;
        }
        // The event may have changed the values.
        (void)LayOutGrowingTexts();
        int32_t cursor = areas.detailTop;
        for (GrowingText& text : growing) {
            DrawAreaSlice(cursor, text.top);
            if (Stopped())
                return;
            if (text.subform != nullptr)
                PrintGrowingSubform(text);
            else
                PrintGrowingText(text);
            cursor = text.bottom;
        }
        DrawAreaSlice(cursor, areas.detail);
    }

    void PrintHeader()
    {
        PrintArea(kEventHeader, 0, areas.header);
        position += HeaderHeight();
        headerBottom = position;
    }

    // The break areas from the deepest sort level up to level lowest (0:
    // the end of the report), each in its turn the current break level,
    // with the record that ended its group current: the area of level L is
    // area max(n - L, 1). One that does not fit above the footer goes to
    // the next page.
    void PrintBreakAreas(int16_t lowest)
    {
        for (int16_t level = sortLevels; level >= lowest && !Stopped(); --level) {
            SetCurrentBreakLevel(level);
            const int32_t area = std::max(BreakCount() - level, 1);
            const int32_t height = BreakBottom(area) - BreakTop(area);
            if (height <= 0)
                continue;
            if (position + height > pageBottom - FooterHeight())
                PrintPageBreak();
            PrintArea(kEventBreak, BreakTop(area), BreakBottom(area));
            position += height;
        }
        SetCurrentBreakLevel(0);
    }

    // The break headers from level first to the last sort level the form
    // has a header for, with the record that begins their groups current.
    void PrintBreakHeaders(int16_t first)
    {
        const int16_t last = std::min<int16_t>(sortLevels, int16_t(areas.breakHeaders.size()));
        for (int16_t level = std::max<int16_t>(first, 1); level <= last && !Stopped(); ++level) {
            SetCurrentBreakLevel(level);
            const int32_t height = BreakHeaderBottom(level) - BreakHeaderTop(level);
            if (position + height > pageBottom - DetailReserve())
                PrintPageBreak();
            PrintArea(kEventHeader, BreakHeaderTop(level), BreakHeaderBottom(level), /*errorCancels=*/true);
            position += height;
        }
        SetCurrentBreakLevel(0);
    }

    // The first sort level whose value on the current record differs from
    // the previous record's (0: none).
    int16_t FindBreakLevel()
    {
        for (int16_t level = 1; level <= sortLevels; ++level) {
            SortValue value;
            if (!CurrentCriterionValue(table, int16_t(level - 1), &value))
                continue;
            if (CompareSortValues(value, previous[size_t(level)]) != 0 || value.type != previous[size_t(level)].type)
                return level;
        }
        return 0;
    }

    // The current record's values become the previous ones of every level.
    void KeepBreakValues()
    {
        for (int16_t level = 1; level <= sortLevels; ++level)
            if (!CurrentCriterionValue(table, int16_t(level - 1), &previous[size_t(level)]))
                previous[size_t(level)] = SortValue();
    }

    void PrintFooter()
    {
        if (FooterHeight() <= 0)
            return;
        position = pageBottom - FooterHeight();
        PrintArea(kEventFooter, areas.breakLine, areas.footer);
    }

    bool BeginPage()
    {
        if (!PageJob::BeginPage())
            return false;
        position = 0;
        return true;
    }

    // Ends the page with its break area and footer and begins the next
    // with its header; the last page of the range ends the job.
    void PrintPageBreak()
    {
        if (Stopped())
            return;
        if (!breaksOn)
            PrintArea(kEventBreak, BreakTop(1), BreakBottom(1));
        PrintFooter();
        if (PrintPageNumber() >= CurrentPrintSettings().lastPage) {
            cancelled = true;
            return;
        }
        FinishPrintJob(&port);
        if (!CheckError())
            return;
        if (BeginPage())
            PrintHeader();
    }
};

} // namespace

// The entry keeps footer, header, detail and break in that order.
FormAreas AreasOfFormEntry(const uint8_t* entry)
{
    int16_t footer = Word(entry, kFormEntryListLines);
    int16_t header = Word(entry, kFormEntryListLines + 2);
    int16_t detail = Word(entry, kFormEntryListLines + 4);
    int16_t breakLine = Word(entry, kFormEntryListLines + 6);
    VFormContext::ClampRange(&footer, &header, &detail, &breakLine);
    FormAreas areas;
    areas.header = header;
    areas.detail = detail;
    areas.breakLine = std::max(detail, breakLine);
    areas.footer = std::max(areas.breakLine, footer);
    areas.breaks.push_back(areas.breakLine);
    // The further break areas and the break headers, as far as each ends
    // below the one before (and the headers above the detail): a marker
    // out of order ends the list.
    const int16_t further = std::clamp<int16_t>(Word(entry, kFormEntryBreakMarkers), 0, kFormMaxFurtherBreaks);
    for (int16_t b = 0; b < further; ++b) {
        const int16_t bottom = Word(entry, kFormEntryFurtherBreaks + 2 * b);
        if (bottom <= areas.breaks.back() || bottom > areas.footer)
            break;
        areas.breaks.push_back(bottom);
    }
    areas.breakLine = areas.breaks.back();
    const int16_t headers = std::clamp<int16_t>(Word(entry, kFormEntryBreakMarkers + 2), 0, kFormMaxBreakHeaders);
    int16_t top = areas.header;
    for (int16_t h = 0; h < headers; ++h) {
        const int16_t bottom = Word(entry, kFormEntryBreakHeaders + 2 * h);
        if (bottom <= top || bottom >= areas.detail)
            break;
        areas.breakHeaders.push_back(bottom);
        top = bottom;
    }
    areas.detailTop = top;
    return areas;
}

namespace {

std::string TableNameOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    unsigned char name[32] = {};
    if (structure != nullptr)
        structure->TableName(table, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

} // namespace

bool ReadFormAreas(int16_t table, const std::string& form, FormAreas* areas)
{
    VFormContext context(table);
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(form.size(), 255));
    std::copy_n(form.data(), name[0], name + 1);
    uint8_t entry[VFormContext::kFormEntryBytes] = {};
    if (!context.LoadFormByName(name) || !context.GetFormEntry(entry))
        return false;
    *areas = AreasOfFormEntry(entry);
    return true;
}

FormPrintResult PrintRecordsWithForm(int16_t table, const std::string& form, bool noDialogs, bool currentRecordOnly)
{
    FormJob job;
    job.table = table;
    // The structure stays while the records print: the fields find their
    // definitions once.
    SteadyStructureScope steadyStructure;
    SetPrintingCancelled(false);
    TableState* state = GetTableState(table);
    if (state == nullptr) {
        job.result.problem = "no such table";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    SetPrintJobName(TableNameOf(table));
    // A page left open by an earlier job is written out first.
    if (PrintPort* open = CurrentPrintPort(); open != nullptr) {
        FinishPrintJob(&open);
        ClosePrintPort(&open);
        ClosePrinter();
    }

    auto context = std::make_unique<VPrintingFormContext>(table);
    VPrintingFormContext* printing = context.get();
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(form.size(), 255));
    std::copy_n(form.data(), name[0], name + 1);
    uint8_t entry[VFormContext::kFormEntryBytes] = {};
    if (!context->LoadFormByName(name) || !context->GetFormEntry(entry)) {
        job.result.problem = "the table has no form " + form;
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    job.areas = AreasOfFormEntry(entry);
    if (job.areas.detail <= job.areas.header) {
        job.result.problem = "the form " + form + " has no detail area";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    int16_t error = 0;
    std::unique_ptr<VFormWindow> window = VFormWindow::Show(std::move(context), "print: " + form, &error);
    if (window == nullptr) {
        job.result.problem = "the form " + form + " cannot be opened (error " + std::to_string(error) + ")";
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    }
    job.window = window.get();
    job.printing = printing;
    // Every record draws the window again: through one painter.
    job.window->Context().SetKeepsPainter(true);

    OpenPrinter();
    job.CheckError();
    const int32_t count = currentRecordOnly ? 1 : state->selectionSize;
    if (!job.cancelled && count == 0)
        job.result.problem = "the selection is empty";
    if (!job.cancelled && count > 0 && !noDialogs && (!RunPageSetupDialog() || !RunPrintJobDialog(/*offerPreview=*/true)))
        job.cancelled = true;
    if (!job.cancelled && count > 0) {
        job.CachePrintableRect();
        if (job.BeginPage()) {
            const int32_t saved = state->selectionPosition;
            int32_t lastLoaded = -1;
            {
                // The rows of the selection, fetched a window at a time;
                // what a window does not hold is loaded on its own.
                PrefetchPass rows(job.window->Context().FormId(), table);
                job.ListGrowingObjects();
                job.ListSubforms();
                FormBreaksScope breaks(table);
                state->selectionPosition = kNoRecordYet;
                job.PrintHeader();
                job.SetUpBreaks(breaks.Settings());
                for (int32_t i = 0; i < count && !job.Stopped(); ++i) {
                    // Other processes run and a stop is seen between two
                    // records: the drawing of the one before polled already
                    // unless it drew nothing.
                    if (!job.polled)
                        PollPrintProgress();
                    job.polled = false;
                    if (!currentRecordOnly) {
                        if (i % kRecordWindow == 0)
                            (void)rows.Fetch(i, std::min(kRecordWindow, count - i));   // refused: one by one
                        // A record that does not load prints with no record.
                        (void)LoadRowRecord(table, i);
                        lastLoaded = i;
                    }
                    // A sort level whose value changed closes the groups of
                    // that level and the deeper ones, with the record that
                    // ended them current.
                    const int16_t level = job.breaksOn && !job.firstRecord ? job.FindBreakLevel() : int16_t(0);
                    if (level > 0 && !currentRecordOnly) {
                        (void)LoadRowRecord(table, i - 1);   // one that does not load prints with no record
                        state->selectionPosition = i - 1;
                        job.PrintBreakAreas(level);
                        if (level <= CurrentPageBreakLevel())
                            job.PrintPageBreak();
                        (void)LoadRowRecord(table, i);   // as above
                    }
                    state->selectionPosition = currentRecordOnly ? saved : i;
                    if (job.breaksOn && (level > 0 || job.firstRecord))
                        job.PrintBreakHeaders(job.firstRecord ? int16_t(1) : level);
                    if (job.Stopped())
                        break;
                    job.PrepareSubformRecords();
                    // A detail that does not fit under what the page holds goes
                    // to the next page (one that fits no page prints anyway).
                    const int32_t height = job.MeasureDetailHeight();
                    if (job.position + height > job.pageBottom - job.DetailReserve()
                        && job.position > job.headerBottom)
                        job.PrintPageBreak();
                    if (job.Stopped())
                        break;
                    job.PrintDetailArea();
                    ++job.result.records;
                    // The record counts in the subtotals of every level, those
                    // of the level that broke and the deeper ones begun again.
                    AccumulateFormRecord(table, job.firstRecord ? int16_t(0) : level > 0 ? level : int16_t(-1));
                    if (job.breaksOn)
                        job.KeepBreakValues();
                    job.firstRecord = false;
                }
                state->selectionPosition = currentRecordOnly ? saved : state->selectionSize;
                if (!job.Stopped() && job.breaksOn) {
                    // Every group closes, the report's end last.
                    job.PrintBreakAreas(0);
                    job.PrintFooter();
                } else if (!job.Stopped()) {
                    // The last break area ends the report.
                    const int32_t last = job.BreakCount();
                    const int32_t height = job.BreakBottom(last) - job.BreakTop(last);
                    if (job.position + height > job.pageBottom - job.FooterHeight())
                        job.PrintPageBreak();
                    job.PrintArea(kEventBreak, job.BreakTop(last), job.BreakBottom(last));
                    job.position += height;
                    job.PrintFooter();
                }
                // The rows fetched go with the window: the last record
                // printed stays current, read again on its own.
                if (lastLoaded >= 0)
                    UnloadCurrentRecord(table);
            }
            if (lastLoaded >= 0)
                (void)MakeRecordCurrent(GetSelectedRecordNumber(lastLoaded, table), table, false);   // reported by the load
            state->selectionPosition = currentRecordOnly ? saved : state->selectionSize;
        }
        FinishPrintJob(&job.port);
        job.CheckError();
        ClosePrintPort(&job.port);
        ClosePrintProgress();
    }
    NativeBitmapTrackPlainRows(job.WindowBitmap(), false);
    ClosePrinter();
    job.result.error = job.error;
    job.result.pages = job.pages;
    if (GetPrintError() != kPrintNoError && job.result.error == 0)
        job.result.error = GetPrintError();
    job.result.cancelled = job.cancelled || count == 0;
    SetOKStatus(job.result.cancelled ? 0 : 1);
    SetPrintingCancelled(false);
    return job.result;
}

bool FieldTypeIsSortable(int16_t table, int16_t field)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return false;
    const VTableDef* definition = structure->TableDef(table);
    if (definition == nullptr || !definition->IsValidField(field))
        return false;
    // Code 24 names no field type of ours; a slot carrying it sorts as
    // the 64-bit integers beside it do.
    constexpr uint8_t kSortableCode24 = 24;
    switch (definition->FieldType(field)) {
    case kFieldAlpha: case kFieldReal: case kFieldDate: case kFieldBoolean: case kFieldInteger:
    case kFieldLongInteger: case kFieldTime: case kSortableCode24: case kFieldInteger64:
        return true;
    default:
        return false;
    }
}
