#include "report/editor/QuickReportPackage.h"

#include "report/CQR_Document.h"
#include "report/ReportAreaCommands.h"
#include "report/editor/CQR_BLVCell.h"
#include "report/editor/CQR_BuilderListView.h"
#include "report/editor/QuickReportDesign.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <memory>

// Area events the builder area answers.
constexpr int16_t kAreaMouseDown = 1;
constexpr int16_t kAreaDraw = 6;
constexpr int16_t kAreaInit = 16;
constexpr int16_t kAreaDeinit = 17;
constexpr int16_t kAreaNeedsUpdate = 72;
constexpr int16_t kAreaError = 604;
constexpr int16_t kAreaPlaced = 605;
constexpr int16_t kAreaClose = 606;
// The answer to 72 that asks for a drawing.
constexpr int16_t kAreaYes = 1;

constexpr uint32_t kAreaGridLine = 0x808080;
constexpr uint32_t kAreaBackground = 0xFFFFFF;

// One quick report area of a form: its document over the form's table and
// the list builder's grid over it.
class CQR_BuilderArea final : public CQR_DocumentOwner {
public:
    explicit CQR_BuilderArea(int16_t table) : fDocument(this, table), fGrid(&fDocument, nullptr)
    {
        fDocument.SetReportKind(0);
        fDocument.SetTableNumber(table);
        fDocument.SetModified(false);
        fReference = AttachReportArea(&fDocument);
        fGrid.SetAreaReference(fReference);
    }
    ~CQR_BuilderArea() override { DetachReportArea(fReference); }
    CQR_BuilderArea(const CQR_BuilderArea&) = delete;
    CQR_BuilderArea& operator=(const CQR_BuilderArea&) = delete;

    int32_t Reference() const { return fReference; }

    // A change of the document (a command of the language, a click) asks
    // for a drawing.
    void DocumentChanged() override { fNeedsDrawing = true; }
    bool TakeDrawingWish()
    {
        const bool wish = fNeedsDrawing;
        fNeedsDrawing = false;
        return wish;
    }

    // The grid's cell under the point (from the area's top left) is
    // selected; false when the point is on no cell.
    bool Click(int32_t h, int32_t v)
    {
        const CQR_GridHit hit = fGrid.HitTest(h, v);
        if (hit.column < 0 || hit.row < 0)
            return false;
        fGrid.SelectCell(hit.column, hit.row);
        fNeedsDrawing = true;
        return true;
    }

    // The area on white, each cell drawn by itself with the grid's lines,
    // cut to the area's rectangle (window coordinates).
    void Draw(const Rect& rect)
    {
        NativeDeviceContext* dc = TbGetPortDC(TbGetPort());
        if (dc == nullptr)
            return;
        VPainter painter(dc, /*prepare=*/true);
        const int32_t width = rect.right - rect.left;
        const int32_t height = rect.bottom - rect.top;
        painter.PushOrigin(rect.left, rect.top);
        painter.SetFillColor(kAreaBackground);
        painter.FillRectXYWH(0, 0, width, height);
        const int32_t columns = fGrid.ColumnCount();
        const int32_t rows = fGrid.RowCount();
        for (int32_t g = 0; g < columns; ++g) {
            const int32_t x = fGrid.ColumnLeft(g);
            const int32_t w = fGrid.GetColumnWidth(g);
            if (x >= width)
                break;
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t y = fGrid.RowTop(r);
                const int32_t h = fGrid.RowHeight(r);
                if (y >= height)
                    break;
                if (CQR_BLVCell* cell = fGrid.CellAt(g, r))
                    cell->Draw(fDocument, painter, x, y, g, r);
                painter.SetLineColor(kAreaGridLine);
                painter.FrameRectXYWH(x, y, w + 1, h + 1);
            }
        }
        painter.SetLineColor(kAreaGridLine);
        painter.FrameRectXYWH(0, 0, width, height);
        painter.PopOrigin();
    }

private:
    CQR_Document fDocument;
    CQR_BuilderListView fGrid;
    int32_t fReference = 0;
    bool fNeedsDrawing = false;
};

namespace {

CQuickReportPackage* sPackage = nullptr;

// The table of an area's initialisation: the record's when word, -1 (and
// anything below 1) giving table 1.
int16_t InitTable(const AreaEventRecord& event)
{
    return event.when >= 1 && event.when <= INT16_MAX ? int16_t(event.when) : int16_t(1);
}

} // namespace

// --- the package base ---

void VKQ_Package::Dispatch(int32_t selector, void* parameters)
{
    const int16_t resourceFile = TbCurResFile();
    if (selector < 0)
        HandleHostSelector(selector, parameters);
    else if (AcceptsSelector(selector) && parameters != nullptr)
        HandleAreaEvent(*static_cast<QuickReportAreaCall*>(parameters));
    TbUseResFile(resourceFile);
}

void VKQ_Package::HandleHostSelector(int32_t selector, void* parameters)
{
    switch (selector) {
    case kPackageSelectorDeinit:
    case kPackageSelectorStop: Deinit(); break;
    case kPackageSelectorContextClosed:
        OnContextClosed();
        --fContexts;
        break;
    case kPackageSelectorContextOpened:
        OnContextOpened();
        ++fContexts;
        break;
    case kPackageSelectorInit:
    case kPackageSelectorStart: (void)Init(); break;   // the package has nothing that can fail
    case kPackageSelectorHostCall4: OnHostCall4(parameters); break;
    case kPackageSelectorHostCall3: OnHostCall3(parameters); break;
    default: break;
    }
}

// --- the quick report package ---

CQuickReportPackage::~CQuickReportPackage() = default;

CQR_BuilderArea* CQuickReportPackage::Find(int32_t reference) const
{
    for (const auto& area : fAreas)
        if (area->Reference() == reference)
            return area.get();
    return nullptr;
}

void CQuickReportPackage::HandleAreaEvent(QuickReportAreaCall& call)
{
    if (call.event == nullptr || call.privateData == nullptr)
        return;
    AreaEventRecord& event = *call.event;
    switch (event.what) {
    case kDesignEventDraw:
    case kDesignEventProperties:
    case kDesignEventRelease:
    case kDesignEventQuery:
        // The host's design events carry the design record.
        QuickReportPackageDesignEvent(*reinterpret_cast<QuickReportDesignRecord*>(call.event));
        return;
    case kAreaPlaced: return;
    case kAreaError:
        if (const int16_t error = GetAreaError(event.what); error != 0) {
            event.message = kAreaError;
            event.when = error;
        }
        return;
    case kAreaInit: {
        // A status word or no create count: no area.
        if (event.message != 0 || event.modifiers == 0 || Find(*call.privateData) != nullptr)
            return;
        auto area = std::make_unique<CQR_BuilderArea>(InitTable(event));
        *call.privateData = area->Reference();
        fAreas.push_back(std::move(area));
        return;
    }
    default: break;
    }
    CQR_BuilderArea* area = Find(*call.privateData);
    if (area == nullptr)
        return;
    switch (event.what) {
    case kAreaDraw:
        area->Draw(call.rect);
        (void)area->TakeDrawingWish();   // drawn as it stands
        break;
    case kAreaMouseDown:
        if (area->Click(event.whereH, event.whereV))
            call.redraw = area->TakeDrawingWish();
        break;
    case kAreaNeedsUpdate:
        if (area->TakeDrawingWish())
            event.modifiers = kAreaYes;
        break;
    case kAreaDeinit:
    case kAreaClose:
        fAreas.erase(std::remove_if(fAreas.begin(), fAreas.end(),
                         [area](const std::unique_ptr<CQR_BuilderArea>& a) { return a.get() == area; }),
            fAreas.end());
        *call.privateData = 0;
        break;
    default: break;
    }
}

CQuickReportPackage* QuickReportPackage()
{
    return sPackage;
}

void QuickReportPackageEntry(int32_t selector, void* parameters, void** packageData)
{
    if (packageData == nullptr)
        return;
    const bool starting = selector == kPackageSelectorInit || selector == kPackageSelectorStart;
    const bool stopping = selector == kPackageSelectorDeinit || selector == kPackageSelectorStop;
    if (*packageData == nullptr && starting && sPackage == nullptr) {
        sPackage = new CQuickReportPackage;
        (void)sPackage->Init();   // the package has nothing that can fail
        *packageData = sPackage;
        return;
    }
    if (*packageData != nullptr && *packageData == sPackage)
        sPackage->Dispatch(selector, parameters);
    if (stopping) {
        if (*packageData != nullptr && sPackage != nullptr) {
            delete sPackage;
            sPackage = nullptr;
        }
        *packageData = nullptr;
    }
}
