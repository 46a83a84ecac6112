// Fuzz target: subforms from stored bytes. The first byte chooses the
// point looked at and the row selected, the next eight the list lines
// (footer, header, detail, break, 16-bit each), the next 48 a subform
// object's stored block, and the rest a stored form description shown as
// the subform's list form. The structure has a table whose second field is
// a subtable with forms. The subform object is built in a form of that
// table and drawn (its list context made as the runtime makes it); then a
// list context is made for the block's settings directly, takes the
// description and the lines, and is placed, drawn, hit and selected in,
// its cells looked up, its smallest size measured and it is resized. Scroll
// bars along the block's rectangle are valued from the lines and drawn.
#include "fuzz/FuzzSupport.h"

#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormContext.h"

#include "forms/appearance/VI_Manager.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/VOffscreenPainter.h"

#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr int16_t kWidth = 200;
constexpr int16_t kHeight = 160;
constexpr size_t kLinesSize = 8;

// Orders, whose second field is the subtable Lines with two forms.
VStructure* SubformStructure()
{
    static std::unique_ptr<VStructure> structure;
    if (structure != nullptr)
        return structure.get();
    StructureDescription description;
    TableDescription orders;
    orders.name = "Orders";
    FieldDescription total;
    total.name = "Total";
    total.type = kFieldReal;
    FieldDescription lines;
    lines.name = "Lines";
    lines.type = kFieldSubtable;
    FieldDescription item;
    item.name = "Item";
    item.type = kFieldAlpha;
    lines.subtableFields.push_back(item);
    lines.subtableForms = {"Rows", "Entry"};
    lines.subtableFormListLines = {{16, 32}, {0, 0}};
    orders.fields = {total, lines};
    orders.forms = {"Input"};
    description.tables.push_back(orders);
    std::vector<StructureResource> resources;
    std::string error;
    if (BuildStructureResources(description, false, &resources, &error) != 0)
        return nullptr;
    BuiltStructureSource source(std::move(resources));
    if (VStructure::Load(source, &structure) != 0)
        return nullptr;
    return structure.get();
}

int16_t Word(const uint8_t* p)
{
    int16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    if (LookManager() == nullptr)
        CreateLookManager(VI_LookSettingsSource{});
    if (OpenStructure() == nullptr)
        SetOpenStructure(SubformStructure());
    if (size < 1 + kLinesSize || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* lines = data + 1;
    const size_t blockSize = std::min<size_t>(size - 1 - kLinesSize, size_t(kSubformBlockSize));
    const uint8_t* block = lines + kLinesSize;
    const uint8_t* rest = block + blockSize;
    const size_t restSize = size - 1 - kLinesSize - blockSize;

    // The subform in a form of its table, as the runtime builds and draws it.
    FormObject* form = NewFormObjectRecord(FormObjectKind::kFormRecord);
    FormObject* subform = NewFormObjectRecord(FormObjectKind::kSubform);
    if (form == nullptr || subform == nullptr) {
        DisposeFormChain(&form);
        DisposeFormChain(&subform);
        return 0;
    }
    subform->block.assign(block, block + blockSize);
    subform->block.resize(size_t(kSubformBlockSize), 0);
    const uint8_t* stored = subform->block.data();
    subform->bounds = Rect{Word(stored), Word(stored + 2), Word(stored + 4), Word(stored + 6)};
    form->form->pageCount = 1;
    form->form->pages.resize(2);
    form->form->pages[1].first = subform;
    form->form->pages[1].last = subform;
    SubformSettings settings;
    const bool read = ReadSubformSettings(*subform, &settings);
    VFormContext context(int16_t(1));
    if (!context.TakeFormRecord(form, 1))
        return 0;
    context.SetAreaWidth(kWidth);
    context.SetAreaHeight(kHeight);
    VOffscreenPainter painter(kWidth, kHeight, 32);
    RgnHandle region = TbNewRegion();
    TbRectRegion(region, Rect{0, 0, kHeight, kWidth});
    if (painter.HasBitmap())
        context.DrawObjectsInRegion(painter, region, 1, -1);
    context.UpdateForm();
    auto* object = dynamic_cast<VFormObject_Subform*>(context.ObjectOf(context.CurrentChain()));

    // A list context for the settings, with the description as its form.
    FormObject* listForm = nullptr;
    if (read && object != nullptr && ReadFormDescription(rest, int32_t(restSize), &listForm) != 0)
        DisposeFormChain(&listForm);
    if (listForm != nullptr) {
        settings.tableRef = 2;
        sousrec list(&context, object, 1, 2, settings);
        if (list.TakeFormRecord(listForm, 2) && list.ApplyListLines(Word(lines), Word(lines + 2), Word(lines + 4),
                                                    Word(lines + 6))) {
            list.PlaceOn(object->GetLocalRect());
            const Point point = {int16_t((mode & 0x0F) * 12), int16_t((mode >> 4) * 10)};
            (void)list.FindRowAt(point);   // only a crash or a leak counts
            list.SelectRow(mode % 3 - 1);
            list.ScrollToRow(mode);
            (void)list.SyncWithField();   // only a crash or a leak counts
            (void)list.FormToLocal(subform->bounds);   // only a crash or a leak counts
            if (painter.HasBitmap())
                list.DrawSubform(painter);
            (void)list.GetRowsArea();   // only a crash or a leak counts
            // The row band's cells, the smallest form and a resize by the
            // mode's amounts.
            (void)list.CellAt(point, mode % 4);
            (void)list.NextCell(nullptr, (mode & 1) != 0);   // only a crash or a leak counts
            (void)MinFormWidth(list);   // only a crash or a leak counts
            (void)MinFormHeight(list);   // only a crash or a leak counts
            const Rect from = object->GetLocalRect();
            list.Resize(from, Rect{from.top, from.left, int16_t(from.bottom + (mode & 0x0F) - 8),
                                  int16_t(from.right + (mode >> 4) - 8)});
            if (painter.HasBitmap())
                list.DrawSubform(painter);
        }
    }
    {
        // The scroll bars of the block's rectangle, valued from the mode,
        // their parts and values at the points the mode gives.
        VFormScroller scroller((mode & 1) != 0, (mode & 2) != 0, true);
        scroller.Relayout(subform->bounds);
        (void)scroller.UpdateVertical(mode, Word(lines), Word(lines + 2));   // only a crash or a leak counts
        (void)scroller.UpdateHorizontal(mode >> 2, Word(lines + 4), Word(lines + 6));   // only a crash or a leak counts
        for (const Point point : {Point{int16_t(subform->bounds.top + mode), int16_t(subform->bounds.right + 4)},
                 Point{int16_t(subform->bounds.bottom + 4), int16_t(subform->bounds.left + mode)}}) {
            bool vertical = false;
            if (scroller.HitTest(point, &vertical)) {
                (void)scroller.PartAt(point, vertical);   // only a crash or a leak counts
                (void)scroller.ValueAt(point, vertical);   // only a crash or a leak counts
            }
        }
        if (painter.HasBitmap())
            scroller.Draw(painter);
    }
    TbDisposeRegion(region);
    return 0;
}
