// The text drop-down on the headless frame: its list opens in a pop-up
// window below the field (above it near the bottom of the top window),
// as many rows high as it has choices up to the maximum, and is driven by
// posted input: type-ahead and Return choose a row, a click on a row
// chooses it, Escape and a press outside choose nothing. Each case checks
// the command's value and the messages the owner received.
#include "framework/controls/VTextDropDown.h"

#include "framework/controls/MenuLayer.h"
#include "framework/controls/VTextDropDownList.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/WindowHostServices.h"
#include "framework/ui/WindowLayerHooks.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/graphics/VRect.h"

#include "framework/core/HostParamBlock.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dropdowntest {

using frametest::TestRoot;

class DropRoot : public TestRoot {
public:
    DropRoot()
        : TestRoot(300, 240, nullptr)
        , fCommand(95)
    {
    }
    ~DropRoot() override { Close(); }
    VCommand* FindCommand(int32_t number) override { return number == 95 ? &fCommand : nullptr; }
    VCommand fCommand;
};

std::string Value(VCommand& command)
{
    VStr<255> text;
    command.GetTextValue(text);
    char buffer[256];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
    return buffer;
}

class DropDownTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fDisplay = HeadlessFrame::Open(400, 300);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        RegisterWindowLayerHooks();
        RegisterMenuLayer();
        LookTable::Create();
        fBitmap = NativeBitmapCreate(300, 240);
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fRoot = std::make_unique<DropRoot>();
        fRoot->fPainter = fPainter.get();
        auto* choices = new VArrayString(3);
        const char* const names[3] = {"Apple", "Banana", "Cherry"};
        for (int32_t i = 0; i < 3; ++i) {
            VStr<63> text;
            text.FromCString(names[i], kSourceAnsi);
            choices->FromVString(text, i + 1);
        }
        fRoot->fCommand.SetChoiceList(choices, /*shared=*/false);
    }
    void TearDown() override
    {
        fRoot.reset();
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        ReleaseLookHandlers();
        UnregisterMenuLayer();
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fDisplay.reset();
        TbResetEventQueue();
        TbResetInputState();
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    VTextDropDown* NewDropDown(int32_t y)
    {
        auto* drop = new VTextDropDown(fRoot.get(), 95);
        drop->MoveTo(20, y, kInvalidateNone);
        drop->Resize(120, 22, kInvalidateNone);
        return drop;
    }
    void Key(uint16_t virtualKey, uint16_t character)
    {
        fDisplay->PostKey(virtualKey, true, character);
        fDisplay->PostKey(virtualKey, false, character);
    }

    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<HeadlessFrame> fDisplay;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<DropRoot> fRoot;
};

} // namespace dropdowntest

using dropdowntest::DropDownTest;

TEST_F(DropDownTest, PostedInputChoosesFromTheOpenList)
{
    struct Case {
        const char* what;
        int input;   // 0 type 'c' and Return, 1 click on row 2, 2 Escape, 3 press outside
        const char* value;
        size_t messages;
    };
    const Case cases[] = {
        {"type-ahead and Return", 0, "Cherry", 1},
        {"a click on a row", 1, "Banana", 1},
        {"Escape keeps the value", 2, "Apple", 0},
        {"a press outside keeps the value", 3, "Apple", 0},
    };
    for (const Case& c : cases) {
        VStr<63> start;
        start.FromCString("Apple", kSourceAnsi);
        fRoot->fCommand.SetTextValue(nullptr, start, 0);
        fRoot->fMessages.clear();
        VTextDropDown* drop = NewDropDown(30);
        int32_t gx = 0, gy = 0;
        drop->GetGlobalOrigin(&gx, &gy);
        // The pointer starts away from the list, with the last case's input
        // gone: resting over a row makes that row current.
        fDisplay->PostMouseMove(0, 0);
        for (TbEventRecord left{}; TbWaitNextEvent(kTbEveryEvent, &left, 0, nullptr);) {
        }
        switch (c.input) {
        case 0:
            Key('C', 'c');
            Key(13, 13);
            break;
        case 1:
            // Row 2 of the list, which opens 2 pixels below the field.
            fDisplay->PostClick(gx + 10, gy + 22 + 2 + 17 + 8);
            break;
        case 2:
            Key(27, 27);
            break;
        default:
            fDisplay->PostClick(gx + 250, gy + 150);
            break;
        }
        VClic press(110, 10, 0, /*released=*/true);
        EXPECT_TRUE(drop->OnMouseDown(press)) << c.what;
        EXPECT_FALSE(drop->IsOpen()) << c.what;
        EXPECT_EQ(drop->GetListView(), nullptr) << c.what << ": the list is gone";
        EXPECT_EQ(dropdowntest::Value(fRoot->fCommand), c.value) << c.what;
        size_t sent = 0;
        for (const auto& message : fRoot->fMessages)
            sent += message.code == 95 ? 1 : 0;
        EXPECT_EQ(sent, c.messages) << c.what;
        const VRect& place = drop->GetLastListPlace();
        EXPECT_EQ(place.Y(), gy + 22 + 2) << c.what << ": below the field";
        EXPECT_EQ(place.X(), gx + 2) << c.what;
        EXPECT_EQ(place.Height(), 3 * kDropDownRowHeight) << c.what << ": three choices, three rows";
        delete drop;
    }
}

TEST_F(DropDownTest, TheListOpensAboveAFieldNearTheBottom)
{
    VTextDropDown* drop = NewDropDown(200);
    int32_t gx = 0, gy = 0;
    drop->GetGlobalOrigin(&gx, &gy);
    Key(27, 27);
    VClic press(110, 10, 0, /*released=*/true);
    drop->OnMouseDown(press);
    const VRect& place = drop->GetLastListPlace();
    EXPECT_EQ(place.Y() + place.Height(), gy - 2) << "ends 2 pixels above the field";
    drop->SetMaximumRows(2);
    EXPECT_EQ(drop->GetListHeight(1000), 2 * kDropDownRowHeight);
    EXPECT_EQ(drop->GetListHeight(20), kDropDownRowHeight) << "what fits";
}

namespace dropdowntest {

// Notes the host calls around the open list's event passes.
class PassRecorder : public VEngineServices {
public:
    int32_t CallHost(int16_t selector, HostParamBlock& block) const override
    {
        if (selector == kHostSelectorModalPassEnded || selector == kHostSelectorModalPassStarts)
            fCalls.push_back(selector);
        return VEngineServices::CallHost(selector, block);
    }
    mutable std::vector<int16_t> fCalls;
};

} // namespace dropdowntest

TEST_F(DropDownTest, TheHostHearsOfEachEventPassOfTheOpenList)
{
    dropdowntest::PassRecorder host;
    SetEngineServices(&host);
    VTextDropDown* drop = NewDropDown(30);
    Key(27, 27);
    VClic press(110, 10, 0, /*released=*/true);
    EXPECT_TRUE(drop->OnMouseDown(press));
    SetEngineServices(nullptr);
    delete drop;

    // Ended once as the loop starts, then started and ended around each
    // pass, and started once more as it ends.
    const std::vector<int16_t>& calls = host.fCalls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), kHostSelectorModalPassEnded);
    EXPECT_EQ(calls.back(), kHostSelectorModalPassStarts);
    EXPECT_EQ(calls.size() % 2, 0u);
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i], i % 2 == 1 ? kHostSelectorModalPassStarts : kHostSelectorModalPassEnded) << i;
}
