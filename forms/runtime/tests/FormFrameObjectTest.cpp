// The script context of a frame object decides which sub-objects' methods a
// firing runs; a sub-object's event set decides which events its method
// takes; the owner keeps the results of their last runs.
#include "forms/runtime/VFormFrame.h"

#include "forms/runtime/FormEvents.h"

#include <gtest/gtest.h>

namespace {

TEST(FormFrameObjectTest, AContextConcernsTheSubObjectsOfItsKindForItsOwnFiringOnly)
{
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t activeFor;   // 0: never activated
        int32_t firing;
        int16_t number;
        bool concerns;
    };
    const Case cases[] = {
        {"every sub-object, its firing", kScriptContextEvery, 1, 1, 7, true},
        {"one sub-object, that one", kScriptContextOne, 1, 1, 3, true},
        {"one sub-object, another", kScriptContextOne, 1, 1, 4, false},
        {"none", kScriptContextNone, 1, 1, 3, false},
        {"a nested firing", kScriptContextEvery, 1, 2, 3, false},
        {"not activated", kScriptContextEvery, 0, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VFrameScriptContext context(42, GridVariableName{}, c.kind, 3);
        if (c.activeFor != 0)
            EXPECT_TRUE(context.Activate(c.activeFor));
        EXPECT_EQ(context.Concerns(c.firing, c.number), c.concerns);
    }
    // Active once: a second activation is refused, and only its own firing
    // ends it.
    VFrameScriptContext context(255, GridVariableName{}, kScriptContextOne, 3);
    ASSERT_TRUE(context.Activate(5));
    EXPECT_FALSE(context.Activate(6));
    EXPECT_FALSE(context.Deactivate(6));
    EXPECT_TRUE(context.IsActiveFor(5));
    EXPECT_TRUE(context.Deactivate(5));
    EXPECT_FALSE(context.IsActiveFor(5));
}

TEST(FormFrameObjectTest, ASubObjectTakesTheEventsOfItsSetAndADoubleClickAsAClick)
{
    // Events 4 and 42 (bit 10 of the second word).
    const VSubObjectScriptRef reference(u"Age", 3, 0, 1u << 4, 1u << 10, GridVariableName{});
    struct Case {
        uint8_t code;
        bool takes;
        uint8_t effective;
    };
    const Case cases[] = {{4, true, 4}, {42, true, 42}, {13, true, 4}, {0, false, 0}, {10, false, 10}, {31, false, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        uint8_t effective = 0;
        EXPECT_EQ(reference.AcceptsEvent(c.code, &effective), c.takes);
        EXPECT_EQ(effective, c.effective);
    }
}

TEST(FormFrameObjectTest, TheOwnerFindsAndClearsItsSubObjectsResults)
{
    IFrameOwner owner;
    VSubObjectScriptRef first(u"A", 1, 0, 0, 0, GridVariableName{});
    VSubObjectScriptRef second(u"B", 2, 0, 0, 0, GridVariableName{});
    owner.AddSubObjectRef(&first);
    owner.AddSubObjectRef(&second);
    second.SetResult(9);
    int32_t result = -1;
    ASSERT_TRUE(owner.FindSubObjectResult(2, &result));
    EXPECT_EQ(result, 9);
    EXPECT_FALSE(owner.FindSubObjectResult(3, &result));
    owner.ClearSubObjectResults();
    ASSERT_TRUE(owner.FindSubObjectResult(2, &result));
    EXPECT_EQ(result, 0);
}

} // namespace
