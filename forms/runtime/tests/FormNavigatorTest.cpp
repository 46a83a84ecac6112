// The navigator strip's kinds and states over input contexts built in
// memory: the page navigator's controls and width, the page moves enabled
// only where there is such a page, a new record's moves and deletion
// disabled and its place not shown, the text buttons' width rule, and the
// actions the form performs.
#include "forms/runtime/FormNavigator.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace formtest;

namespace {

std::unique_ptr<saisierec> MakeEntry(int16_t pages, bool newRecord, bool dialog = false)
{
    FormBuilder form(pages);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    auto entry = std::make_unique<saisierec>(int16_t(1), newRecord, /*modificationAllowed=*/true);
    EXPECT_TRUE(entry->TakeFormRecord(form.Release(), 301));
    entry->SetDialog(dialog);
    entry->SetAreaOrigin(0, 0);
    return entry;
}

const ANvPictureButton* ButtonOf(const ANavigator& navigator, uint8_t action)
{
    for (const auto& control : navigator.Controls())
        if (const auto* button = dynamic_cast<const ANvPictureButton*>(control.get());
            button != nullptr && button->Action() == action)
            return button;
    return nullptr;
}

} // namespace

TEST(FormNavigator, ThePageMovesFollowTheFormsPages)
{
    struct Case {
        const char* name;
        int16_t pages;
        bool next;
        bool previous;
    };
    const Case cases[] = {{"a one-page form", 1, false, false}, {"page 1 of 2", 2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<saisierec> entry = MakeEntry(c.pages, /*newRecord=*/true);
        entry->Start();
        std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
        ASSERT_EQ(navigator->GetKind(), ANavigator::Kind::kPage);
        EXPECT_EQ(navigator->Width(), kPageNavigatorWidth);
        uint8_t states[kNavigatorStateCount];
        NavigatorStateArray(*entry, states);
        EXPECT_EQ(states[kActionNextPage] != 0, c.next);
        EXPECT_EQ(states[kActionLastPage] != 0, c.next);
        EXPECT_EQ(states[kActionPreviousPage] != 0, c.previous);
        EXPECT_EQ(states[kActionFirstPage] != 0, c.previous);
        ASSERT_NE(ButtonOf(*navigator, kActionNextPage), nullptr);
        EXPECT_EQ(ButtonOf(*navigator, kActionNextPage)->Enabled(), c.next);
        EXPECT_EQ(ButtonOf(*navigator, kActionPreviousPage)->Enabled(), c.previous);
        // The buttons that end the entry stay enabled.
        EXPECT_TRUE(ButtonOf(*navigator, kNavigatorAccept)->Enabled());
        EXPECT_TRUE(ButtonOf(*navigator, kNavigatorCancel)->Enabled());
        entry->Close();
    }
}

TEST(FormNavigator, ANewRecordHasNoPlaceNoMovesAndNoDeletion)
{
    std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/true);
    entry->Start();
    std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
    for (uint8_t action = kActionAcceptNext; action <= kActionDeleteRecord; ++action) {
        SCOPED_TRACE(int(action));
        ASSERT_NE(ButtonOf(*navigator, action), nullptr);
        EXPECT_FALSE(ButtonOf(*navigator, action)->Enabled());
    }
    const auto* current = dynamic_cast<const ANvRecordNumber*>(navigator->Controls()[5].get());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Text(), "");
    EXPECT_EQ(NavigatorRecord(*entry).position, -3);
    entry->Close();
}

TEST(FormNavigator, ADialogHasTwoTextButtonsOfTheWidthRule)
{
    std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/false, /*dialog=*/true);
    std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
    ASSERT_EQ(navigator->GetKind(), ANavigator::Kind::kDialog);
    ASSERT_EQ(navigator->Controls().size(), 2u);
    const auto* accept = dynamic_cast<const ANvButton*>(navigator->Controls()[0].get());
    ASSERT_NE(accept, nullptr);
    // Both as wide as the wider label's text button, the strip 20 more.
    EXPECT_EQ(navigator->Width(), accept->Width() + 20);
    // A label narrower than 70 pixels with no width given is 80 wide.
    ANvButton narrow(*navigator, 0, 0, 0, 20, kNavigatorAccept, 0, 0, "OK");
    EXPECT_EQ(narrow.Width(), 80);
    // A dialog shows no record place and deletes nothing.
    uint8_t states[kNavigatorStateCount];
    NavigatorStateArray(*entry, states);
    EXPECT_EQ(states[kActionDeleteRecord], 0);
    EXPECT_EQ(NavigatorRecord(*entry).position, -1);
}

TEST(FormNavigator, TheActionsEndTheEntryOrDoNothing)
{
    struct Case {
        const char* name;
        uint8_t code;
        bool done;
        bool ended;
        bool cancelled;
    };
    const Case cases[] = {
        {"no action", 0, false, false, false},
        {"past the last", 10, false, false, false},
        {"cancel", kNavigatorCancel, true, true, true},
        {"accept", kNavigatorAccept, true, true, false},
        {"a new record is not deleted", kActionDeleteRecord, false, false, false},
        {"no next page on a one-page form", kActionNextPage, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/true);
        entry->Start();
        EXPECT_EQ(NavigatorAction(*entry, c.code), c.done);
        EXPECT_EQ(entry->EndRequested(), c.ended);
        EXPECT_EQ(entry->CancelRequested(), c.cancelled);
        entry->Close();
    }
}
