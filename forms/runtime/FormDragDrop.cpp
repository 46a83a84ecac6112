#include "forms/runtime/FormDragDrop.h"

#include "forms/runtime/ArrayListObject.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/FormWindowDrawing.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/HierListView.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "forms/appearance/VIObj.h"

#include "forms/grid/GridView.h"
#include "forms/gridobject/GridFormObject.h"
#include "structure/FormObjects.h"

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/MethodExecution.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// --- bytes of the records ---

void Put16(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void Put32(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int16_t BlockWord(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

uint8_t BlockByte(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

// The variable an active object shows (its name, Pascal), or a list box's
// selection array; empty for the others.
std::string VariableName(const FormObject& o)
{
    const unsigned char* pascal = nullptr;
    size_t most = 31;
    if (o.kind == FormObjectKind::kActive && o.block.size() > size_t(kActiveName)) {
        pascal = o.block.data() + kActiveName;
        most = std::min(size_t(kActiveNameMax), o.block.size() - size_t(kActiveName) - 1);
    } else if (o.kind == FormObjectKind::kListGrid) {
        pascal = o.name;
    }
    if (pascal == nullptr)
        return {};
    const size_t length = std::min(size_t(pascal[0]), most);
    return std::string(reinterpret_cast<const char*>(pascal + 1), length);
}

// Interprocess variables begin with "<>".
uint8_t VariableKind(const std::string& name)
{
    return name.size() >= 2 && name[0] == '<' && name[1] == '>' ? 2 : 1;
}

void PutPascal(uint8_t* at, const std::string& text)
{
    const size_t length = std::min(text.size(), size_t(31));
    at[0] = uint8_t(length);
    std::memcpy(at + 1, text.data(), length);
}

// The drag and drop flags a list box's stored object carries.
bool ListBoxFlags(const FormObject& o, uint8_t* drag, uint8_t* drop)
{
    *drag = 0;
    *drop = 0;
    const std::vector<uint8_t>& stored = o.gridStream;
    if (!IsGridObjectFile(stored.data(), stored.size()))
        return false;
    VGridObjectRecord record;
    VGridView grid;
    if (ReadGridObjectFile(stored, &record, &grid) != 0)
        return false;
    *drag = record.dragFlag;
    *drop = record.dropFlag;
    return true;
}

// What an object takes part in: bit 0 dragged from, bit 1 dropped on.
uint8_t DragOptionsOf(const FormObject& o)
{
    switch (o.kind) {
    case FormObjectKind::kField:
    case FormObjectKind::kActive:
        return o.dragOptions & kDragOptionsMask;
    case FormObjectKind::kListGrid: {
        uint8_t drag = 0, drop = 0;
        if (!ListBoxFlags(o, &drag, &drop))
            return 0;
        return uint8_t((drag != 0 ? kDragOptionSource : 0) | (drop != 0 ? kDragOptionTarget : 0));
    }
    default:
        return 0;
    }
}

// --- the drag of the process and the drops received ---

// The drag record of the drag this program started last: one drag runs at
// a time, since the drag loop lets no other process run.
DragRecord gDragRecord{};

struct Receiver {
    VFormContext* context = nullptr;
    DragRecord record{};
    bool received = false;
    bool pending = false;
    // Text dropped on one of its objects, waiting (a reference held).
    VKQEvent* textDrop = nullptr;
};
std::vector<Receiver> gReceivers;
DropReceiverFinder* gFinder = nullptr;

// A drop on a form the finder knows, handed over once the drag is done.
struct FoundDrop {
    VFormContext* context = nullptr;
    VFormObject* target = nullptr;
    DragRecord record{};
    bool pending = false;
};
FoundDrop gFoundDrop;
// The drag record the last drop left with its receiver, for the one who
// started the drag.
struct LastDrop {
    bool delivered = false;
    DragRecord record{};
};
LastDrop gLastDrop;
// A drop on a form the finder knows whose window another process owns:
// that process receives it when it next runs (its dialog's owner is asked
// in its own context). The windows tell whether the contexts still live.
struct HandedDrop {
    int16_t process = 0;
    TbWindowRecord* window = nullptr;
    VFormContext* context = nullptr;
    const FormObject* target = nullptr;
    TbWindowRecord* sourceWindow = nullptr;
    VFormContext* sourceContext = nullptr;
    const FormObject* source = nullptr;
    DragRecord record{};
};
std::vector<HandedDrop> gHandedDrops;
StructureWindowHost* gStructureHost = nullptr;
ExternalWindowDropHost* gExternalHost = nullptr;

Receiver* ReceiverOf(const VFormContext* context)
{
    for (Receiver& r : gReceivers)
        if (r.context == context)
            return &r;
    return nullptr;
}

Receiver* ReceiverOfWindow(WindowPtr window)
{
    if (window == nullptr)
        return nullptr;
    for (Receiver& r : gReceivers)
        if (r.context->HostWindow() == window)
            return &r;
    return nullptr;
}

Rect Inflated(const Rect& r, int16_t by)
{
    return Rect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)};
}

// The object's window rectangle in screen coordinates.
Rect ScreenRect(const VFormObject& object);

VRect ScreenBounds(const VFormObject& object)
{
    const Rect r = ScreenRect(object);
    return VRect(r.left, r.top, std::max(int32_t(r.right) - r.left, 1), std::max(int32_t(r.bottom) - r.top, 1));
}

Rect ScreenRect(const VFormObject& object)
{
    Rect local = object.GetLocalRect();
    WindowPtr window = object.Context()->FindFrame();
    if (window == nullptr)
        return local;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point topLeft{local.top, local.left};
    Point bottomRight{local.bottom, local.right};
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    TbSetPort(saved);
    return Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

Point ToLocal(WindowPtr window, Point global)
{
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbGlobalToLocal(&global);
    TbSetPort(saved);
    return global;
}

Point DragPoint(const VDragDropDragger& drag)
{
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    drag.GetStartPoint(&x, &y);
    drag.GetDelta(&dx, &dy);
    return Point{int16_t(y + dy), int16_t(x + dx)};
}

// A frame of two pixels inside the rectangle, drawn in XOR: drawn again it
// is gone.
void XorOutline(VPainter& painter, const Rect& r)
{
    for (int16_t inset = 0; inset < 2; ++inset) {
        const int32_t width = int32_t(r.right) - r.left - 2 * inset;
        const int32_t height = int32_t(r.bottom) - r.top - 2 * inset;
        if (width > 0 && height > 0)
            painter.XorFrameRectXYWH(r.left + inset, r.top + inset, width, height);
    }
}

// An object of a list form's row as a drop target: it takes what its
// options take; the drop position is the row (from 1).
class FrameKQListRow : public FrameKQ {
public:
    FrameKQListRow(VView* desk, VFormListContext& list, VFormObject& object, int32_t row)
        : FrameKQ(desk, ListRowScreenBounds(list, object, row))
        , fList(list)
        , fObject(object)
        , fRow(row)
        , fProperties(MakeObjectDragProperties(object))
    {
    }

    VFormObject& Object() const { return fObject; }
    int32_t Row() const { return fRow; }
    VDragDropProperties* GetDragDropProperties() const override { return fProperties.get(); }

    bool AcceptsDrag(VDragDropDragger* drag, const VPoint&) override
    {
        // The list runs in a process of its own: its methods are not asked
        // while another process drags; its flavours decide.
        return drag != nullptr && fProperties != nullptr && fProperties->AcceptsDrag(drag) && fObject.IsShown();
    }

    void TrackDrag(VDragDropDragger* drag, const VPoint&, int32_t code, const DragDropInfo&) override
    {
        if (drag == nullptr)
            return;
        // The row's outline, in XOR: drawn again as the mouse leaves, it is
        // gone.
        if ((code == kDragEntered || code == kDragLeft) && (code == kDragEntered) != fOutlined) {
            FormWindowDrawing drawing(fList);
            if (drawing.Painter() != nullptr) {
                const Rect rows = fList.RowsRect();
                const int32_t top = rows.top + (fRow - fList.TopRow()) * fList.GetListAreaHeight(true);
                XorOutline(*drawing.Painter(), Rect{int16_t(std::max<int32_t>(top, rows.top)), rows.left,
                    int16_t(std::min<int32_t>(top + fList.GetListAreaHeight(true), rows.bottom)), rows.right});
            }
            fOutlined = code == kDragEntered;
        }
        if (code == kDragLeft)
            return;
        SetDropPosition(fRow + 1);
        drag->SetSourceRect(ListRowScreenBounds(fList, fObject, fRow));
    }

    void BeginDrag(VDragDropDragger&, Point) override {}
    void RecordDragSource(VDragDropDragger&) override {}

    void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) override
    {
        Receiver* receiver = ReceiverOf(&fList);
        if (receiver == nullptr)
            return;
        DragRecord record = source != nullptr ? gDragRecord : DragRecord{};
        uint8_t* bytes = record.data();
        bytes[kDragDelivered] = 1;
        bytes[kDragDropRunning] = 0;
        Put32(bytes + kDragTargetRef, ObjectReferenceNumber(fList, fObject.Description()));
        Put32(bytes + 6, 0);
        Put32(bytes + kDragDropPosition, fRow + 1);
        const Point mouse = DragPoint(drag);
        if (source != nullptr) {
            int32_t sx = 0, sy = 0, dx = 0, dy = 0;
            source->GetGlobalOrigin(&sx, &sy);
            drag.GetDelta(&dx, &dy);
            Put16(bytes + kDragOutlineV, int16_t(sy + dy));
            Put16(bytes + kDragOutlineH, int16_t(sx + dx));
        }
        Put32(bytes + kDragTargetProcess, CurrentProcessNumber());
        Put16(bytes + kDragMouseV, mouse.v);
        Put16(bytes + kDragMouseH, mouse.h);
        DataReference reference{};
        GetDataReference(fObject.Description(), &fList, &reference);
        std::memcpy(bytes + kDragTargetData, reference.data(), reference.size());
        receiver->record = record;
        receiver->received = true;
        receiver->pending = true;
        gLastDrop = {true, record};
    }

private:
    static VRect ListRowScreenBounds(VFormListContext& list, const VFormObject& object, int32_t row)
    {
        Rect r = list.RowObjectRect(object, row);
        WindowPtr window = list.FindFrame();
        if (window != nullptr) {
            GrafPtr saved = TbGetPort();
            TbSetPort(TbGetWindowPort(window));
            Point topLeft{r.top, r.left};
            TbLocalToGlobal(&topLeft);
            TbSetPort(saved);
            r = Rect{topLeft.v, topLeft.h, int16_t(topLeft.v + (r.bottom - r.top)), int16_t(topLeft.h + (r.right - r.left))};
        }
        return VRect(r.left, r.top, std::max(int32_t(r.right) - r.left, 1), std::max(int32_t(r.bottom) - r.top, 1));
    }

    VFormListContext& fList;
    VFormObject& fObject;
    int32_t fRow;
    std::unique_ptr<VDragDropProperties> fProperties;
    bool fOutlined = false;
};

// The frames a drag made for its targets: children of the drag's desk,
// which owns them; one a form object.
class DropFrameLocatorKQ : public VDropFrameLocator {
public:
    explicit DropFrameLocatorKQ(VView* desk) : fDesk(desk) {}

    VFrame* LocateTarget(VDragDropDragger* drag, VFrame*, const VPoint& point) override
    {
        const Point global{int16_t(point.Y()), int16_t(point.X())};
        WindowPtr window = nullptr;
        if (TbFindWindow(global, &window) != kTbInContent)
            return nullptr;
        // An external window: its plug-in decides, where the mouse is in
        // the window and the flavours match.
        int32_t areaData = 0;
        std::vector<uint8_t> properties;
        if (gExternalHost != nullptr && gExternalHost->AreaOfWindow(window, &areaData, &properties)) {
            FrameKQExternal* frame = ExternalFrame(window, areaData, properties);
            if (frame->GetDragDropProperties() == nullptr || !frame->GetDragDropProperties()->AcceptsDrag(drag))
                return nullptr;
            int32_t ox = 0, oy = 0;
            frame->GetGlobalOrigin(&ox, &oy);
            return frame->AcceptsDrag(drag, VPoint(point.X() - ox, point.Y() - oy)) ? frame : nullptr;
        }
        VFormContext* context = nullptr;
        if (Receiver* receiver = ReceiverOfWindow(window); receiver != nullptr)
            context = receiver->context;
        else if (gFinder != nullptr)
            context = gFinder->ContextOfWindow(window);
        if (context == nullptr) {
            // A window of the structure editor takes drops on its items.
            if (gStructureHost == nullptr || !gStructureHost->IsStructureWindow(window))
                return nullptr;
            FrameKQStruct* frame = StructureFrame(window);
            int32_t ox = 0, oy = 0;
            frame->GetGlobalOrigin(&ox, &oy);
            return frame->AcceptsDrag(drag, VPoint(point.X() - ox, point.Y() - oy)) ? frame : nullptr;
        }
        // On a list form, the object of the row under the mouse.
        // The list's selection is its own process's: the row is found by
        // its place, and the list checks it holds a record when it runs
        // the drop.
        if (auto* list = AsListContext(context); list != nullptr) {
            const Point local = ToLocal(window, global);
            const Rect rows = list->RowsRect();
            const int32_t row = TbPtInRect(local, rows)
                ? list->TopRow() + (int32_t(local.v) - rows.top) / std::max<int32_t>(list->GetListAreaHeight(true), 1)
                : -1;
            VFormObject* object = row >= 0 ? list->RowObjectAt(local, row) : nullptr;
            if (object == nullptr || !ObjectTakesDrops(*object))
                return nullptr;
            FrameKQListRow* frame = ListRowFrame(*list, *object, row);
            int32_t ox = 0, oy = 0;
            frame->GetGlobalOrigin(&ox, &oy);
            return frame->AcceptsDrag(drag, VPoint(point.X() - ox, point.Y() - oy)) ? frame : nullptr;
        }
        // The topmost object under the mouse decides: when it refuses
        // there is no target, even if one below it would take the drag.
        VFormObject* object = context->FindObjectAt(ToLocal(window, global), /*activeOnly=*/false);
        if (object == nullptr || !AreaOrObjectTakesDrops(*object))
            return nullptr;
        FrameKQObject* frame = GetObjectFrame(*object);
        int32_t ox = 0, oy = 0;
        frame->GetGlobalOrigin(&ox, &oy);
        return frame->AcceptsDrag(drag, VPoint(point.X() - ox, point.Y() - oy)) ? frame : nullptr;
    }

    // The frame that stands for the object in this drag, made on first
    // use (a plug-in area's asks its plug-in).
    FrameKQObject* GetObjectFrame(VFormObject& object)
    {
        for (FrameKQObject* frame : fFrames)
            if (&frame->Object() == &object)
                return frame;
        FrameKQObject* frame = nullptr;
        if (VFormObject_Plugin* area = PluginAreaOf(&object))
            frame = new FrameKQPlugIn(fDesk, *area);
        else
            frame = new FrameKQObject(fDesk, object);
        fFrames.push_back(frame);
        return frame;
    }

    FrameKQListRow* ListRowFrame(VFormListContext& list, VFormObject& object, int32_t row)
    {
        for (FrameKQListRow* frame : fRowFrames)
            if (&frame->Object() == &object && frame->Row() == row)
                return frame;
        auto* frame = new FrameKQListRow(fDesk, list, object, row);
        fRowFrames.push_back(frame);
        return frame;
    }

    FrameKQStruct* StructureFrame(WindowPtr window)
    {
        for (FrameKQStruct* frame : fStructureFrames)
            if (frame->Window() == window)
                return frame;
        auto* frame = new FrameKQStruct(fDesk, window);
        fStructureFrames.push_back(frame);
        return frame;
    }

    FrameKQExternal* ExternalFrame(WindowPtr window, int32_t areaData, const std::vector<uint8_t>& properties)
    {
        for (FrameKQExternal* frame : fExternalFrames)
            if (frame->Window() == window)
                return frame;
        auto* frame = new FrameKQExternal(fDesk, window, areaData, properties);
        fExternalFrames.push_back(frame);
        return frame;
    }

private:
    VView* fDesk;
    std::vector<FrameKQExternal*> fExternalFrames;
    std::vector<FrameKQObject*> fFrames;
    std::vector<FrameKQStruct*> fStructureFrames;
    std::vector<FrameKQListRow*> fRowFrames;
};

// Runs the object's method with the event and answers its result ($0 read
// as a long integer; 0 when it has no method or sets none).
int32_t RunMethodForResult(VFormObject& object, uint8_t code)
{
    const int16_t id = object.GetScriptId();
    if (id == 0 || id == -1)
        return 0;
    int16_t lines = 0;
    Handle method = LoadMethodCode(id, &lines);
    if (method == nullptr)
        return 0;
    Handle cells = TbNewHandleClear(int32_t(sizeof(ValueCell)));
    if (cells == nullptr) {
        ReleaseMethodCode(id, method, lines);
        return 0;
    }
    ResetCell(reinterpret_cast<ValueCell*>(*cells));
    // While its method runs, the object is the process's self object.
    ProcessLanguageState* state = CurrentProcessState();
    void* savedSelf = state != nullptr ? state->currentObject : nullptr;
    if (state != nullptr)
        state->currentObject = &object;
    RunFormEventMethod(method, lines, object.Context(), code, 0, cells, id);
    if ((state = CurrentProcessState()) != nullptr)
        state->currentObject = savedSelf;
    int32_t result = 0;
    {
        HandleLockGuard lock(cells);
        auto* cell = reinterpret_cast<ValueCell*>(*cells);
        result = ValueToLong(cell);
        ClearValue(cell);
    }
    TbDisposeHandle(cells);
    ReleaseMethodCode(id, method, lines);
    return result;
}

} // namespace

// --- the records ---

void GetDataReference(const FormObject* description, const VFormContext* context, DataReference* out)
{
    out->fill(0);
    if (description == nullptr)
        return;
    uint8_t* bytes = out->data();
    if (description->kind == FormObjectKind::kActive || description->kind == FormObjectKind::kListGrid) {
        const std::string name = VariableName(*description);
        bytes[kDataRefKind] = 1;
        bytes[kDataRefVariableKind] = VariableKind(name);
        PutPascal(bytes + kDataRefName, name);
        Put32(bytes + kDataRefElement, -1);
        return;
    }
    const uint8_t tableIndex = BlockByte(*description, kFieldObjectTable);
    int16_t table = tableIndex;
    if (table == 0)
        table = context != nullptr && context->TableNumber() > 0 ? context->TableNumber() : int16_t(1);
    bytes[kDataRefKind] = 0;
    Put16(bytes + kDataRefField, BlockWord(*description, kFieldObjectNumber));
    Put16(bytes + kDataRefTable, table);
}

void FillPluginDragSource(const FormObject* source, DragRecord* record)
{
    uint8_t* bytes = record->data();
    std::memset(bytes + kDragSourceVariable, 0, 32);
    bytes[kDragSourceVariableKind] = 0;
    Put16(bytes + kDragSourceField, 0);
    Put16(bytes + kDragSourceTable, 0);
    if (source == nullptr)
        return;
    if (source->kind == FormObjectKind::kField) {
        Put16(bytes + kDragSourceField, BlockWord(*source, kFieldObjectNumber));
        Put16(bytes + kDragSourceTable, BlockByte(*source, kFieldObjectTable));
        return;
    }
    const std::string name = VariableName(*source);
    PutPascal(bytes + kDragSourceVariable, name);
    if (source->kind == FormObjectKind::kActive)
        bytes[kDragSourceVariableKind] = name.empty() ? 0 : VariableKind(name);
    else if (source->kind == FormObjectKind::kListGrid)
        bytes[kDragSourceVariableKind] = VariableKind(name) == 2 ? 1 : 0;
}

int32_t ObjectReferenceNumber(const VFormContext& context, const FormObject* description)
{
    const FormObject* form = context.FormRecord();
    if (form == nullptr || form->form == nullptr || description == nullptr)
        return 0;
    int32_t number = 0;
    for (const FormPageChain& page : form->form->pages) {
        for (const FormObject* o = page.first; o != nullptr; o = o->next) {
            ++number;
            if (o == description)
                return number;
            if (o == page.last)
                break;
        }
    }
    return 0;
}

namespace {

const FormObject* ObjectByReferenceNumber(const VFormContext& context, int32_t wanted)
{
    const FormObject* form = context.FormRecord();
    if (form == nullptr || form->form == nullptr || wanted <= 0)
        return nullptr;
    int32_t number = 0;
    for (const FormPageChain& page : form->form->pages) {
        for (const FormObject* o = page.first; o != nullptr; o = o->next) {
            if (++number == wanted)
                return o;
            if (o == page.last)
                break;
        }
    }
    return nullptr;
}

} // namespace

bool ObjectHasDragFlavors(const VFormObject& object, bool hierarchicalList)
{
    // A plug-in area of the second kind is never dragged from: its plug-in
    // starts its drags itself.
    constexpr uint8_t kSelfDraggingAreaKind = 11;
    const FormObject& o = *object.Description();
    if (o.kind == FormObjectKind::kActive && o.objectType == kSelfDraggingAreaKind)
        return false;
    if (hierarchicalList && o.kind == FormObjectKind::kActive && o.objectType == kKindHierarchicalList)
        return false;
    return (DragOptionsOf(o) & kDragOptionSource) != 0;
}

bool ObjectTakesDrops(const VFormObject& object)
{
    return (DragOptionsOf(*object.Description()) & kDragOptionTarget) != 0;
}

bool AreaOrObjectTakesDrops(VFormObject& object)
{
    if (ObjectTakesDrops(object))
        return true;
    // A plug-in area may take drops by the properties its plug-in set, or
    // those of the frame that serves it.
    const VFormObject_Plugin* area = PluginAreaOf(&object);
    if (area == nullptr)
        return false;
    if (!area->dragProperties.empty())
        return true;
    VFormContext* context = object.Context();
    if (gFinder == nullptr || context == nullptr || context->HostWindow() == nullptr
        || gFinder->ContextOfWindow(context->HostWindow()) != context)
        return false;
    VFrame* hosted = gFinder->HostedFrame(*context, object);
    return hosted != nullptr && hosted->GetDragDropProperties() != nullptr;
}

std::unique_ptr<VDragDropProperties> MakeObjectDragProperties(const VFormObject& object)
{
    const uint8_t options = DragOptionsOf(*object.Description());
    if (options == 0)
        return nullptr;
    auto properties = std::make_unique<VDragDropProperties>();
    properties->AddDragFlags(kFormObjectDragKind);
    VStr<63> name;
    name.FromCString(kFormObjectFlavor, 1);
    if (!properties->AddFlavor((options & kDragOptionSource) != 0 ? 1 : 0,
            (options & kDragOptionTarget) != 0 ? 1 : 0, name))
        return nullptr;
    return properties;
}

// --- the frames ---

FrameKQ::FrameKQ(VView* desk, const VRect& bounds)
    : VView(desk, &bounds)
{
}

FrameKQ::~FrameKQ() = default;

void FrameKQ::Drop(VDragDropDragger* drag, const VPoint&, const DragDropInfo&)
{
    if (drag == nullptr)
        return;
    auto* source = dynamic_cast<FrameKQ*>(drag->GetStartFrame());
    DeliverDrop(*drag, source);
}

FrameKQObject::FrameKQObject(VView* desk, VFormObject& object)
    : FrameKQ(desk, ScreenBounds(object))
    , fObject(object)
    , fProperties(MakeObjectDragProperties(object))
{
}

FrameKQObject::~FrameKQObject() = default;

int32_t FindDropRow(VFormObject& object, Point globalPoint, Rect* rowRect, bool* scrolled)
{
    const Rect rect = object.GetLocalRect();
    *rowRect = rect;
    if (scrolled != nullptr)
        *scrolled = false;
    if (VFormObject_Array* array = ArrayListOf(&object); array != nullptr) {
        // An array list's element under the mouse; below the last one, the
        // line under it.
        WindowPtr window = object.Context()->FindFrame();
        int32_t count = 0, selected = 0;
        if (window == nullptr || !array->ReadArray(&count, &selected))
            return -1;
        const int32_t element = array->ElementAt(ToLocal(window, globalPoint), rowRect);
        if (element <= count)
            return element;
        *rowRect = array->LineBelowLast();
        return -1;
    }
    if (hier::HListRecord* list = FindObjectHList(object);
        list != nullptr && list->laidOut != 0 && list->listMode == 1 && list->rowHeight > 0) {
        WindowPtr window = object.Context()->FindFrame();
        if (window == nullptr)
            return -1;
        const Point local = ToLocal(window, globalPoint);
        const Rect& content = list->contentRect;
        const int32_t height = list->rowHeight;
        // Within half a row of an edge the list moves a row that way.
        if (scrolled != nullptr) {
            const int16_t before = list->firstRow;
            if (local.v < content.top + height / 2)
                hier::HListScrollBy(list, 1);
            else if (local.v >= content.bottom - height / 2)
                hier::HListScrollBy(list, -1);
            *scrolled = list->firstRow != before;
        }
        const int32_t row = hier::HListRowAt(list, local);
        const int32_t top = std::min<int32_t>(hier::HListRowTop(list, row > 0 ? row : list->visibleCount + 1),
            content.bottom - 1);
        *rowRect = Rect{int16_t(top), content.left,
            int16_t(std::min<int32_t>(top + (row > 0 ? height : 2), content.bottom)), content.right};
        return row > 0 ? row : -1;
    }
    if (object.Description()->kind != FormObjectKind::kListGrid)
        return -1;
    VGridView* grid = object.ListBoxGrid();
    WindowPtr window = object.Context()->FindFrame();
    if (grid == nullptr || window == nullptr)
        return -1;
    const Point local = ToLocal(window, globalPoint);
    int32_t column = 0, row = 0;
    grid->HitTest(local.h - rect.left, local.v - rect.top, &column, &row);
    const int32_t height = grid->RowHeight();
    if (row >= 1) {
        const int32_t top = rect.top + grid->headerHeight + (row - grid->firstVisibleRow) * height;
        *rowRect = Rect{int16_t(top), rect.left, int16_t(std::min<int32_t>(top + height, rect.bottom)), rect.right};
        return row;
    }
    // Past the last row: the line below it.
    const int32_t shown = std::max<int32_t>(grid->GetRowCount() - grid->firstVisibleRow + 1, 0);
    const int32_t top = std::min<int32_t>(rect.top + grid->headerHeight + shown * height, rect.bottom - 1);
    *rowRect = Rect{int16_t(top), rect.left, int16_t(std::min<int32_t>(top + 2, rect.bottom)), rect.right};
    return -1;
}

bool FrameKQObject::AcceptsDrag(VDragDropDragger* drag, const VPoint&)
{
    if (drag == nullptr || fProperties == nullptr || !fProperties->AcceptsDrag(drag))
        return false;
    // A hidden object takes nothing. No test of a current language
    // process: a drag here always starts from a press that a process's
    // form took, and runs in that process's fiber.
    if (fObject.IsHidden() || !fObject.IsShown())
        return false;
    // The object's method decides with the drag-over event: any result
    // but 0 refuses. Only a form of the dragging process is asked (its
    // method runs in that process); the others take what their flavours
    // take.
    auto* source = dynamic_cast<FrameKQObject*>(drag->GetStartFrame());
    if (source == nullptr || source->Object().Context() != fObject.Context() || ReceiverOf(fObject.Context()) == nullptr)
        return true;
    uint8_t code = kFormEventDragOver;
    if (!fObject.AcceptsEvent(kFormEventDragOver, &code))
        return true;
    return RunMethodForResult(fObject, code) == 0;
}

void FrameKQObject::SetProperties(std::unique_ptr<VDragDropProperties> properties)
{
    fProperties = std::move(properties);
}

// --- plug-in areas ---

FrameKQPlugIn::FrameKQPlugIn(VView* desk, VFormObject_Plugin& area) : FrameKQObject(desk, area), fArea(area)
{
    // Properties the plug-in set for its area, else those of the frame
    // serving it, replace the object's.
    const uint8_t* data = area.dragProperties.data();
    int32_t size = int32_t(area.dragProperties.size());
    if (size == 0) {
        const VFrame* hosted = GetHostedFrame();
        const VDragDropProperties* own = hosted != nullptr ? hosted->GetDragDropProperties() : nullptr;
        data = own != nullptr ? own->GetData() : nullptr;
        size = own != nullptr ? own->GetDataSize() : 0;
    }
    if (size > 0) {
        auto properties = std::make_unique<VDragDropProperties>();
        if (properties->Replace(data, size) == 0)
            SetProperties(std::move(properties));
    }
}

DropReceiverFinder* FrameKQPlugIn::Server() const
{
    VFormContext* context = fArea.Context();
    if (gFinder == nullptr || context == nullptr || context->HostWindow() == nullptr
        || gFinder->ContextOfWindow(context->HostWindow()) != context || !gFinder->ServesArea(*context, fArea))
        return nullptr;
    return gFinder;
}

VFrame* FrameKQPlugIn::GetHostedFrame() const
{
    DropReceiverFinder* server = Server();
    return server != nullptr ? server->HostedFrame(*fArea.Context(), fArea) : nullptr;
}

void FrameKQPlugIn::MakeDragSource()
{
    auto properties = std::make_unique<VDragDropProperties>();
    properties->AddDragFlags(kFormObjectDragKind);
    VStr<63> name;
    name.FromCString(kFormObjectFlavor, 1);
    if (properties->AddFlavor(1, ObjectTakesDrops(Object()) ? 1 : 0, name))
        SetProperties(std::move(properties));
}

int32_t FrameKQPlugIn::GetAreaData() const
{
    return fArea.privateData;
}

int16_t FrameKQPlugIn::Ask(int16_t what, VDragDropDragger* drag, const VPoint& point, int32_t code)
{
    int32_t ox = 0, oy = 0;
    GetGlobalOrigin(&ox, &oy);
    const Point global{int16_t(oy + point.Y()), int16_t(ox + point.X())};
    const Rect area = fArea.AreaRect();
    fFeedback = Rect{int16_t(oy), int16_t(ox), int16_t(oy + area.bottom - area.top), int16_t(ox + area.right - area.left)};
    DropReceiverFinder* server = Server();
    if (server == nullptr)
        return fArea.SendDragEvent(what, global, code);
    // The receiver's own area hears the drag as described: what the drag
    // offers, its kinds, the area as its feedback rectangle, the mouse.
    const VDragDropProperties* offered = drag->GetProperties();
    if (offered == nullptr && drag->GetStartFrame() != nullptr)
        offered = drag->GetStartFrame()->GetDragDropProperties();
    DragDescription description;
    description.properties = offered != nullptr ? offered->GetData() : nullptr;
    description.propertiesSize = offered != nullptr ? offered->GetDataSize() : 0;
    description.dragFlags = drag->GetDragFlags();
    description.source = fFeedback;
    description.where = global;
    description.code = int16_t(code);
    const int16_t answer = server->SendAreaDragEvent(*fArea.Context(), fArea, what, description);
    fFeedback = description.source;
    return answer;
}

bool FrameKQPlugIn::AcceptsDrag(VDragDropDragger* drag, const VPoint& point)
{
    fAnswered = false;
    if (drag == nullptr)
        return false;
    // Outside an input form the area is an object like the others, unless
    // the form's receiver runs it.
    if (Server() == nullptr && (dynamic_cast<saisierec*>(fArea.Context()) == nullptr || !fArea.Initialised()))
        return FrameKQObject::AcceptsDrag(drag, point);
    if (Ask(kFormAreaDragDecide, drag, point) == kFormAreaDragYes) {
        fAnswered = true;
        return FrameKQObject::AcceptsDrag(drag, point);
    }
    if (!FrameKQObject::AcceptsDrag(drag, point))
        return false;
    const int16_t answer = Ask(kFormAreaDragTest, drag, point);
    fAnswered = answer == kFormAreaDragYes || answer == kFormAreaDragNo;
    return answer == kFormAreaDragYes || answer == 0;
}

void FrameKQPlugIn::TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info)
{
    if (drag == nullptr)
        return;
    if (!fAnswered) {
        FrameKQObject::TrackDrag(drag, point, code, info);
        return;
    }
    const Rect area = fArea.AreaRect();
    if (VFrame* hosted = GetHostedFrame(); hosted != nullptr) {
        // The frame serving the area tracks the drag itself and sets the
        // dragger's feedback rectangle.
        int32_t ox = 0, oy = 0, hx = 0, hy = 0;
        GetGlobalOrigin(&ox, &oy);
        hosted->GetGlobalOrigin(&hx, &hy);
        hosted->TrackDrag(drag, VPoint(point.X() + ox - hx, point.Y() + oy - hy), code, info);
        if (code != kDragLeft)
            SetDropPosition(-1);
        return;
    }
    const bool served = Server() != nullptr;
    if (Ask(kFormAreaDragFeedbackFirst, drag, point, code) != kFormAreaDragYes
        && Ask(kFormAreaDragFeedback, drag, point, code) == 0 && code != kDragWithinSource
        && (code == kDragEntered) != fOutlined) {
        // The program's outline, in XOR: drawn again as the mouse leaves,
        // it is gone.
        FormWindowDrawing drawing(*fArea.Context());
        if (drawing.Painter() != nullptr) {
            XorOutline(*drawing.Painter(), Inflated(area, 3));
            fOutlined = !fOutlined;
        }
    }
    if (code == kDragLeft)
        return;
    SetDropPosition(-1);
    if (served) {
        // The rectangle the plug-in left in the description.
        drag->SetSourceRect(VRect(fFeedback.left, fFeedback.top, int32_t(fFeedback.right) - fFeedback.left,
            int32_t(fFeedback.bottom) - fFeedback.top));
        return;
    }
    WindowPtr window = fArea.Context()->FindFrame();
    if (window == nullptr)
        return;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    Point topLeft{area.top, area.left};
    TbLocalToGlobal(&topLeft);
    TbSetPort(saved);
    drag->SetSourceRect(
        VRect(topLeft.h, topLeft.v, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top));
}

void FrameKQObject::DrawFeedback(int32_t row, const Rect& rowRect)
{
    VFormContext& context = *fObject.Context();
    if (fObject.Description()->kind == FormObjectKind::kListGrid) {
        // The list box marks the row with its own drop highlight.
        if (VGridView* grid = fObject.ListBoxGrid(); grid != nullptr) {
            grid->dropRow = row;
            grid->dropFeedback = row >= 1 ? 1 : 0;
        }
        const Rect area = fObject.GetLocalRect();
        context.DrawArea(&area);
    }
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return;
    // The outline lies inside the object's rectangle grown by 3, so it
    // needs no clip of its own; the window's painter keeps it in the window.
    XorOutline(*drawing.Painter(), Inflated(fObject.GetLocalRect(), 3));
    if (fObject.Description()->kind != FormObjectKind::kListGrid && row >= 1)
        XorOutline(*drawing.Painter(), rowRect);
}

void FrameKQObject::TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo&)
{
    if (drag == nullptr)
        return;
    int32_t ox = 0, oy = 0;
    GetGlobalOrigin(&ox, &oy);
    const Point global{int16_t(oy + point.Y()), int16_t(ox + point.X())};
    if (code == kDragLeft) {
        // The same drawing again erases what was drawn; a list box drops
        // its mark.
        if (fOutlined) {
            if (fObject.Description()->kind == FormObjectKind::kListGrid)
                DrawFeedback(-1, fMarkedRect);
            else
                DrawFeedback(fMarkedRow, fMarkedRect);
            fOutlined = false;
        }
        return;
    }
    Rect rowRect{};
    int32_t row = -1;
    if (code == kDragEntered) {
        if (fOutlined)
            DrawFeedback(fObject.Description()->kind == FormObjectKind::kListGrid ? -1 : fMarkedRow, fMarkedRect);
        // A hierarchical list near an edge moves a row: it is drawn again
        // before the mark.
        bool scrolled = false;
        row = FindDropRow(fObject, global, &rowRect, &scrolled);
        if (scrolled) {
            const Rect area = fObject.GetLocalRect();
            fObject.Context()->DrawArea(&area);
        }
        DrawFeedback(row, rowRect);
        fOutlined = true;
        fMarkedRow = row;
        fMarkedRect = rowRect;
    } else {
        // A hierarchical list keeps moving a row at each move near its
        // edge; drawn again, it gets its marks afresh.
        bool scrolled = false;
        row = FindDropRow(fObject, global, &rowRect, &scrolled);
        if (scrolled) {
            const Rect area = fObject.GetLocalRect();
            fObject.Context()->DrawArea(&area);
            DrawFeedback(row, rowRect);
            fOutlined = true;
            fMarkedRow = row;
            fMarkedRect = rowRect;
        }
    }
    SetDropPosition(row);
    // Moves inside the row (its rectangle on the screen) draw nothing.
    WindowPtr window = fObject.Context()->FindFrame();
    if (window != nullptr) {
        GrafPtr saved = TbGetPort();
        TbSetPort(TbGetWindowPort(window));
        Point topLeft{rowRect.top, rowRect.left};
        TbLocalToGlobal(&topLeft);
        TbSetPort(saved);
        drag->SetSourceRect(VRect(topLeft.h, topLeft.v, int32_t(rowRect.right) - rowRect.left,
            int32_t(rowRect.bottom) - rowRect.top));
    }
}

void FrameKQObject::BeginDrag(VDragDropDragger& drag, Point globalPress)
{
    Rect rowRect{};
    const int32_t row = FindDropRow(fObject, globalPress, &rowRect);
    SetDragPosition(row);
    RecordDragSource(drag);
}

void RecordDragSourceInfo(VDragDropDragger& drag, VFormObject* object, int32_t position)
{
    DragRecord& record = gDragRecord;
    record.fill(0);
    uint8_t* bytes = record.data();
    const FormObject* description = object != nullptr ? object->Description() : nullptr;
    VFormContext* context = object != nullptr ? object->Context() : nullptr;
    Put32(bytes + kDragDropPosition, -1);
    Put32(bytes + kDragSourceRef, context != nullptr ? ObjectReferenceNumber(*context, description) : 0);
    Put32(bytes + kDragSourcePosition, position);
    Put16(bytes + kDragSourceProcess, CurrentProcessNumber());
    Put32(bytes + kDragDataWord, int32_t(drag.GetDragFlags()));
    DataReference reference{};
    GetDataReference(description, context, &reference);
    std::memcpy(bytes + kDragSourceData, reference.data(), reference.size());
    FillPluginDragSource(description, &record);
}

void FrameKQObject::RecordDragSource(VDragDropDragger& drag)
{
    RecordDragSourceInfo(drag, &fObject, GetDragPosition());
}

void FrameKQObject::DeliverDrop(VDragDropDragger& drag, FrameKQ* source)
{
    Receiver* receiver = ReceiverOf(fObject.Context());
    const bool found = receiver == nullptr && gFinder != nullptr && fObject.Context()->HostWindow() != nullptr
        && gFinder->ContextOfWindow(fObject.Context()->HostWindow()) == fObject.Context();
    if ((receiver == nullptr && !found) || fObject.Description() == nullptr)
        return;
    // A drop where the drag started, at the same place, is no drop.
    if (source != nullptr && dynamic_cast<FrameKQObject*>(source) != nullptr
        && &static_cast<FrameKQObject*>(source)->Object() == &fObject && GetDropPosition() == source->GetDragPosition())
        return;
    DragRecord record = source != nullptr ? gDragRecord : DragRecord{};
    uint8_t* bytes = record.data();
    bytes[kDragDelivered] = 1;
    bytes[kDragDropRunning] = 0;
    Put32(bytes + kDragTargetRef, ObjectReferenceNumber(*fObject.Context(), fObject.Description()));
    Put32(bytes + 6, 0);
    Put32(bytes + kDragDropPosition, GetDropPosition() == kNoDragPosition ? -1 : GetDropPosition());
    const Point mouse = DragPoint(drag);
    int32_t dx = 0, dy = 0;
    drag.GetDelta(&dx, &dy);
    if (source != nullptr) {
        int32_t sx = 0, sy = 0;
        source->GetGlobalOrigin(&sx, &sy);
        Put16(bytes + kDragOutlineV, int16_t(sy + dy));
        Put16(bytes + kDragOutlineH, int16_t(sx + dx));
    }
    // The drop is delivered while the dragging process runs.
    Put32(bytes + kDragTargetProcess, CurrentProcessNumber());
    Put16(bytes + kDragMouseV, mouse.v);
    Put16(bytes + kDragMouseH, mouse.h);
    DataReference reference{};
    GetDataReference(fObject.Description(), fObject.Context(), &reference);
    std::memcpy(bytes + kDragTargetData, reference.data(), reference.size());
    gLastDrop = {true, record};
    if (receiver != nullptr) {
        receiver->record = record;
        receiver->received = true;
        receiver->pending = true;
        return;
    }
    gFoundDrop.context = fObject.Context();
    gFoundDrop.target = &fObject;
    gFoundDrop.record = record;
    gFoundDrop.pending = true;
}

// --- windows of the structure editor ---

void SetStructureWindowHost(StructureWindowHost* host)
{
    gStructureHost = host;
}

namespace {

VRect WindowScreenBounds(WindowPtr window)
{
    const Rect r = TbGetWindowContentRect(window);
    return VRect(r.left, r.top, std::max(int32_t(r.right) - r.left, 1), std::max(int32_t(r.bottom) - r.top, 1));
}

// Whether the mouse, pressed at local (the window's coordinates), moves
// far enough from there to start a drag before it is released; press is
// the point of the press on the screen.
bool MouseMovesFarEnough(WindowPtr window, Point local, Point* press)
{
    *press = local;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbLocalToGlobal(press);
    TbSetPort(saved);
    while (TbHasInputSource() && TbMouseStillDown()) {
        int32_t h = 0, v = 0;
        VSystem::GetMousePosition(&h, &v);
        if (std::abs(h - press->h) >= kDragStartDistance || std::abs(v - press->v) >= kDragStartDistance)
            return true;
    }
    return false;
}

} // namespace

DragDropPropertiesKQStruct::DragDropPropertiesKQStruct()
{
    AddDragFlags(kFormObjectDragKind);
    VStr<63> name;
    name.FromCString(kFormObjectFlavor, 1);
    (void)AddFlavor(0, 1, name);   // short of memory: it accepts nothing
}

FrameKQStruct::FrameKQStruct(VView* desk, TbWindowRecord* window)
    : FrameKQ(desk, WindowScreenBounds(window))
    , fWindow(window)
    , fProperties(std::make_unique<DragDropPropertiesKQStruct>())
{
}

FrameKQStruct::~FrameKQStruct() = default;

int32_t FindStructureDropItem(TbWindowRecord* window, Point globalPoint)
{
    StructureDragState* state = gStructureHost != nullptr ? gStructureHost->StateOf(window) : nullptr;
    if (state == nullptr)
        return 0;
    state->hitItem = -1;
    state->answer = 0;
    state->point = globalPoint;
    gStructureHost->CallHandler(window, kStructureActionFindItem, *state);
    return state->answer;
}

bool FrameKQStruct::AcceptsDrag(VDragDropDragger* drag, const VPoint& point)
{
    if (drag == nullptr || !fProperties->AcceptsDrag(drag))
        return false;
    int32_t ox = 0, oy = 0;
    GetGlobalOrigin(&ox, &oy);
    return FindStructureDropItem(fWindow, Point{int16_t(oy + point.Y()), int16_t(ox + point.X())}) != 0;
}

void FrameKQStruct::TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo&)
{
    StructureDragState* state = gStructureHost != nullptr ? gStructureHost->StateOf(fWindow) : nullptr;
    if (drag == nullptr || state == nullptr)
        return;
    int32_t ox = 0, oy = 0;
    GetGlobalOrigin(&ox, &oy);
    const Point global{int16_t(oy + point.Y()), int16_t(ox + point.X())};
    // Leaving uses the item the feedback was drawn for.
    if (code != kDragLeft)
        fProperties->SetStructureItem(FindStructureDropItem(fWindow, global));
    state->kind = int16_t(code);
    state->hitItem = -1;
    state->item = fProperties->StructureItem();
    state->packedPoint = int32_t((uint32_t(uint16_t(global.h)) << 16) | uint16_t(global.v));
    gStructureHost->CallHandler(fWindow, kStructureActionTrack, *state);
    if (code == kDragLeft)
        return;
    SetDropPosition(state->dropPosition);
    const Rect content = TbGetWindowContentRect(fWindow);
    const Rect& f = state->feedback;
    drag->SetSourceRect(VRect(content.left + f.left, content.top + f.top, int32_t(f.right) - f.left,
        int32_t(f.bottom) - f.top));
}

void FrameKQStruct::DeliverDrop(VDragDropDragger& drag, FrameKQ* source)
{
    StructureDragState* state = gStructureHost != nullptr ? gStructureHost->StateOf(fWindow) : nullptr;
    if (state == nullptr)
        return;
    DragRecord record = source != nullptr ? gDragRecord : DragRecord{};
    uint8_t* bytes = record.data();
    bytes[kDragDelivered] = 1;
    Put32(bytes + kDragTargetRef, fProperties->StructureItem());
    Put32(bytes + 6, 0);
    Put32(bytes + kDragDropPosition, GetDropPosition() == kNoDragPosition ? -1 : GetDropPosition());
    const Point mouse = DragPoint(drag);
    Put16(bytes + kDragMouseV, mouse.v);
    Put16(bytes + kDragMouseH, mouse.h);
    Put32(bytes + kDragTargetFlavors, 0);
    Put32(bytes + kDragTargetProcess, CurrentProcessNumber());
    Put32(bytes + kDragTargetAreaData, 0);
    std::memset(bytes + kDragTargetData, 0, 8);
    state->drag = record;
}

// --- external windows ---

void SetExternalWindowDropHost(ExternalWindowDropHost* host)
{
    gExternalHost = host;
}

FrameKQExternal::FrameKQExternal(VView* desk, TbWindowRecord* window, int32_t areaData,
    const std::vector<uint8_t>& properties)
    : FrameKQ(desk, WindowScreenBounds(window))
    , fWindow(window)
    , fAreaData(areaData)
{
    // A window whose plug-in set no properties takes nothing.
    auto own = std::make_unique<VDragDropProperties>();
    if (!properties.empty() && own->Replace(properties.data(), int32_t(properties.size())) == 0)
        fProperties = std::move(own);
}

FrameKQExternal::~FrameKQExternal() = default;

int16_t FrameKQExternal::Ask(int16_t what, const VPoint& point, int32_t code)
{
    if (gExternalHost == nullptr)
        return 0;
    int32_t ox = 0, oy = 0;
    GetGlobalOrigin(&ox, &oy);
    return gExternalHost->SendDragEvent(fAreaData, what, Point{int16_t(oy + point.Y()), int16_t(ox + point.X())}, code);
}

bool FrameKQExternal::AcceptsDrag(VDragDropDragger* drag, const VPoint& point)
{
    // Only a process running the language asks a plug-in.
    if (drag == nullptr || CurrentProcessState() == nullptr) {
        fAnswered = false;
        return false;
    }
    const int16_t answer = Ask(kFormAreaDragTest, point);
    fAnswered = answer == kFormAreaDragYes || answer == kFormAreaDragNo;
    return answer == kFormAreaDragYes;
}

void FrameKQExternal::TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo&)
{
    if (drag == nullptr || !fAnswered)
        return;
    // The plug-in draws its feedback first, else is told to draw it.
    if (Ask(kFormAreaDragFeedbackFirst, point, code) != kFormAreaDragYes)
        (void)Ask(kFormAreaDragFeedback, point, code);   // the window is all the plug-in's: nothing to outline
    if (code == kDragLeft)
        return;
    SetDropPosition(-1);
    drag->SetSourceRect(WindowScreenBounds(fWindow));
}

void FrameKQExternal::RecordDragSource(VDragDropDragger& drag)
{
    RecordDragSourceInfo(drag, nullptr, GetDragPosition());
    Put32(gDragRecord.data() + kDragSourceAreaData, fAreaData);
}

void FrameKQExternal::DeliverDrop(VDragDropDragger& drag, FrameKQ* source)
{
    // A drop back where the window's own drag started is no drop.
    auto* from = dynamic_cast<FrameKQExternal*>(source);
    if (gExternalHost == nullptr
        || (from != nullptr && from->Window() == fWindow && GetDropPosition() == from->GetDragPosition()))
        return;
    // The receiver: the current input context of the window's process.
    const int16_t process = gExternalHost->ProcessOfArea(fAreaData);
    saisierec* input = process != 0 ? CurrentInputContextOf(process) : nullptr;
    Receiver* receiver = input != nullptr ? ReceiverOf(input) : nullptr;
    if (receiver == nullptr)
        return;
    DragRecord record = source != nullptr ? gDragRecord : DragRecord{};
    uint8_t* bytes = record.data();
    bytes[kDragDelivered] = 1;
    bytes[kDragDropRunning] = 0;
    Put32(bytes + kDragTargetRef, 0);
    Put32(bytes + 6, 0);
    Put32(bytes + kDragDropPosition, GetDropPosition() == kNoDragPosition ? -1 : GetDropPosition());
    if (source != nullptr) {
        int32_t sx = 0, sy = 0, dx = 0, dy = 0;
        source->GetGlobalOrigin(&sx, &sy);
        drag.GetDelta(&dx, &dy);
        Put16(bytes + kDragOutlineV, int16_t(sy + dy));
        Put16(bytes + kDragOutlineH, int16_t(sx + dx));
    }
    const Point mouse = DragPoint(drag);
    Put16(bytes + kDragMouseV, mouse.v);
    Put16(bytes + kDragMouseH, mouse.h);
    Put32(bytes + kDragTargetFlavors, 0);
    Put32(bytes + kDragTargetProcess, process);
    Put32(bytes + kDragTargetAreaData, fAreaData);
    std::memset(bytes + kDragTargetData, 0, kDataReferenceSize);
    receiver->record = record;
    receiver->received = true;
    receiver->pending = true;
    gLastDrop = {true, record};
}

void SetDropReceiverFinder(DropReceiverFinder* finder)
{
    gFinder = finder;
}

DropReceiverFinder* CurrentDropReceiverFinder()
{
    return gFinder;
}

// --- starting a drag and running the drop ---

namespace {

// Hands the drop the drag found on a form the finder knows to that form:
// at once when the form's window is the dragging process's, else when the
// window's process next runs.
void HandOverFoundDrop(VFormContext* sourceContext, VFormObject* source)
{
    if (!gFoundDrop.pending || gFinder == nullptr)
        return;
    gFoundDrop.pending = false;
    TbWindowRecord* window = gFoundDrop.context->HostWindow();
    const int16_t owner = window != nullptr ? GetWindowProcess(window) : 0;
    if (owner == 0 || owner == CurrentProcessNumber()) {
        gFinder->ReceiveDrop(*gFoundDrop.context, *gFoundDrop.target, sourceContext, source, gFoundDrop.record);
        return;
    }
    HandedDrop drop;
    drop.process = owner;
    drop.window = window;
    drop.context = gFoundDrop.context;
    drop.target = gFoundDrop.target->Description();
    drop.sourceContext = sourceContext;
    drop.sourceWindow = sourceContext != nullptr ? sourceContext->HostWindow() : nullptr;
    drop.source = source != nullptr ? source->Description() : nullptr;
    drop.record = gFoundDrop.record;
    gHandedDrops.push_back(drop);
}

// Runs the drag of the object from the press (global) with the drag data
// word, the mouse already moved far enough; a plug-in area drags as its own
// frame, offering the form objects' flavour when its plug-in started the
// drag.
void RunObjectDrag(VFormContext& context, VFormObject& object, Point press, uint32_t dragWord, bool byPlugin)
{
    // The row the press chose shows before it is dragged.
    if (object.Description()->kind == FormObjectKind::kListGrid) {
        const Rect area = object.GetLocalRect();
        context.DrawArea(&area);
    }
    // The desk: the screen's coordinates, owning every frame of the drag.
    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    FrameKQObject* frame = nullptr;
    if (VFormObject_Plugin* area = PluginAreaOf(&object)) {
        auto* areaFrame = new FrameKQPlugIn(&desk, *area);
        if (byPlugin)
            areaFrame->MakeDragSource();
        frame = areaFrame;
    } else {
        frame = new FrameKQObject(&desk, object);
    }
    int32_t ox = 0, oy = 0;
    frame->GetGlobalOrigin(&ox, &oy);
    // The drag follows the mouse from where it is now, past the press.
    int32_t h = 0, v = 0;
    VSystem::GetMousePosition(&h, &v);
    VDragDropDragger drag(frame, h - ox, v - oy, dragWord);
    drag.SetDropLocator(std::make_unique<DropFrameLocatorKQ>(&desk));
    frame->BeginDrag(drag, press);
    gFoundDrop.pending = false;
    gLastDrop.delivered = false;
    drag.Run();
    // A drop on a form the finder knows goes to it while the source is
    // still there (or waits for the process of the form's window).
    HandOverFoundDrop(&context, &object);
}

} // namespace

bool DragFormObjectAt(VFormContext& context, Point local)
{
    VFormObject* object = context.FindObjectAt(local, /*activeOnly=*/false);
    if (object == nullptr || !ObjectHasDragFlavors(*object, /*hierarchicalList=*/true))
        return false;
    return DragFormObject(context, *object, local);
}

bool DragFormObject(VFormContext& context, VFormObject& pressed, Point local)
{
    VFormObject* object = &pressed;
    if (!object->IsShown() || !ObjectHasDragFlavors(*object))
        return false;
    WindowPtr window = context.HostWindow();
    if (window == nullptr)
        return false;
    if (auto* input = dynamic_cast<saisierec*>(&context); input != nullptr)
        RegisterDropReceiver(*input);
    // The press becomes a drag once the mouse moved far enough; released
    // before, it is a click.
    Point press;
    if (!MouseMovesFarEnough(window, local, &press))
        return false;
    RunObjectDrag(context, *object, press, kFormObjectDragKind, /*byPlugin=*/false);
    // A drop on a form of this context runs now; another context runs its
    // own when it next takes an event.
    if (auto* input = dynamic_cast<saisierec*>(&context); input != nullptr)
        (void)RunPendingDrop(*input);
    return true;
}

bool StartObjectDrag(VFormObject& object, Point local, uint32_t dragWord, DragRecord* received)
{
    received->fill(0);
    VFormContext& context = *object.Context();
    WindowPtr window = context.HostWindow();
    if (window == nullptr || !object.IsShown())
        return false;
    if (auto* input = dynamic_cast<saisierec*>(&context); input != nullptr)
        RegisterDropReceiver(*input);
    Point press;
    if (!MouseMovesFarEnough(window, local, &press))
        return false;
    RunObjectDrag(context, object, press, kFormObjectDragKind | dragWord, /*byPlugin=*/true);
    if (gLastDrop.delivered)
        *received = gLastDrop.record;
    gLastDrop.delivered = false;
    // A drop on a form of this context runs when the plug-in's call is
    // over, at the context's next event.
    return true;
}

bool StartExternalWindowDrag(TbWindowRecord* window, int32_t areaData, Point local, uint32_t dragWord,
    DragRecord* received)
{
    received->fill(0);
    int32_t ownData = 0;
    std::vector<uint8_t> properties;
    if (window == nullptr || gExternalHost == nullptr || !gExternalHost->AreaOfWindow(window, &ownData, &properties))
        return false;
    Point press;
    if (!MouseMovesFarEnough(window, local, &press))
        return false;
    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    auto* frame = new FrameKQExternal(&desk, window, areaData, properties);
    // The window is one place: no row.
    frame->SetDragPosition(-1);
    int32_t ox = 0, oy = 0;
    frame->GetGlobalOrigin(&ox, &oy);
    int32_t h = 0, v = 0;
    VSystem::GetMousePosition(&h, &v);
    VDragDropDragger drag(frame, h - ox, v - oy, kFormObjectDragKind | dragWord);
    drag.SetDropLocator(std::make_unique<DropFrameLocatorKQ>(&desk));
    frame->RecordDragSource(drag);
    gFoundDrop.pending = false;
    gLastDrop.delivered = false;
    drag.Run();
    // A drop on a form the finder knows goes to it at once (or waits for
    // the process of the form's window); it names no source object.
    HandOverFoundDrop(nullptr, nullptr);
    if (gLastDrop.delivered)
        *received = gLastDrop.record;
    gLastDrop.delivered = false;
    return true;
}

// --- text dragged out of a text object ---

namespace {

// A text object as the source or the target of dragged text: it offers the
// selected text, or takes text where it may be typed.
class FrameKQText : public FrameKQ {
public:
    FrameKQText(VView* desk, VFormObject& object, bool source)
        : FrameKQ(desk, ScreenBounds(object))
        , fObject(object)
        , fProperties(std::make_unique<VDragDropProperties>())
    {
        fProperties->AddDragFlags(kFormObjectDragKind);
        VStr<63> name;
        name.FromCString(kTextDragFlavor, 1);
        (void)fProperties->AddFlavor(source ? 1 : 0, source ? 0 : 1, name);   // short of memory: no flavour, no drop
    }

    VFormObject& Object() const { return fObject; }
    VDragDropProperties* GetDragDropProperties() const override { return fProperties.get(); }

    bool AcceptsDrag(VDragDropDragger* drag, const VPoint&) override
    {
        if (drag == nullptr || !fProperties->AcceptsDrag(drag) || !fObject.IsShown() || fObject.GetBoundValue())
            return false;
        auto* input = dynamic_cast<saisierec*>(fObject.Context());
        return input != nullptr && ReceiverOf(input) != nullptr
            && input->IsObjectEnterable(fObject.Description(), kFocusModeClick);
    }

    void TrackDrag(VDragDropDragger* drag, const VPoint&, int32_t code, const DragDropInfo&) override
    {
        if (drag == nullptr)
            return;
        // The object's outline, drawn in XOR: drawn again as the mouse
        // leaves, it is gone.
        if (code == kDragEntered || code == kDragLeft) {
            if ((code == kDragEntered) != fOutlined) {
                FormWindowDrawing drawing(*fObject.Context());
                if (drawing.Painter() != nullptr)
                    XorOutline(*drawing.Painter(), Inflated(fObject.GetLocalRect(), 3));
                fOutlined = code == kDragEntered;
            }
        }
        if (code != kDragLeft)
            drag->SetSourceRect(ScreenBounds(fObject));
    }

    void BeginDrag(VDragDropDragger& drag, Point) override { RecordDragSource(drag); }
    void RecordDragSource(VDragDropDragger& drag) override { RecordDragSourceInfo(drag, &fObject, -1); }

    void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) override { TextEditDropCallback(drag, source); }

    // The edit box's drop handler: the text dropped is posted to the
    // object's input form as an event, which puts it in at its next turn.
    void TextEditDropCallback(VDragDropDragger& drag, FrameKQ* source)
    {
        auto* input = dynamic_cast<saisierec*>(fObject.Context());
        Receiver* receiver = input != nullptr ? ReceiverOf(input) : nullptr;
        auto* from = dynamic_cast<FrameKQText*>(source);
        if (receiver == nullptr || from == nullptr || gDraggedText.empty())
            return;
        WindowPtr window = fObject.Context()->FindFrame();
        if (window == nullptr)
            return;
        // The edit box's drop state: whether the text comes from the same
        // object (then it moves there) and whether a copy is asked.
        uint8_t option[4] = {};
        option[kDropStateSameEditor] = &from->Object() == &fObject ? 1 : 0;
        option[kDropStateCopy] = &from->Object() == &fObject ? 0 : 1;
        // The receiver holds the one reference the event is made with.
        auto* event = new FrameTextEditDropEvent(*input, fObject.Description(), gDraggedText,
            ToLocal(window, DragPoint(drag)), option);
        if (receiver->textDrop != nullptr)
            VKQEvent::Release(receiver->textDrop);
        receiver->textDrop = event;
    }

    // The text the drag carries, while it runs.
    static std::u16string gDraggedText;

private:
    VFormObject& fObject;
    std::unique_ptr<VDragDropProperties> fProperties;
    bool fOutlined = false;
};

std::u16string FrameKQText::gDraggedText;

// Text is dropped only on text objects of the input forms: the topmost
// object under the mouse, when it takes typing.
class VDropFrameLocatorVFrameTextEdit : public VDropFrameLocator {
public:
    explicit VDropFrameLocatorVFrameTextEdit(VView* desk) : fDesk(desk) {}

    VFrame* LocateTarget(VDragDropDragger* drag, VFrame*, const VPoint& point) override
    {
        const Point global{int16_t(point.Y()), int16_t(point.X())};
        WindowPtr window = nullptr;
        if (TbFindWindow(global, &window) != kTbInContent)
            return nullptr;
        Receiver* receiver = ReceiverOfWindow(window);
        if (receiver == nullptr)
            return nullptr;
        VFormObject* object = receiver->context->FindObjectAt(ToLocal(window, global), /*activeOnly=*/false);
        if (object == nullptr)
            return nullptr;
        FrameKQText* frame = nullptr;
        for (FrameKQText* made : fFrames)
            if (&made->Object() == object)
                frame = made;
        if (frame == nullptr) {
            frame = new FrameKQText(fDesk, *object, /*source=*/false);
            fFrames.push_back(frame);
        }
        int32_t ox = 0, oy = 0;
        frame->GetGlobalOrigin(&ox, &oy);
        return frame->AcceptsDrag(drag, VPoint(point.X() - ox, point.Y() - oy)) ? frame : nullptr;
    }

private:
    VView* fDesk;
    std::vector<FrameKQText*> fFrames;
};

} // namespace

FrameTextEditDropEvent::FrameTextEditDropEvent(saisierec& context, const FormObject* target, std::u16string text,
    Point point, const uint8_t option[4])
    : fContext(context), fTarget(target), fText(std::move(text)), fPoint(point)
{
    std::memcpy(fOption, option, sizeof fOption);
}

bool FrameTextEditDropEvent::Deliver()
{
    // The form may have been reloaded since: the target must still be one
    // of its objects.
    VFormObject* object = ObjectReferenceNumber(fContext, fTarget) != 0 ? fContext.ObjectOf(fTarget) : nullptr;
    return object != nullptr && fContext.InsertDroppedText(*object, fText, fPoint, fOption);
}

bool StartTextDrag(saisierec& context, Point local)
{
    VFormObject* object = context.GetCurrentObject();
    VFrameTextEdit* box = context.GetCurrentEditFrame();
    WindowPtr window = context.HostWindow();
    if (object == nullptr || box == nullptr || window == nullptr || !object->IsShown())
        return false;
    const Rect rect = object->GetLocalRect();
    if (local.v < rect.top || local.v >= rect.bottom || local.h < rect.left || local.h >= rect.right)
        return false;
    // Only a press on the selected text drags it.
    int32_t start = 0, end = 0;
    box->GetSelection(&start, &end);
    if (start >= end)
        return false;
    const int32_t offset = box->CharFromPoint(int32_t(local.h) - rect.left + box->GetScrollX(), int32_t(local.v) - rect.top);
    if (offset < start || offset > end)
        return false;
    RegisterDropReceiver(context);
    // The press becomes a drag once the mouse moved far enough; released
    // before, it is a click.
    Point press;
    if (!MouseMovesFarEnough(window, local, &press))
        return false;
    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    auto* frame = new FrameKQText(&desk, *object, /*source=*/true);
    FrameKQText::gDraggedText = box->GetCharacters().substr(size_t(start), size_t(end - start));
    int32_t ox = 0, oy = 0;
    frame->GetGlobalOrigin(&ox, &oy);
    int32_t h = 0, v = 0;
    VSystem::GetMousePosition(&h, &v);
    {
        VDragDropDragger drag(frame, h - ox, v - oy, kFormObjectDragKind);
        drag.SetDropLocator(std::make_unique<VDropFrameLocatorVFrameTextEdit>(&desk));
        frame->BeginDrag(drag, press);
        drag.Run();
    }
    FrameKQText::gDraggedText.clear();
    // Text dropped on this form goes in now; another form takes it when it
    // next takes an event.
    (void)RunPendingDrop(context);   // nothing dropped here: nothing to run
    return true;
}

void RegisterDropReceiver(VFormContext& context)
{
    if (ReceiverOf(&context) != nullptr)
        return;
    Receiver receiver;
    receiver.context = &context;
    gReceivers.push_back(receiver);
}

void ForgetDropReceiver(const VFormContext& context)
{
    for (Receiver& r : gReceivers)
        if (r.context == &context && r.textDrop != nullptr) {
            VKQEvent::Release(r.textDrop);
            r.textDrop = nullptr;
        }
    gReceivers.erase(std::remove_if(gReceivers.begin(), gReceivers.end(),
                         [&](const Receiver& r) { return r.context == &context; }),
        gReceivers.end());
}

namespace {

// A drop on an external window, which names no object: its area hears of
// it (82) at the mouse's place. False when the record is no such drop.
bool RunExternalWindowDrop(VFormContext& context, Receiver& receiver, int32_t target)
{
    int32_t areaData = 0;
    std::memcpy(&areaData, receiver.record.data() + kDragTargetAreaData, sizeof areaData);
    if (target != 0 || areaData == 0 || gExternalHost == nullptr || gExternalHost->ProcessOfArea(areaData) == 0)
        return false;
    int16_t v = 0, h = 0;
    std::memcpy(&v, receiver.record.data() + kDragMouseV, sizeof v);
    std::memcpy(&h, receiver.record.data() + kDragMouseH, sizeof h);
    receiver.record[kDragDropRunning] = 1;
    // What the plug-in answers to a drop is not asked.
    (void)gExternalHost->SendDragEvent(areaData, kFormAreaDrop, Point{v, h}, 0);
    if (Receiver* after = ReceiverOf(&context); after != nullptr)
        after->record[kDragDropRunning] = 0;
    return true;
}

} // namespace

int32_t RunHandedDrops()
{
    const int16_t process = CurrentProcessNumber();
    int32_t run = 0;
    for (size_t i = 0; i < gHandedDrops.size();) {
        if (gHandedDrops[i].process != process) {
            ++i;
            continue;
        }
        const HandedDrop drop = gHandedDrops[i];
        gHandedDrops.erase(gHandedDrops.begin() + std::ptrdiff_t(i));
        // A form closed since the drop takes nothing; a source closed since
        // is no longer named.
        if (gFinder == nullptr || gFinder->ContextOfWindow(drop.window) != drop.context)
            continue;
        VFormObject* target = drop.context->ObjectOf(drop.target);
        if (target == nullptr)
            continue;
        VFormContext* sourceContext = drop.sourceContext;
        if (sourceContext != nullptr && ReceiverOf(sourceContext) == nullptr
            && (drop.sourceWindow == nullptr || gFinder->ContextOfWindow(drop.sourceWindow) != sourceContext))
            sourceContext = nullptr;
        VFormObject* source = sourceContext != nullptr && drop.source != nullptr
            ? sourceContext->ObjectOf(drop.source) : nullptr;
        gFinder->ReceiveDrop(*drop.context, *target, source != nullptr ? sourceContext : nullptr, source, drop.record);
        ++run;
        // What the drop ran may have handed over more: the walk starts again.
        i = 0;
    }
    return run;
}

bool RunPendingDrop(VFormContext& context)
{
    // Drops on the process's dialogs that another process's drag left.
    (void)RunHandedDrops();   // they run whatever the context has waiting
    Receiver* receiver = ReceiverOf(&context);
    if (receiver != nullptr && receiver->textDrop != nullptr) {
        VKQEvent* event = receiver->textDrop;
        receiver->textDrop = nullptr;
        // Whether the text went in shows in the object.
        (void)event->PerformAndMark();
        VKQEvent::Release(event);
        return true;
    }
    if (receiver == nullptr || !receiver->pending)
        return false;
    receiver->pending = false;
    int32_t target = 0;
    std::memcpy(&target, receiver->record.data() + kDragTargetRef, sizeof target);
    const FormObject* description = ObjectByReferenceNumber(context, target);
    VFormObject* object = description != nullptr ? context.ObjectOf(description) : nullptr;
    if (object == nullptr)
        return RunExternalWindowDrop(context, *receiver, target);
    receiver->record[kDragDropRunning] = 1;
    if (auto* list = AsListContext(&context); list != nullptr) {
        // A list form's row (from 1) is the drop position.
        int32_t position = 0;
        std::memcpy(&position, receiver->record.data() + kDragDropPosition, sizeof position);
        list->RunRowDrop(*object, position - 1);
    } else if (auto* input = dynamic_cast<saisierec*>(&context); input != nullptr) {
        // A plug-in area hears of the drop first, at the mouse's place.
        if (VFormObject_Plugin* area = PluginAreaOf(object); area != nullptr && area->Initialised()) {
            int32_t h = 0, v = 0;
            VSystem::GetMousePosition(&h, &v);
            // What the plug-in answers to a drop is not asked.
            (void)area->SendDragEvent(kFormAreaDrop, Point{int16_t(v), int16_t(h)}, 0);
        }
        // A notice: the method's answer stops nothing here.
        (void)input->Executor().ExecuteFormEvent(kFormEventDrop, 0, object, nullptr, true);
    }
    // What the drop changed in the target shows at once.
    if (context.ObjectOf(description) == object) {
        const Rect area = object->GetLocalRect();
        context.DrawArea(&area);
    }
    if (Receiver* after = ReceiverOf(&context); after != nullptr)
        after->record[kDragDropRunning] = 0;
    return true;
}

const DragRecord* ReceivedDragRecord(const VFormContext& context)
{
    for (const Receiver& r : gReceivers)
        if (r.context == &context && r.received)
            return &r.record;
    return nullptr;
}
