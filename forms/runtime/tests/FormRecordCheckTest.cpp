// A form record from outside bytes is refused, with a reason naming the
// object, when it holds an unknown object kind, more objects than a form
// takes, or a rectangle the runtime's 16-bit coordinates cannot hold; the
// context then keeps no form. A sound record passes.
#include "forms/runtime/FormRecordCheck.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace formtest;

namespace {

TEST(FormRecordCheck, UnknownKindsTooManyObjectsAndRectanglesOutOfRangeAreRefused)
{
    // A null reason does double duty: it marks the case as accepted, so the loop derives every
    // expected result from it.
    struct Case {
        const char* name;
        std::function<void(FormBuilder&)> build;
        const char* reason;   // a part of the reason; null: accepted
    };
    // Rect runs top, left, bottom, right. The "Wide" case keeps both edges inside -16384 to 32767,
    // yet 30000 - (-16000) = 46000 exceeds 32767, so only the extent check can refuse it. "Slant"
    // ends above and left of its start, which is refused for a rectangle but allowed for a line.
    const Case cases[] = {
        {"a sound form", [](FormBuilder& f) { f.Add(1, FormObjectKind::kOval, Rect{0, 0, 30000, 100}, "Tall"); },
            nullptr},
        {"an unknown kind",
            [](FormBuilder& f) { f.Add(1, FormObjectKind(7), Rect{0, 0, 10, 10}, "Odd"); },
            "object \"Odd\" (kind 7) on page 1: unknown object kind"},
        {"a form record among the objects",
            [](FormBuilder& f) { f.Add(0, FormObjectKind::kFormRecord, Rect{0, 0, 10, 10}, "Inner"); },
            "unknown object kind"},
        {"a rectangle ending before it starts",
            [](FormBuilder& f) { f.Add(1, FormObjectKind::kRectangle, Rect{50, 0, 10, 10}, "Back"); },
            "object \"Back\" (kind 2) on page 1: its rectangle ends before it starts"},
        {"a coordinate far to the left",
            [](FormBuilder& f) { f.Add(1, FormObjectKind::kRectangle, Rect{0, -20000, 10, 10}, "Left"); },
            "a coordinate lies outside -16384 to 32767"},
        {"wider than 16 bits",
            [](FormBuilder& f) { f.Add(1, FormObjectKind::kRectangle, Rect{0, -16000, 10, 30000}, "Wide"); },
            "wider or higher than 32767"},
        {"a reversed line is fine",
            [](FormBuilder& f) { f.Add(1, FormObjectKind::kLine, Rect{40, 90, 10, 10}, "Slant"); }, nullptr},
        {"one object too many",
            [](FormBuilder& f) {
                // The inclusive bound adds kMaxFormObjects + 1 objects, the smallest count that
                // must be refused. A 16-bit counter could never pass 32767, hence int32_t.
                for (int32_t i = 0; i <= kMaxFormObjects; ++i)
                    f.Add(1, FormObjectKind::kRectangle, Rect{0, 0, 10, 10}, "R");
            },
            "the form has more than 32767 objects"},
        {"exactly the most objects",
            [](FormBuilder& f) {
                // Objects alternate between pages 0 and 1, so the accepted maximum also covers
                // objects on page 0.
                for (int32_t i = 0; i < kMaxFormObjects; ++i)
                    f.Add(i % 2, FormObjectKind::kRectangle, Rect{0, 0, 10, 10}, "R");
            },
            nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        c.build(form);
        std::string reason;
        // The check reads the record while the builder still holds it; Release below hands it
        // over.
        EXPECT_EQ(CheckFormRecord(form.Form(), &reason), c.reason == nullptr) << reason;
        // The guard also keeps a null pointer out of find, which requires a real string.
        if (c.reason != nullptr)
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A new context for each case, so HasForm cannot report a form taken by an earlier one.
        VFormContext context(int16_t(1));
        EXPECT_EQ(context.TakeFormRecord(form.Release(), 400), c.reason == nullptr);
        EXPECT_EQ(context.HasForm(), c.reason == nullptr);
        // The refusal is read from the class, not the context, and must match the checker's whole
        // text.
        if (c.reason != nullptr)
            EXPECT_EQ(VFormContext::LastRefusal(), reason);
    }
}

} // namespace
