// Which form events a form and its objects take: codes 0 and 2 always, a
// double click as a click when only clicks are taken, an object only when
// it has a method, a form record by its own set; and an executor whose
// receivers take nothing runs nothing and returns 0.
#include "forms/runtime/FormEvents.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace formtest;

namespace {

constexpr uint64_t Bit(int n)
{
    // The one is widened to 64 bits before the shift, since a plain int could not reach Bit(63). n
    // must stay within 0 to 63: a shift by 64 or more is undefined.
    return uint64_t(1) << n;
}

TEST(FormEventRules, TheSetTheAlwaysCodesAndTheDoubleClickDecide)
{
    struct Case {
        uint64_t set;
        uint8_t code;
        bool taken;
        uint8_t effective;
    };
    // With only the click bit set, a double click is taken and reported as a click. With both bits
    // set it keeps its own code, and a refused double click keeps it too. Codes 64 and 255 have no
    // bit in the 64-bit set, so even a full set refuses them.
    const Case cases[] = {
        {0, 0, true, 0},
        {0, kFormEventAlways, true, kFormEventAlways},
        {0, kFormEventLoad, false, kFormEventLoad},
        {Bit(kFormEventLoad), kFormEventLoad, true, kFormEventLoad},
        {Bit(kFormEventClick), kFormEventDoubleClick, true, kFormEventClick},
        {Bit(kFormEventClick) | Bit(kFormEventDoubleClick), kFormEventDoubleClick, true, kFormEventDoubleClick},
        {Bit(kFormEventLoad), kFormEventDoubleClick, false, kFormEventDoubleClick},
        {Bit(kFormEventLongClick), kFormEventLongClick, true, kFormEventLongClick},
        {Bit(63), 63, true, 63},
        {~uint64_t(0), 64, false, 64},
        {~uint64_t(0), 255, false, 255},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a call that left the output unwritten would fail the check below,
        // also where the event is refused.
        uint8_t effective = 99;
        EXPECT_EQ(EventSetTakes(c.set, c.code, &effective), c.taken) << int(c.code);
        EXPECT_EQ(effective, c.effective) << int(c.code);
    }
}

class FormEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        FormBuilder form(1);
        fWithMethod = form.AddActive(1, Rect{10, 10, 30, 100}, "vWith", 0, /*entry=*/true);
        // A nonzero value here is what makes the object count as having a method; GetScriptId
        // gives the same 7 back.
        fWithMethod->extensionValue = 7;
        fWithMethod->enabledEvents = kObjectInitialEvents | kObjectEntryEvents;
        fWithout = form.AddActive(1, Rect{40, 10, 60, 100}, "vWithout", 0, /*entry=*/true);
        // The set equals that of fWithMethod, so the method alone accounts for different answers
        // from the two.
        fWithout->enabledEvents = kObjectInitialEvents | kObjectEntryEvents;
        fClicksOnly = form.AddActive(1, Rect{70, 10, 90, 100}, "bClick", kDisplayButton);
        fClicksOnly->extensionValue = 8;
        fClicksOnly->enabledEvents = Bit(kFormEventClick);
        fShape = form.Add(1, FormObjectKind::kRectangle, Rect{0, 0, 100, 200}, "Box");
        form.Form()->form->enabledEvents = Bit(kFormEventLoad) | Bit(kFormEventClick);
        fContext = std::make_unique<VFormContext>(int16_t(1));
        // The builder ends with SetUp, so the record is released to the context, which the tests
        // keep alive while they use the raw pointers. A failed assertion here keeps the test body
        // from running.
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 101));
    }

    FormObject* fWithMethod = nullptr;
    FormObject* fWithout = nullptr;
    FormObject* fClicksOnly = nullptr;
    FormObject* fShape = nullptr;
    std::unique_ptr<VFormContext> fContext;
};

TEST_F(FormEventsTest, AnObjectTakesAnEventOnlyWithAMethod)
{
    struct Case {
        FormObject* description;
        uint8_t code;
        bool taken;
        uint8_t effective;
    };
    // The timer row has a method but no timer bit in the object's set: the method alone is not
    // enough.
    const Case cases[] = {
        {fWithMethod, kFormEventLoad, true, kFormEventLoad},
        {fWithMethod, kFormEventDataChange, true, kFormEventDataChange},
        {fWithMethod, kFormEventTimer, false, kFormEventTimer},
        {fWithMethod, kFormEventAlways, true, kFormEventAlways},
        // No method: only the codes every object takes.
        {fWithout, kFormEventLoad, false, kFormEventLoad},
        {fWithout, kFormEventAlways, true, kFormEventAlways},
        {fClicksOnly, kFormEventDoubleClick, true, kFormEventClick},
        {fClicksOnly, kFormEventLoad, false, kFormEventLoad},
        // Shapes have no method and no set.
        {fShape, kFormEventClick, false, kFormEventClick},
    };
    for (const Case& c : cases) {
        const FormObject* description = c.description;
        const VFormObject* object = fContext->ObjectOf(description);
        // A missing object must end the test here, because the next check dereferences it.
        ASSERT_NE(object, nullptr);
        uint8_t effective = 99;
        EXPECT_EQ(object->AcceptsEvent(c.code, &effective), c.taken) << object->Name() + 1 << " " << int(c.code);
        EXPECT_EQ(effective, c.effective) << int(c.code);
        // Reset, so that the second route to the same answer cannot pass on the value the first
        // one left.
        effective = 99;
        EXPECT_EQ(FormEventEnabled(description, fContext.get(), c.code, &effective), c.taken);
        EXPECT_EQ(effective, c.effective);
    }
    uint32_t first = 0;
    uint32_t second = 0;
    EXPECT_TRUE(fContext->ObjectOf(fWithMethod)->GetEventMask(&first, &second));
    // The mask comes in two halves: event 42 would be bit 10 of the second. That half is widened
    // before it is shifted, as shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(uint64_t(first) | (uint64_t(second) << 32), kObjectInitialEvents | kObjectEntryEvents);
    EXPECT_EQ(fContext->ObjectOf(fWithMethod)->GetScriptId(), 7);
    EXPECT_EQ(fContext->ObjectOf(fShape)->GetScriptId(), 0);
}

TEST_F(FormEventsTest, TheFormRecordTakesEventsByItsOwnSet)
{
    const FormObject* form = fContext->FormRecord();
    uint8_t effective = 0;
    EXPECT_TRUE(FormEventEnabled(form, fContext.get(), kFormEventLoad, &effective));
    // The form's set holds load and click but no double click, so this one arrives as a click.
    EXPECT_TRUE(FormEventEnabled(form, fContext.get(), kFormEventDoubleClick, &effective));
    EXPECT_EQ(effective, kFormEventClick);
    EXPECT_FALSE(FormEventEnabled(form, fContext.get(), kFormEventUnload, &effective));
    EXPECT_FALSE(FormEventEnabled(nullptr, fContext.get(), kFormEventLoad, &effective));
    // ObjectHasEvent: any object description, a form record by its set.
    EXPECT_TRUE(ObjectHasEvent(fWithout, kFormEventUnload));
    // Unlike FormEventEnabled, ObjectHasEvent takes no context, and it accepts fWithout, which has
    // no method. A true answer therefore does not mean that a method will run.
    EXPECT_TRUE(ObjectHasEvent(form, kFormEventDoubleClick));
    EXPECT_FALSE(ObjectHasEvent(form, kFormEventUnload));
    EXPECT_TRUE(ObjectHasEvent(form, 0));
    EXPECT_FALSE(ObjectHasEvent(nullptr, kFormEventLoad));
}

TEST_F(FormEventsTest, AnEventNobodyTakesRunsNothing)
{
    // Both receivers must refuse: fWithout for want of a method, the form because SetUp leaves
    // unload out of its set. Adding unload there would undo what this test relies on.
    FormEventExecutor executor(*fContext);
    // The object without a method and a form that does not take unloads.
    EXPECT_EQ(executor.ExecuteFormEvent(kFormEventUnload, 0, fContext->ObjectOf(fWithout), nullptr, true), 0);
    EXPECT_EQ(executor.NestingDepth(), 0);
    EXPECT_EQ(executor.CurrentObject(), nullptr) << "nothing was notified";
}

TEST(FormEventRules, PlugInAreasAreActiveObjectsOfKinds10And11)
{
    FormBuilder form(1);
    FormObject* area = form.AddActive(1, Rect{0, 0, 10, 10}, "area", 10);
    FormObject* other = form.AddActive(1, Rect{0, 0, 10, 10}, "other", 11);
    FormObject* button = form.AddActive(1, Rect{0, 0, 10, 10}, "b", kDisplayButton);
    FormObject* field = form.Add(1, FormObjectKind::kField, Rect{0, 0, 10, 10}, "f");
    // The field gets the type number of a plug-in area but is not an active object, so the number
    // alone must not qualify it.
    field->objectType = 10;
    EXPECT_TRUE(IsPlugInAreaObject(area));
    EXPECT_TRUE(IsPlugInAreaObject(other));
    EXPECT_FALSE(IsPlugInAreaObject(button));
    EXPECT_FALSE(IsPlugInAreaObject(field));
    EXPECT_FALSE(IsPlugInAreaObject(nullptr));
}

} // namespace
