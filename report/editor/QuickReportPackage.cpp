#include "report/editor/QuickReportPackage.h"

#include "report/CQR_Document.h"
#include "report/ReportAreaCommands.h"
#include "report/ReportText.h"
#include "report/editor/CQR_BLVCell.h"
#include "report/editor/CQR_BuilderListView.h"
#include "report/editor/QuickReportDesign.h"
#include "report/editor/ReportDocumentFile.h"

#include "db/TableState.h"
#include "db/engine/VEngine.h"
#include "framework/core/VBlob.h"
#include "framework/core/VMacText.h"

#include "framework/core/VStr.h"
#include "framework/util/AlertHooks.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Area events the builder area answers.
constexpr int16_t kAreaMouseDown = 1;
constexpr int16_t kAreaKeyDown = 3;
constexpr int16_t kAreaKeyRepeat = 5;
constexpr int16_t kAreaDraw = 6;
constexpr int16_t kAreaInit = 16;
constexpr int16_t kAreaDeinit = 17;
constexpr int16_t kAreaOptions = 20;
constexpr int16_t kAreaRecordChanged = 69;
constexpr int16_t kAreaRecordState = 70;
constexpr int16_t kAreaNeedsUpdate = 72;
constexpr int16_t kAreaError = 604;
constexpr int16_t kAreaPlaced = 605;
constexpr int16_t kAreaClose = 606;
// The answer to 72 that asks for a drawing, and to 69 that takes the
// record.
constexpr int16_t kAreaYes = 1;
// The answer to 20: the area takes the focus (and so the keys).
constexpr int32_t kAreaTakesFocus = 101;
// The answer to a key the area did not take.
constexpr int32_t kAreaKeyNotTaken = 112;
// The keys that end a cell's editing: tab, enter, return; and backspace.
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyBackspace = 8;

constexpr uint32_t kAreaGridLine = 0x808080;
constexpr uint32_t kAreaBackground = 0xFFFFFF;

// One quick report area of a form: its document over the form's table and
// the list builder's grid over it.
class CQR_BuilderArea final : public CQR_DocumentOwner {
public:
    // name: the area's (Pascal), which names its field.
    CQR_BuilderArea(int16_t table, const unsigned char* name) : fDocument(this, table), fGrid(&fDocument, nullptr)
    {
        fDocument.SetReportKind(0);
        fDocument.SetTableNumber(table);
        fDocument.SetModified(false);
        fReference = AttachReportArea(&fDocument);
        fGrid.SetAreaReference(fReference);
        std::string areaName = name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : "";
        const bool interprocess = areaName.rfind("<>", 0) == 0;
        if (interprocess)
            areaName.erase(0, 2);
        fBinding.Bind(table, areaName, interprocess);
    }
    ~CQR_BuilderArea() override { DetachReportArea(fReference); }
    CQR_BuilderArea(const CQR_BuilderArea&) = delete;
    CQR_BuilderArea& operator=(const CQR_BuilderArea&) = delete;

    int32_t Reference() const { return fReference; }

    // A change of the document (a command of the language, a cell typed
    // over) asks for a drawing, and for a save into the area's field.
    void DocumentChanged() override
    {
        fNeedsDrawing = true;
        fChanged = true;
    }

    // --- the area's field: the table's field named after the area
    // followed by "_", when it is a BLOB ---

    // Loads the document from the field of the table's current record. An
    // empty field gives an empty report, except at the area's start, where
    // the report stays as the area began; a field that holds no readable
    // report is refused with the run-time error that names the field and
    // the reader's error, and the area starts empty. The record loaded is
    // remembered: it is loaded again only once another one is current.
    void LoadFromField(bool starting)
    {
        if (!fBinding.Bound() || gEngine == nullptr)
            return;
        const TableState* state = GetTableState(fBinding.Table());
        const int32_t record = state != nullptr ? state->recordNumber : kNoRecord;
        if (!starting && fLoadedOnce && record == fLoadedRecord)
            return;
        fLoadedOnce = true;
        fLoadedRecord = record;
        fGrid.EndCellEdit();
        fGrid.ClearSelection();
        std::vector<uint8_t> bytes;
        {
            std::unique_ptr<VValue> value(gEngine->GetFieldValue(fBinding.Table(), fBinding.Field(), false));
            if (const auto* blob = dynamic_cast<const VBlob*>(value.get()); blob != nullptr && blob->GetSize() > 0) {
                const auto* data = static_cast<const uint8_t*>(blob->Lock());
                if (data != nullptr)
                    bytes.assign(data, data + blob->GetSize());
                blob->Unlock();
            }
        }
        if (bytes.empty()) {
            if (!starting)
                ResetDocument();
        } else {
            // Read into a scratch document first: a damaged report never
            // leaves a half-read one in the area.
            CQR_Document scratch(nullptr, fBinding.Table());
            const int32_t error = scratch.ReadFromBytes(bytes);
            if (error != 0) {
                ResetDocument();
                VMacText reference;
                gEngine->GetFieldReferenceText(reference, fBinding.Table(), fBinding.Field(), false);
                ShowReportFileReadError(error, MacBytesOf(reference));
            } else if (fDocument.ReadFromBytes(bytes) != 0) {
                ResetDocument();   // read once already: cannot fail here
            }
        }
        fDocument.SetTableNumber(fBinding.Table());
        fDocument.SetModified(false);
        fChanged = false;
        fNeedsDrawing = true;
    }

    // The record is saved: a report changed since it was loaded goes into
    // the field (the record then holds it when the save reaches the
    // server).
    void SaveIntoField()
    {
        fGrid.EndCellEdit();
        if (!fBinding.Bound() || gEngine == nullptr || !fChanged)
            return;
        std::vector<uint8_t> bytes;
        if (fDocument.WriteToBytes(&bytes) != 0)
            return;   // kept as changed: the next save tries again
        const VBlob blob(bytes.data(), int32_t(bytes.size()));
        if (gEngine->SetFieldValue(blob, fBinding.Table(), fBinding.Field(), false)) {
            fChanged = false;
            fDocument.SetModified(false);
        }
    }

    // A key: while a cell is edited, characters go into it, backspace
    // takes the last one back, and tab, enter or return end the editing
    // (the text becomes the cell's). False when the key is not the area's.
    bool Key(uint8_t character)
    {
        if (!fGrid.IsEditing())
            return false;
        if (character == kKeyTab || character == kKeyEnter || character == kKeyReturn)
            fGrid.EndCellEdit();
        else if (character == kKeyBackspace) {
            std::string text = fGrid.EditText();
            if (!text.empty())
                text.pop_back();
            fGrid.SetEditText(text);
        } else if (character >= 32)
            fGrid.SetEditText(fGrid.EditText() + char(character));
        else
            return false;
        fNeedsDrawing = true;
        return true;
    }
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
        // A click on the one cell already selected edits its text.
        const CQR_Selection& s = fGrid.Selection();
        if (s.IsOneCell() && s.firstColumn == hit.column && s.firstRow == hit.row && hit.column >= 1 && hit.row >= 1
            && !fGrid.IsEditing())
            (void)fGrid.BeginCellEdit();   // a cell without text stays selected
        else {
            fGrid.EndCellEdit();
            fGrid.SelectCell(hit.column, hit.row);
        }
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
    void ResetDocument()
    {
        fDocument.Reset();
        fDocument.SetReportKind(0);
        fGrid.ClearSelection();
    }

    CQR_Document fDocument;
    CQR_BuilderListView fGrid;
    CQR_BuilderDPDM fBinding;
    int32_t fReference = 0;
    int32_t fLoadedRecord = kNoRecord;
    bool fLoadedOnce = false;
    bool fNeedsDrawing = false;
    bool fChanged = false;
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

void CQuickReportPackage::Deinit()
{
    if (fAreas.empty())
        return;
    unsigned char text[256] = {};
    TbGetIndString(text, kQuickReportTexts, kQuickReportAreasStillOpen);
    int16_t& suppression = AlertSuppressionWord();
    const int16_t saved = suppression;
    suppression = 0;
    ShowUtilityMessageAlert(text);
    suppression = saved;
}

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
        auto area = std::make_unique<CQR_BuilderArea>(InitTable(event), call.name);
        *call.privateData = area->Reference();
        CQR_BuilderArea* made = area.get();
        fAreas.push_back(std::move(area));
        made->LoadFromField(/*starting=*/true);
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
    case kAreaOptions: event.message = kAreaTakesFocus; break;
    case kAreaKeyDown:
    case kAreaKeyRepeat:
        if (area->Key(uint8_t(uint32_t(event.message) & 0xFF))) {
            event.message = 0;
            call.redraw = area->TakeDrawingWish();
        } else {
            event.message = kAreaKeyNotTaken;
        }
        break;
    case kAreaRecordChanged:
        area->LoadFromField(/*starting=*/false);
        event.modifiers = kAreaYes;
        call.redraw = area->TakeDrawingWish();
        break;
    case kAreaRecordState:
        // when 1: the record is cancelled, and keeps what it held.
        if (event.when == 0)
            area->SaveIntoField();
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
