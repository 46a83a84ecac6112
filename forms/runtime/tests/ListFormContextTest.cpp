// The list form's input context: the list part and the input part stand
// over one form context, so that a list form is a list and takes events as
// an input form does.
#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/tests/FormTestSupport.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace formtest;

TEST(ListFormInputContext, TheListAndTheInputPartShareOneFormContext)
{
    auto context = std::make_unique<saisierec_list>(int16_t(1), /*modificationAllowed=*/true);
    saisierec_list& list = *context;
    VFormListContext& listPart = list;
    saisierec& inputPart = list;
    VFormContext* fromList = &listPart;
    VFormContext* fromInput = &inputPart;
    ASSERT_EQ(fromList, fromInput) << "one form context for both parts";

    // A form given through one part is the other's.
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kStaticText, Rect{4, 10, 18, 90}, "Title");
    form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Field");
    ASSERT_TRUE(fromList->TakeFormRecord(form.Release(), 101));
    EXPECT_EQ(inputPart.FormRecord(), listPart.FormRecord());
    EXPECT_EQ(inputPart.CurrentChain(), listPart.CurrentChain());
    EXPECT_TRUE(fromInput->IsListContext()) << "its events run no table method";

    // Each part is found from the form context.
    EXPECT_EQ(AsListContext(fromInput), &listPart);
    EXPECT_EQ(dynamic_cast<saisierec*>(fromList), &inputPart);
    EXPECT_EQ(fromList->GetEntryContext(), fromList);
    EXPECT_TRUE(inputPart.ModificationAllowed());

    // Nothing is typed into and no event runs; without a database no row
    // or new record loads for entry (a bare list loads none at all).
    EXPECT_FALSE(fromList->IsEditingElsewhere());
    EXPECT_FALSE(listPart.LoadRowForInput(0, true));
    EXPECT_FALSE(listPart.NewRecordForInput());
    VFormListContext bare(int16_t(1));
    EXPECT_FALSE(bare.LoadRowForInput(0, true));
    EXPECT_FALSE(bare.NewRecordForInput());

    // Deleted through its form context, as the window that shows it does.
    std::unique_ptr<VFormContext> owned(context.release());
    owned.reset();
}

// The input dispatch hands a list's keys and presses to its list part
// first; what the list part leaves goes on to the input part.
TEST(ListFormInputContext, TheInputDispatchHandsKeysAndPressesToTheListPart)
{
    struct Recorder final : saisierec_list::ListEventHandler {
        std::vector<int16_t> kinds;
        bool HandleListEvent(const TbEventRecord& event) override
        {
            kinds.push_back(int16_t(event.what));
            return true;
        }
    } recorder;
    saisierec_list list(int16_t(1), /*modificationAllowed=*/false);
    list.SetListEventHandler(&recorder);
    struct Case {
        int16_t what;
        bool toList;
    };
    const Case cases[] = {
        {kTbKeyDownEvent, true},
        {kTbAutoKeyEvent, true},
        {kTbMouseDownEvent, true},
        {kTbMouseUpEvent, false},
        {kTbNullEvent, false},
    };
    for (const Case& c : cases) {
        recorder.kinds.clear();
        TbEventRecord event{};
        event.what = c.what;
        event.message = 'a';
        const bool handled = list.HandleInputFormEvent(event);
        EXPECT_EQ(recorder.kinds.size(), c.toList ? 1u : 0u) << c.what;
        if (c.toList)
            EXPECT_TRUE(handled) << c.what;
    }
    saisierec& input = list;
    list.SetListEventHandler(nullptr);
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    key.message = 'a';
    (void)input.HandleInputFormEvent(key);   // the input part's answer is its own
    EXPECT_TRUE(recorder.kinds.empty());
}
