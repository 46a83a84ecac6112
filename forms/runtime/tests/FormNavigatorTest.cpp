// The navigator strip's kinds and states over input contexts built in
// memory: the page navigator's controls and width, the page moves enabled
// only where there is such a page, a new record's moves and deletion
// disabled and its place not shown, the text buttons' width rule, a
// query by example's two buttons, a dialog's strip reaching to its form's
// height less its buttons' room, the gray line, and the actions the form
// performs.
#include "forms/runtime/FormNavigator.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDC.h"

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

TEST(FormNavigator, AQueryByExampleHasItsQueryAndCancelButtons)
{
    std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/false);
    entry->SetQueryByExample(0);
    std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
    ASSERT_EQ(navigator->GetKind(), ANavigator::Kind::kSearch);
    ASSERT_EQ(navigator->Controls().size(), 2u);
    const auto* query = dynamic_cast<const ANvButton*>(navigator->Controls()[0].get());
    const auto* cancel = dynamic_cast<const ANvButton*>(navigator->Controls()[1].get());
    ASSERT_NE(query, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(query->Width(), cancel->Width());
    EXPECT_EQ(navigator->Width(), query->Width() + 20);
    // The query accepts (the default button, on top), the other cancels.
    EXPECT_LT(query->V(), cancel->V());
    EXPECT_TRUE(query->HitTest(Point{int16_t(query->V() + 5), int16_t(query->H() + 5)}));
    EXPECT_FALSE(query->HitTest(Point{int16_t(cancel->V() + 5), int16_t(cancel->H() + 5)}));
}

TEST(FormNavigator, ADialogsStripReachesToItsFormLessItsButtonsRoom)
{
    std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/false, /*dialog=*/true);
    std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
    EXPECT_EQ(navigator->StripHeight(), std::max<int32_t>(0, entry->ContentHeight() - 35));
    std::unique_ptr<saisierec> page = MakeEntry(1, /*newRecord=*/false);
    EXPECT_EQ(CreateNavigator(*page)->StripHeight(), 0);
}

TEST(FormNavigator, ALineIsDrawnInTheGrayPattern)
{
    std::unique_ptr<saisierec> entry = MakeEntry(1, /*newRecord=*/false);
    std::unique_ptr<ANavigator> navigator = CreateNavigator(*entry);
    ANvLine line(*navigator, 2, 5, 5, 17);
    EXPECT_FALSE(line.HitTest(Point{5, 8}));
    constexpr int32_t kSide = 20;
    NativeBitmapRef bitmap = NativeBitmapCreate(kSide, kSide);
    ASSERT_NE(bitmap, nullptr);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    ASSERT_NE(dc, nullptr);
    {
        VPainter painter(dc, /*prepare=*/true);
        line.Draw(painter);
    }
    int32_t inked = 0;
    int32_t blank = 0;
    int32_t elsewhere = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const bool ink = (NativeBitmapGetPixel(bitmap, x, y) & 0xFFFFFF) != 0xFFFFFF;
            if (y != 5)
                elsewhere += ink ? 1 : 0;
            else if (x >= 2 && x < 17)
                (ink ? inked : blank) += 1;
        }
    // Every other pixel of the row is inked: a gray line, not a solid one.
    EXPECT_GT(inked, 4);
    EXPECT_GT(blank, 4);
    EXPECT_EQ(elsewhere, 0);
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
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
