// What a drag records of its objects: the data reference names a field by
// its numbers (table 0 is the form's table) and a variable by its name
// (kind 2 for an interprocess one, element -1); the plug-in view of the
// source is filled from the source object; objects are named by their
// place in the form; an object offers or takes drags by its options, with
// the form objects' flavour and drag kind.
#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/HierListView.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/graphics/VPoint.h"
#include "framework/core/VCursor.h"
#include "framework/core/VSystem.h"
#include "framework/ui/WindowLayerHooks.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "framework/util/ValueCell.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"
#include "framework/core/VStr.h"
#include "structure/FormObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace formdragdrop {

// Checks form drag and drop at three levels: the byte records written for a dragged object, the
// flags that say whether an object offers or takes a drag, and live tracking over a hierarchical
// list. Record tests fill a buffer and decode it at fixed offsets with the small readers below.
// The two list tests need a headless display and the window layer hooks first; they put a list's
// reference in a process variable, show it through a form object of that name and lay it out by
// hand. The last test runs a whole press inside one call, so its mouse is driven from the input
// wait hook.
int16_t Word(const uint8_t* at)
{
    // Copied rather than cast, since a record offset need not be aligned for a 16-bit read; the
    // bytes are taken in the machine's own order.
    int16_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

int32_t Long(const uint8_t* at)
{
    int32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The first byte is the length, so no terminator is needed and a zero there gives an empty string.
std::string Pascal(const uint8_t* at)
{
    return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
}

// Each object goes through both record formats, which differ on the table: for the first field the
// data reference gives the context's number, 2, while the plug-in view gives 0.
TEST(FormDragDrop, RecordsNameTheFieldOrVariableOfTheObject)
{
    formtest::FormBuilder form(1);
    FormObject* field = form.Add(1, FormObjectKind::kField, Rect{10, 10, 30, 100}, "Name");
    formtest::FormBuilder::Set16(field, kFieldObjectNumber, 3);
    FormObject* other = form.Add(1, FormObjectKind::kField, Rect{40, 10, 60, 100}, "Other");
    formtest::FormBuilder::Set16(other, kFieldObjectNumber, 2);
    // This table byte overrides the context's table, so both records must say 4 here, not 2.
    other->block[kFieldObjectTable] = 4;
    FormObject* variable = form.AddActive(1, Rect{70, 10, 90, 100}, "vName", 1);
    FormObject* shared = form.AddActive(1, Rect{100, 10, 120, 100}, "<>vAll", 1);
    VFormContext context(int16_t(2));
    // The record is handed over, yet the object pointers taken above go on serving as keys, so
    // they must outlive the release.
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));

    // The field and table count where kind is 0; the name is compared in the plug-in record for
    // every case, empty for fields and for no object.
    struct Case {
        const FormObject* object;
        uint8_t kind;
        uint8_t variableKind;
        int16_t field;
        int16_t table;
        std::string name;
    };
    for (const Case& c : {Case{field, 0, 0, 3, 2, ""}, Case{other, 0, 0, 2, 4, ""}, Case{variable, 1, 1, 0, 0, "vName"},
             Case{shared, 1, 2, 0, 0, "<>vAll"}, Case{nullptr, 0, 0, 0, 0, ""}}) {
        SCOPED_TRACE(c.name);
        DataReference reference{};
        // Filled with a nonzero byte so that a zero expected below must have been written by the
        // call, for the null object as well.
        reference.fill(0xEE);
        GetDataReference(c.object, &context, &reference);
        EXPECT_EQ(reference[kDataRefKind], c.kind);
        EXPECT_EQ(reference[kDataRefVariableKind], c.variableKind);
        if (c.kind == 0) {
            EXPECT_EQ(Word(reference.data() + kDataRefField), c.field);
            EXPECT_EQ(Word(reference.data() + kDataRefTable), c.object != nullptr ? c.table : 0);
        } else {
            // The interprocess variable keeps its <> prefix in the recorded name, though its kind
            // already tells it apart.
            EXPECT_EQ(Pascal(reference.data() + kDataRefName), c.name);
            EXPECT_EQ(Long(reference.data() + kDataRefElement), -1);
        }
        // This record starts zeroed, unlike the reference above, so an expected zero passes
        // whether the call writes it or leaves it.
        DragRecord record{};
        FillPluginDragSource(c.object, &record);
        EXPECT_EQ(Pascal(record.data() + kDragSourceVariable), c.name);
        EXPECT_EQ(record[kDragSourceVariableKind], c.variableKind);
        EXPECT_EQ(Word(record.data() + kDragSourceField), c.kind == 0 ? c.field : 0);
        // The source's own table byte: 0 for the form's table.
        EXPECT_EQ(Word(record.data() + kDragSourceTable), c.object == other ? 4 : 0);
    }
    // Places count from 1 in the order of adding: the first field is 1 and the fourth object 4,
    // which leaves 0 to mean no object.
    EXPECT_EQ(ObjectReferenceNumber(context, field), 1);
    EXPECT_EQ(ObjectReferenceNumber(context, shared), 4);
    EXPECT_EQ(ObjectReferenceNumber(context, nullptr), 0);
}

// Four objects run through one table of expectations; the plug-in area is checked after it, for
// the two yes-or-no answers alone.
TEST(FormDragDrop, ObjectsOfferAndTakeDragsByTheirOptions)
{
    formtest::FormBuilder form(1);
    // No options are set here, so this case also relies on a new object having neither drag
    // option.
    FormObject* none = form.AddActive(1, Rect{10, 10, 30, 100}, "vNone", 1);
    FormObject* source = form.AddActive(1, Rect{40, 10, 60, 100}, "vSource", 1);
    source->dragOptions = kDragOptionSource;
    FormObject* target = form.Add(1, FormObjectKind::kField, Rect{70, 10, 90, 100}, "Target");
    target->dragOptions = kDragOptionTarget;
    FormObject* text = form.Add(1, FormObjectKind::kStaticText, Rect{100, 10, 120, 100}, "Text");
    text->dragOptions = kDragOptionSource | kDragOptionTarget;   // a static text takes no part
    // A plug-in area of kind 11 takes drops but is not dragged from.
    FormObject* area = form.AddActive(1, Rect{130, 10, 150, 100}, "vArea", 11);
    area->dragOptions = kDragOptionSource | kDragOptionTarget;
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    VStr<63> flavor;
    flavor.FromCString(kFormObjectFlavor, 1);
    struct Case {
        const FormObject* object;
        bool offers;
        bool takes;
    };
    for (const Case& c : {Case{none, false, false}, Case{source, true, false}, Case{target, false, true},
             Case{text, false, false}}) {
        VFormObject* object = context.ObjectOf(c.object);
        ASSERT_NE(object, nullptr);
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.object->name + 1), c.object->name[0]));
        EXPECT_EQ(ObjectHasDragFlavors(*object), c.offers);
        EXPECT_EQ(ObjectTakesDrops(*object), c.takes);
        const auto properties = MakeObjectDragProperties(*object);
        // Properties exist when at least one direction is allowed; for the object without options
        // and the static text the result is null, and the loop goes on to the next case.
        ASSERT_EQ(properties != nullptr, c.offers || c.takes);
        if (properties == nullptr)
            continue;
        EXPECT_TRUE(properties->HasDragFlags(kFormObjectDragKind));
        // The first flag is the offering side and the second the taking side: the source gives 1
        // and 0, the target 0 and 1.
        EXPECT_EQ(properties->GetFirstFlag(flavor), c.offers ? 1 : 0);
        EXPECT_EQ(properties->GetSecondFlag(flavor), c.takes ? 1 : 0);
    }
    ASSERT_NE(context.ObjectOf(area), nullptr);
    EXPECT_FALSE(ObjectHasDragFlavors(*context.ObjectOf(area))) << "a plug-in area of kind 11";
    EXPECT_TRUE(ObjectTakesDrops(*context.ObjectOf(area)));
}

// Hovering near the top of a hierarchical list moves it back one row at
// each feedback call, the moves inside the row's mark too, until its first
// row shows.
TEST(FormDragDrop, AHierarchicalListNearItsTopScrollsARowAtEachFeedbackCall)
{
    // Declared first so that it is destroyed last, after the other locals that rely on the
    // display.
    std::unique_ptr<HeadlessFrame> display = HeadlessFrame::Open(640, 480);
    display->Install();
    RegisterWindowLayerHooks();
    std::unique_ptr<VSystem> system;
    // A system object is made when none exists yet; otherwise the present one is used and the
    // local pointer stays null.
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    ASSERT_NE(list, nullptr);
    list->dialogList = 0;
    for (int i = 1; i <= 12; ++i) {
        const std::string text = "Item " + std::to_string(i);
        // One byte more than the text, for the length in front: "Item 1" takes 7 bytes, the first
        // holding 6.
        std::vector<unsigned char> pascal(text.size() + 1);
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal.data() + 1, text.data(), text.size());
        list->lastItem = hier::HListLastItem(list);
        hier::HListAppendItem(list, pascal.data(), 0, 0, 0, 0, 0, 0, &list->firstItem, &list->lastItem);
    }
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    // The variable holds the list's reference number as a long integer, not the list itself.
    SetCellLong(&cell, kCellValueOffset, list->reference);
    const unsigned char name[] = "\x07" "hDrop16";
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, name, &cell));
    {
        formtest::FormBuilder form(1);
        FormObject* o = form.AddActive(1, Rect{20, 20, 120, 220}, "hDrop16", kKindHierarchicalList);
        o->dragOptions = kDragOptionTarget;
        VFormContext context(1);
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
        // The title literal is in two pieces because F is a hex digit: joined, the escape would
        // swallow it and spoil the length byte.
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 20, 240, 320},
            reinterpret_cast<const unsigned char*>("\x04" "Form"), true, 0, TbInFront(), true, 0);
        ASSERT_NE(window, nullptr);
        context.SetHostWindow(window);
        context.SetAreaOrigin(0, 0);
        VFormObject* object = context.ObjectOf(o);
        ASSERT_NE(object, nullptr);
        // Nothing has been drawn, so the test gives the list the object's rectangle and lays it
        // out itself before its content rectangle is used below.
        list->boundsRect = object->GetLocalRect();
        list->laidOut = 0;
        hier::HListLayoutWithMetrics(list, 12, 3, 1, false);
        ASSERT_EQ(list->listMode, 1);
        // A negative amount moves down the list: from row 0, -3 leaves row 3 first.
        hier::HListScrollBy(list, -3);
        ASSERT_EQ(list->firstRow, 3) << "three rows down";
        {
            const VRect screen(0, 0, 0x7FFF, 0x7FFF);
            VView desk(nullptr, &screen);
            auto* frame = new FrameKQObject(&desk, *object);
            VDragDropDragger drag(frame, 0, 0, kFormObjectDragKind);
            // Two pixels below the list's top, in the frame's coordinates.
            GrafPtr saved = TbGetPort();
            // Local points convert through the current port, so the window's port is set for the
            // conversion and the former one put back.
            TbSetPort(TbGetWindowPort(window));
            Point top{int16_t(list->contentRect.top + 2), int16_t(list->contentRect.left + 20)};
            TbLocalToGlobal(&top);
            TbSetPort(saved);
            int32_t ox = 0, oy = 0;
            frame->GetGlobalOrigin(&ox, &oy);
            // VPoint is built here with the horizontal value first, where Point has the vertical
            // first; taking off the frame's global origin gives the frame's own coordinates.
            const VPoint at(top.h - ox, top.v - oy);
            const DragDropInfo info(0, false);
            // Entering already counts as a feedback call, so the first row goes 3 to 2 here, then
            // 1, then 0; the fourth call finds nothing above and leaves it at 0.
            frame->TrackDrag(&drag, at, kDragEntered, info);
            EXPECT_EQ(list->firstRow, 2);
            frame->TrackDrag(&drag, at, kDragWithinSource, info);
            EXPECT_EQ(list->firstRow, 1);
            frame->TrackDrag(&drag, at, kDragWithinSource, info);
            frame->TrackDrag(&drag, at, kDragWithinSource, info);
            EXPECT_EQ(list->firstRow, 0) << "up to the first row, no further";
            frame->TrackDrag(&drag, at, kDragLeft, info);
        }
        // The context lives to the end of this block, so it lets go of the window before the
        // window is disposed.
        context.SetHostWindow(nullptr);
        TbDisposeWindow(window);
    }
    hier::HListFreeLanguageList(list);
    UnregisterWindowLayerHooks();
}

// Each wait for input takes the next step: the mouse moved to a place (in
// screen coordinates), or the button released (v = -1); the cursor shown
// is noted at each step.
struct MouseScript {
    // A point with v below 0 stands for the release and is never used as a position.
    std::vector<Point> places;
    size_t next = 0;
    // One entry per wait while a cursor object exists, including waits after the places have run
    // out.
    std::vector<int32_t> cursors;

    // Static because the hook is a plain function; the script reaches it through the context
    // pointer registered beside it.
    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<MouseScript*>(context);
        // Noted before this step acts, so the entry shows the cursor that the earlier places led
        // to.
        if (gCursor != nullptr)
            s->cursors.push_back(gCursor->GetCursorId());
        // Once the places are used up each wait lifts the button, so a tracking loop that waits
        // longer than expected still ends.
        if (s->next >= s->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        const Point at = s->places[s->next++];
        if (at.v < 0)
            TbSetButtonDown(kTbLeftButton, false);
        else
            TbSetMouseLocation(at);
    }
};

// A press on a hierarchical list that offers its value: the list takes the
// press first (its item is selected), then, the button still down, the
// object is dragged from there.
TEST(FormDragDrop, AHierarchicalListSelectsThePressedItemThenDragsIt)
{
    std::unique_ptr<HeadlessFrame> display = HeadlessFrame::Open(640, 480);
    display->Install();
    RegisterWindowLayerHooks();
    std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    std::unique_ptr<VCursor> cursor;
    if (gCursor == nullptr) {
        cursor = std::make_unique<VCursor>();
        gCursor = cursor.get();
    }
    // Starting from the arrow means a drag cursor found later was set during the press.
    gCursor->SetCursorId(kCursorArrow);
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    ASSERT_NE(list, nullptr);
    list->dialogList = 0;
    for (int i = 1; i <= 4; ++i) {
        const std::string text = "Item " + std::to_string(i);
        std::vector<unsigned char> pascal(text.size() + 1);
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal.data() + 1, text.data(), text.size());
        list->lastItem = hier::HListLastItem(list);
        hier::HListAppendItem(list, pascal.data(), 0, 0, 0, 0, 0, 0, &list->firstItem, &list->lastItem);
    }
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, list->reference);
    const unsigned char name[] = "\x07" "hDrag16";
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, name, &cell));
    {
        formtest::FormBuilder form(1);
        FormObject* o = form.AddActive(1, Rect{20, 20, 120, 220}, "hDrag16", kKindHierarchicalList);
        o->dragOptions = kDragOptionSource;
        VFormContext context(1);
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 20, 240, 320},
            reinterpret_cast<const unsigned char*>("\x04" "Form"), true, 0, TbInFront(), true, 0);
        ASSERT_NE(window, nullptr);
        context.SetHostWindow(window);
        context.SetAreaOrigin(0, 0);
        VFormObject* object = context.ObjectOf(o);
        ASSERT_NE(object, nullptr);
        list->boundsRect = object->GetLocalRect();
        list->laidOut = 0;
        hier::HListLayoutWithMetrics(list, 12, 3, 1, false);
        // With nothing selected beforehand, the selection found at the end must come from the
        // press.
        ASSERT_EQ(hier::HListGetSelectedItem(list), nullptr);
        // The press on the second row, then the mouse moved well away.
        const Point local{int16_t(hier::HListRowTop(list, 2) + 4), int16_t(list->contentRect.left + 30)};
        GrafPtr saved = TbGetPort();
        TbSetPort(TbGetWindowPort(window));
        Point global = local;
        TbLocalToGlobal(&global);
        TbSetPort(saved);
        const Point away{int16_t(global.v + 40), int16_t(global.h + 40)};
        MouseScript script;
        // Seven waits: one with the mouse still on the pressed row, five at a point 40 pixels
        // lower and further right, then the release.
        script.places = {global, away, away, away, away, away, Point{-1, 0}};
        // The hook keeps a pointer to this local script, so it must be cleared before the script
        // goes out of scope.
        TbSetInputWaitHooks(TbInputWaitHooks{&MouseScript::Step, &script});
        TbSetMouseLocation(global);
        TbSetButtonDown(kTbLeftButton, true);
        FormEventExecutor executor(context);
        HierListInput input(context, executor);
        // The event carries the global point and the call the local one; both must name the same
        // place.
        TbEventRecord press{};
        press.what = kTbMouseDownEvent;
        press.where = global;
        press.when = TbTickCount();
        // The selection, the drag and the release all happen before this returns, with the script
        // stepping at each wait, so its cursors are complete afterwards.
        EXPECT_TRUE(input.HandleMouseDown(local, press));
        TbSetInputWaitHooks(TbInputWaitHooks{});
        // Button and queue are put back whatever the script got through, so no held button or
        // leftover event reaches the next test.
        TbSetButtonDown(kTbLeftButton, false);
        TbResetEventQueue();
        hier::HListItem* selected = hier::HListGetSelectedItem(list);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(selected->text + 1), selected->text[0]), "Item 2");
        // Searched over all steps, since the test does not fix at which wait the cursor changes.
        EXPECT_NE(std::find(script.cursors.begin(), script.cursors.end(), kDragDropCursor), script.cursors.end())
            << "the drag's cursor while the object is dragged";
        context.SetHostWindow(nullptr);
        TbDisposeWindow(window);
    }
    hier::HListFreeLanguageList(list);
    // A cursor made by this test dies on return, so the global must not go on pointing at it; one
    // that was there before is left in place.
    if (cursor != nullptr)
        gCursor = nullptr;
    UnregisterWindowLayerHooks();
}

} // namespace formdragdrop
