// Toolbars, status bars and the dock view on a test root with a painter and
// the headless display: the bar descriptions read from their bytes (short
// ones refused, items cut at the last whole one) and the state written back
// only where it fits; bars built from a memory resource file (button
// groups, leading separators, sizes, margins and the content frame); the
// dock view's collision rules along the top and its bottom-right corner
// reserve; a floating bar whose shape comes nearest 4:3; calls from a
// floating window to a bar of another process, answered by the owner (woken
// for them) or abandoned when the owner has ended; the floater task that
// takes the floating windows, made once and ended with the view's
// suspension once it has none; bars dragged by the gripper onto a
// zone or off the view, and back from their floating window; and the bars drawn docked and
// floating, compared with tests/data/toolbar-docked.png and
// toolbar-floating.png; the menu toolbar built from its 'XMBA' (its titles
// placed by the side, its close button, its state and its native menu bar).
#include "framework/controls/VDockView.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/MenuLayer.h"
#include "framework/controls/ToolbarResources.h"
#include "framework/controls/VDragArea.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VMenuBar.h"
#include "framework/controls/VMenuButton.h"
#include "framework/controls/VMenuToolBar.h"
#include "framework/controls/VPushButton.h"
#include "framework/controls/VSpace.h"
#include "framework/controls/VProgressCallBack.h"
#include "framework/controls/VProgressIndicator.h"
#include "framework/controls/VStatusBar.h"
#include "framework/controls/VTextBox.h"
#include "framework/controls/VTextDropDown.h"
#include "framework/controls/VToolBar.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/WindowLayerHooks.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VMessage.h"
#include "framework/core/VTask_Root.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VMemResFile.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace toolbartest {

using frametest::TestRoot;

VStr<63> Text(const char* text)
{
    VStr<63> out;
    out.FromCString(text, kSourceAnsi);
    return out;
}

// Text is drawn with the installed fonts' anti-aliasing: a pixel differs
// when a channel moves by more than 48, and the drawing is
// the same on every run, so none may.
constexpr ImageTolerance kBarTolerance = kDrawingTolerance;

class BarRoot : public TestRoot {
public:
    BarRoot(int32_t width, int32_t height)
        : TestRoot(width, height, nullptr)
    {
    }
    ~BarRoot() override
    {
        Close();
        for (auto& entry : fCommands)
            delete entry.second;
    }
    VCommand* Add(int32_t number)
    {
        VStr<63> name;
        auto* command = new VCommand(number, name, false);
        fCommands[number] = command;
        return command;
    }
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    std::map<int32_t, VCommand*> fCommands;
};

// Resource bytes in the machine's order, as the loader hands them over.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& Byte(uint8_t value)
    {
        data.push_back(value);
        return *this;
    }
    Bytes& Word(int16_t value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), p, p + 2);
        return *this;
    }
    Bytes& Long(int32_t value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
    Bytes& Text(const char* text, size_t slot)
    {
        std::vector<uint8_t> field(slot, 0);
        field[0] = uint8_t(std::strlen(text));
        std::memcpy(field.data() + 1, text, std::strlen(text));
        data.insert(data.end(), field.begin(), field.end());
        return *this;
    }
};

Bytes Bar(uint8_t side, uint8_t flags, int32_t x, int32_t y, const char* title,
    const std::vector<BarItem>& items)
{
    Bytes b;
    b.Byte(side).Byte(flags).Long(x).Long(y).Text(title, 32).Word(int16_t(items.size()));
    for (const BarItem& item : items)
        b.Long(int32_t(item.kind)).Word(item.id);
    return b;
}

// A control description: the five longs, a title in a 32-byte slot, then
// zeros up to the size.
Bytes Control(int32_t command, int32_t width, int32_t height, const char* title, size_t size)
{
    Bytes b;
    b.Long(command).Long(0).Long(0).Long(width).Long(height).Text(title, 32);
    b.data.resize(size, 0);
    return b;
}

// Processes as a test scheduler sees them: the running one, the ones that
// ended, and what runs when the caller yields.
class TestProcesses : public BarProcessDelegate {
public:
    int32_t CurrentProcess() override { return fCurrent; }
    bool IsProcessRunning(int32_t process) override { return fEnded.count(process) == 0; }
    void YieldToOthers() override
    {
        ++fYields;
        if (fOnYield)
            fOnYield(fYields);
        if (fYields > 1000)
            fEnded.insert(-1);   // a runaway wait shows as a failure, not a hang
    }
    int32_t fCurrent = 1;
    std::multiset<int32_t> fEnded;
    int32_t fYields = 0;
    std::function<void(int32_t)> fOnYield;
};

// Each wait call of a drag's loop takes the next mouse place (v, h); past
// the last one the button goes up.
struct DragMouse {
    std::vector<Point> places;
    size_t next = 0;

    static void Step(uint32_t, void* context)
    {
        auto* self = static_cast<DragMouse*>(context);
        if (self->next >= self->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(self->places[self->next++]);
    }
};

// Presses the frame at (h, v) on the screen and moves the mouse through
// the places (v, h) until the release.
void PressAndDrag(VFrame& frame, int32_t h, int32_t v, std::vector<Point> places)
{
    DragMouse mouse{std::move(places)};
    TbSetInputWaitHooks(TbInputWaitHooks{&DragMouse::Step, &mouse});
    TbSetMouseLocation(Point{int16_t(v), int16_t(h)});
    TbSetButtonDown(kTbLeftButton, true);
    int32_t ox = 0, oy = 0;
    frame.GetGlobalOrigin(&ox, &oy);
    VClic press(h - ox, v - oy, 0, false, false, false, false, false, 1, 0);
    // The state it leaves is what the test checks.
    (void)frame.OnMouseDown(press);
    TbSetInputWaitHooks(TbInputWaitHooks{});
    TbSetButtonDown(kTbLeftButton, false);
}

class ToolbarDockingTest : public testing::Test {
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
        fDisplay = HeadlessFrame::Open(320, 200);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        RegisterWindowLayerHooks();
        RegisterMenuLayer();
        LookTable::Create();
        fBitmap = NativeBitmapCreate(kWidth, kHeight);
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fRoot = std::make_unique<BarRoot>(kWidth, kHeight);
        fRoot->fPainter = fPainter.get();
        fRoot->SetLookKind(2);
        for (int32_t n = 700; n <= 712; ++n)
            fRoot->Add(n);
        fImage = gMemoryMgr->NewEmptyHandle();
        fFile = std::make_unique<VMemResFile>(fImage, /*create=*/true);
        auto* choices = new VArrayString(2);
        for (int32_t i = 0; i < 2; ++i) {
            VStr<63> text;
            text.FromCString(i == 0 ? "Paris" : "Rome", kSourceAnsi);
            choices->FromVString(text, i + 1);
        }
        fRoot->FindCommand(706)->SetChoiceList(choices, /*shared=*/false);
    }
    void TearDown() override
    {
        fRoot.reset();
        fFile.reset();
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

    void Add(uint32_t type, int16_t id, const Bytes& bytes)
    {
        ASSERT_EQ(fFile->AddResource(type, id, nullptr, bytes.data.data(), uint32_t(bytes.data.size())), id);
    }
    // Buttons 801 to 812 (commands 700 to 704 in turn, 24 x 22), an edit box 820
    // (command 705), a drop-down 821 (command 706), a text box 822
    // (command 707).
    void AddControls()
    {
        const char* const letters[12] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
        for (int16_t i = 0; i < 12; ++i)
            Add(kControlResourceButton, int16_t(801 + i), Control(700 + (i % 5), 24, 22, letters[i], 57));
        Add(kControlResourceEditBox, 820, Control(705, 90, 20, "", 56));
        Bytes drop = Control(706, 80, 20, "", 68);
        drop.data[62] = 4;
        Add(kControlResourceDropDown, 821, drop);
        Add(kControlResourceTextBox, 822, Control(707, 140, 16, "", 24));
    }
    // 'XDOK' 500: the status bar 600 and the toolbars 501 (top) and 502
    // (left); the status bar shows the text box on its right.
    void AddDock()
    {
        AddControls();
        Add(kBarResourceDock, 500, Bytes().Word(0).Word(600).Word(2).Word(501).Word(502));
        Add(kBarResourceToolbar, 501,
            Bar(kDockTop, kBarFlagVisible | kBarFlagGripper, 0, 0, "Main",
                {{kBarItemGroup, 712}, {kBarItemButton, 801}, {kBarItemButton, 802}, {kBarItemButton, 803},
                    {kBarItemSeparator, 0}, {kBarItemEditBox, 820}, {kBarItemDropDown, 821}}));
        Add(kBarResourceToolbar, 502,
            Bar(kDockLeft, kBarFlagVisible | kBarFlagGripper, 0, 0, "",
                {{kBarItemSeparator, 0}, {kBarItemButton, 804}, {kBarItemButton, 805}}));
        Add(kBarResourceToolbar, 600, Bar(0, kBarFlagVisible, 0, 0, "", {{kBarItemTab, 0}, {kBarItemTextBox, 822}}));
    }
    VDockView* NewDock()
    {
        auto* dock = new VDockView(fRoot.get());
        dock->MoveTo(10, 10, kInvalidateNone);
        dock->Resize(400, 260, kInvalidateNone);
        return dock;
    }
    std::string CompareWithGolden(const char* name) { return CompareWithGolden(fBitmap, name); }
    static std::string CompareWithGolden(NativeBitmap* fBitmap, const char* name)
    {
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected))
            return "no golden image at " + golden + "; the rendering is in "
                + WriteMismatch(fBitmap, expected, kBarTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        const ImageComparison comparison = CompareWithImage(fBitmap, expected, kBarTolerance.channelDelta);
        if (comparison.Within(kBarTolerance))
            return "";
        return std::to_string(comparison.differing) + " of " + std::to_string(comparison.total)
            + " pixels differ; see "
            + WriteMismatch(fBitmap, expected, kBarTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
    }

    static constexpr int32_t kWidth = 420;
    static constexpr int32_t kHeight = 280;
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<HeadlessFrame> fDisplay;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<BarRoot> fRoot;
    Handle fImage = nullptr;
    std::unique_ptr<VMemResFile> fFile;
};


TEST(ToolbarResourcesTest, DescriptionsAreReadWithinTheirBytes)
{
    const Bytes full = Bar(kDockRight, 0xB0, -5, 70, "Tools", {{kBarItemButton, 3}, {kBarItemSeparator, 0}});
    struct Case {
        const char* what;
        uint32_t type;
        size_t size;
        bool read;
        size_t items;
    };
    const Case cases[] = {
        {"whole", kBarResourceToolbar, full.data.size(), true, 2},
        {"the last item cut", kBarResourceToolbar, full.data.size() - 1, true, 1},
        {"the fixed part only", kBarResourceToolbar, 44, true, 0},
        {"shorter than the fixed part", kBarResourceToolbar, 43, false, 0},
        {"a menu toolbar's longer fixed part", kBarResourceMenuToolbar, full.data.size(), false, 0},
        {"another type", kBarResourceDock, full.data.size(), false, 0},
    };
    for (const Case& c : cases) {
        BarDescription out;
        EXPECT_EQ(ReadBarDescription(c.type, full.data.data(), int64_t(c.size), &out), c.read) << c.what;
        EXPECT_EQ(out.items.size(), c.items) << c.what;
    }
    BarDescription bar;
    ASSERT_TRUE(ReadBarDescription(kBarResourceToolbar, full.data.data(), int64_t(full.data.size()), &bar));
    EXPECT_EQ(bar.side, kDockRight);
    EXPECT_EQ(bar.x, -5);
    EXPECT_EQ(bar.y, 70);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bar.title + 1), bar.title[0]), "Tools");
    EXPECT_EQ(bar.items[0].kind, kBarItemButton);
    EXPECT_EQ(bar.items[0].id, 3);

    // A title length byte beyond its slot is cut to 31.
    Bytes menu;
    menu.Byte(kDockTop).Byte(0).Long(0).Long(0).Text("", 32).Text("One", 32).Text("Two", 32).Word(1);
    menu.data[10] = 200;
    menu.Long(int32_t(kBarItemMenuButton)).Word(9);
    ASSERT_TRUE(ReadBarDescription(kBarResourceMenuToolbar, menu.data.data(), int64_t(menu.data.size()), &bar));
    EXPECT_EQ(bar.title[0], 31);
    EXPECT_EQ(bar.texts[1][0], 3);
    ASSERT_EQ(bar.items.size(), 1u);
    EXPECT_EQ(bar.items[0].id, 9);

    DockDescription dock;
    const Bytes dockBytes = Bytes().Word(7).Word(8).Word(3).Word(10).Word(11);
    ASSERT_TRUE(ReadDockDescription(dockBytes.data.data(), int64_t(dockBytes.data.size()), &dock));
    EXPECT_EQ(dock.menuToolbar, 7);
    EXPECT_EQ(dock.statusBar, 8);
    EXPECT_EQ(dock.toolbars, (std::vector<int16_t>{10, 11})) << "a count beyond the bytes stops at the last id";
    EXPECT_FALSE(ReadDockDescription(dockBytes.data.data(), 5, &dock));

    // The state writer: the visible flag and the place, or nothing at all.
    std::vector<uint8_t> state = full.data;
    EXPECT_FALSE(WriteBarState(kBarResourceToolbar, state.data(), 43, true, false, kDockTop, 1, 2));
    EXPECT_FALSE(WriteBarState(kBarResourceToolbar, state.data(), int64_t(state.size()), true, false, 5, 1, 2));
    EXPECT_EQ(state, full.data) << "a refused write leaves the bytes alone";
    ASSERT_TRUE(WriteBarState(kBarResourceToolbar, state.data(), int64_t(state.size()), false, false, kDockBottom,
        12, 34));
    ASSERT_TRUE(ReadBarDescription(kBarResourceToolbar, state.data(), int64_t(state.size()), &bar));
    EXPECT_EQ(bar.side, kDockBottom);
    EXPECT_EQ(bar.flags, 0x30);
    EXPECT_EQ(bar.x, 12);
    EXPECT_EQ(bar.y, 34);
}

// A drop-down's choices from the resource file: a string list by its id or,
// when the first item is not a number, by its name; the names of the
// resources of the type the first item spells; nothing from a missing list.
TEST_F(ToolbarDockingTest, ADropDownTakesItsChoicesFromStringListsAndResourceNames)
{
    Bytes strings = Bytes().Word(2).Text("North", 6).Text("South", 6);
    VStr<63> listName = Text("Directions");
    ASSERT_EQ(fFile->AddResource(0x53545223, 130, &listName, strings.data.data(), uint32_t(strings.data.size())), 130);
    for (const auto& [id, name] : {std::pair<int16_t, const char*>{400, "Alpha"}, {401, "Beta"}}) {
        VStr<63> resourceName = Text(name);
        const uint8_t one = 1;
        ASSERT_EQ(fFile->AddResource(0x5045524D, id, &resourceName, &one, 1), id);   // 'PERM'
    }
    struct Case {
        const char* name;
        uint32_t kind;
        const char* firstItem;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        {"a string list by id", 0x53545223, "130", {"North", "South"}},
        {"a string list by name", 0x53545223, "Directions", {"North", "South"}},
        {"a missing name", 0x53545223, "Nowhere", {}},
        {"the names of a type's resources", 0x52455323, "PERM", {"Alpha", "Beta"}},
        {"a type with no resources", 0x52455323, "NONE", {}},
    };
    int16_t id = 830;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCommand* command = fRoot->Add(720 + (id - 830));
        Bytes drop = Control(command->GetNumber(), 80, 20, "", 68 + 66);
        std::memcpy(drop.data.data() + 58, &c.kind, 4);
        drop.data[62] = 4;
        const int16_t count = 1;
        std::memcpy(drop.data.data() + 64, &count, 2);
        drop.data[68] = uint8_t(std::strlen(c.firstItem));
        std::memcpy(drop.data.data() + 69, c.firstItem, std::strlen(c.firstItem));
        Add(kControlResourceDropDown, id, drop);
        // Owned by the root.
        (void)new VTextDropDown(fRoot.get(), fPainter.get(), fFile.get(), id, command->GetNumber());
        std::vector<std::string> got;
        if (VArrayValue* list = command->GetChoiceList()) {
            for (int32_t i = 1; i <= list->GetCount(); ++i) {
                VStr<255> text;
                list->GetText(text, nullptr, i);
                char buffer[256];
                text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
                got.emplace_back(buffer);
            }
        }
        EXPECT_EQ(got, c.choices);
        ++id;
    }
}

TEST_F(ToolbarDockingTest, BarsAreBuiltFromTheDockDescriptionAndFramedAroundTheContent)
{
    AddDock();
    VDockView* dock = NewDock();
    auto* content = new VView(dock);
    dock->SetContentFrame(content);
    dock->LoadBars(fPainter.get(), fFile.get(), 500);
    ASSERT_EQ(dock->GetBarCount(), 3);
    VToolBar* top = dock->FindBar(501);
    VToolBar* left = dock->FindBar(502);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(dock->FindBar(999), nullptr);
    EXPECT_EQ(top->GetDockSide(), kDockTop);
    EXPECT_EQ(left->GetDockSide(), kDockLeft);
    EXPECT_TRUE(dock->IsBarVisible(501));

    // 'XGRP' then three 'XBUT': exactly those three share group 712.
    ASSERT_EQ(top->CountItems(), 6);
    auto* b1 = dynamic_cast<VPushButton*>(top->ItemAt(1));
    auto* b3 = dynamic_cast<VPushButton*>(top->ItemAt(3));
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b3, nullptr);
    EXPECT_TRUE(b1->IsFlat());
    EXPECT_EQ(b1->GetGroupCommandNumber(), 712);
    EXPECT_EQ(b1->GetGroupNext(), top->ItemAt(2));
    EXPECT_EQ(b3->GetGroupPrevious(), top->ItemAt(2));
    EXPECT_EQ(b3->GetGroupNext(), nullptr);
    EXPECT_NE(dynamic_cast<VEditBox*>(top->ItemAt(5)), nullptr);
    EXPECT_NE(dynamic_cast<VTextDropDown*>(top->ItemAt(6)), nullptr);

    // Sizes of the top bar: 4 + 10 (gripper) + 3 x 24 + 8 + 90 + 80.
    EXPECT_EQ(top->GetRowWidth(), 4 + 10 + 72 + 8 + 90 + 80);
    EXPECT_EQ(top->GetRowHeight(), 22 + 4);
    EXPECT_EQ(top->GetWidth(), top->GetRowWidth());
    EXPECT_EQ(top->GetHeight(), 26);
    EXPECT_EQ(top->GetGripper()->Frame().X(), 2);
    EXPECT_EQ(top->ItemAt(1)->Frame().X(), 12) << "the gripper takes the first place";
    EXPECT_EQ(top->ItemAt(4)->Frame().Width(), 8);
    EXPECT_EQ(top->ItemAt(4)->Frame().Height(), 22) << "a separator is as tall as its row";

    // The left bar's leading separator is hidden and counted nowhere.
    EXPECT_EQ(left->ItemAt(1)->Frame().X(), 1000);
    EXPECT_EQ(left->GetColumnHeight(), 4 + 10 + 44);
    EXPECT_EQ(left->GetColumnWidth(), 28);
    EXPECT_EQ(left->ItemAt(2)->Frame().Y(), 12);

    // Margins: the top bar's height, the left column under it, the status
    // bar along the bottom, the content in what is left.
    VStatusBar* status = dock->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetHeight(), 16 + 5);
    EXPECT_EQ(status->Frame().Y(), 260 - 21);
    EXPECT_EQ(status->GetWidth(), 400);
    ASSERT_EQ(status->RightItems().size(), 1u);
    EXPECT_EQ(status->RightItems()[0]->Frame().X(), 400 - 4 - 140);
    EXPECT_EQ(dock->GetTopMargin(), 26);
    EXPECT_EQ(left->Frame().Y(), 26);
    EXPECT_EQ(dock->GetLeftMargin(), 28);
    EXPECT_EQ(content->Frame().X(), 28);
    EXPECT_EQ(content->Frame().Y(), 26);
    EXPECT_EQ(content->GetWidth(), 400 - 28);
    EXPECT_EQ(content->GetHeight(), 260 - 26 - 21);

    // Hiding a bar by its message lays the view out without it.
    EXPECT_EQ(top->SendMessage(top, kBarMsgHide, 0), 0);
    EXPECT_FALSE(dock->IsBarVisible(501));
    EXPECT_EQ(dock->GetTopMargin(), 0);
    EXPECT_EQ(content->Frame().Y(), 0);
    EXPECT_TRUE(dock->ShowBar(501, true));
    EXPECT_EQ(dock->GetTopMargin(), 26);
}


// The menu toolbar of the dock description: full width at the top with its
// close button at the right end; its titles learn the side (sideways at the
// left, where the close button hides); its visible flag and place are kept
// in its 'XMBA'; its titles move into a native menu bar and back.
TEST_F(ToolbarDockingTest, AMenuToolbarHoldsTitlesAndACloseButton)
{
    AddDock();
    for (int16_t i = 0; i < 2; ++i) {
        Bytes title = Control(708 + i, 60, 20, i == 0 ? "Records" : "Bar", 62);
        const uint32_t kind = 0x54455854;   // 'TEXT'
        std::memcpy(title.data.data() + 56, &kind, sizeof kind);
        const int16_t menu = int16_t(850 + i);
        std::memcpy(title.data.data() + 60, &menu, sizeof menu);
        Add(kControlResourceMenuButton, int16_t(840 + i), title);
        Bytes items;
        items.Text(i == 0 ? "Records" : "Bar", 32).Long(708 + i).Word(1);
        items.Text("Count", 32).Word(0).Word(0).Long(700).Long(int32_t(kind)).Byte(0).Byte(0).Word(0);
        Add(0x584D4E55, menu, items);   // 'XMNU'
    }
    Bytes menuBar;
    menuBar.Byte(kDockTop).Byte(kBarFlagVisible | kBarFlagFullWidth).Long(0).Long(40).Text("Menus", 32)
        .Text("", 32).Text("kept", 32).Word(2);
    menuBar.Long(int32_t(kBarItemMenuButton)).Word(840).Long(int32_t(kBarItemMenuButton)).Word(841);
    Add(kBarResourceMenuToolbar, 530, menuBar);
    Add(kBarResourceDock, 510, Bytes().Word(530).Word(600).Word(2).Word(501).Word(502));
    fRoot->Add(kBarMsgHide);
    VDockView* dock = NewDock();
    dock->LoadBars(fPainter.get(), fFile.get(), 510);
    VMenuToolBar* bar = dock->GetMenuToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsMenuToolBar());
    EXPECT_EQ(dock->FindBar(530), bar);
    EXPECT_EQ(bar->GetFurtherText(1)[0], 4);
    EXPECT_EQ(bar->GetDockSide(), kDockTop);
    EXPECT_EQ(bar->GetWidth(), dock->GetWidth()) << "always full width";
    ASSERT_EQ(bar->CountItems(), 3) << "two titles and the close button";
    auto* records = dynamic_cast<VMenuButton*>(bar->ItemAt(1));
    ASSERT_NE(records, nullptr);
    EXPECT_NE(records->GetMenu(), nullptr);
    EXPECT_EQ(records->GetPlacement(), kDockTop);
    VPushButton* close = bar->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsVisible());
    EXPECT_EQ(close->Frame().X(), bar->GetWidth() - kMenuToolBarCloseSize - 4);
    EXPECT_EQ(close->Frame().Y(), 3);
    EXPECT_EQ(close->GetCommandNumber(), kBarMsgHide) << "the close button hides the bar";

    // At the left the titles open sideways and the close button hides.
    dock->RemoveBar(bar, /*layoutNow=*/false);
    dock->DockBar(bar, kDockLeft, kNoBarPosition, kNoBarPosition, /*layoutNow=*/true);
    EXPECT_EQ(records->GetPlacement(), kDockLeft);
    EXPECT_FALSE(close->IsVisible());

    // The state goes into its description: docked at the left, hidden.
    bar->VToolBar::SendMessage(bar, kBarMsgHide, 0);
    bar->SaveState(fFile.get());
    std::vector<uint8_t> saved;
    ASSERT_TRUE(LoadControlResourceBytes(fFile.get(), kBarResourceMenuToolbar, 530, &saved));
    BarDescription description;
    ASSERT_TRUE(ReadBarDescription(kBarResourceMenuToolbar, saved.data(), int64_t(saved.size()), &description));
    EXPECT_EQ(description.side, kDockLeft);
    EXPECT_EQ(description.flags & kBarFlagVisible, 0);
    EXPECT_EQ(description.texts[1][0], 4) << "the texts are kept";

    // Its titles become a native menu bar; the bar, holding nothing else,
    // hides meanwhile.
    EXPECT_TRUE(dock->ShowBar(530, true));
    bar->MakeMenuBar();
    ASSERT_NE(bar->GetMenuBar(), nullptr);
    EXPECT_EQ(bar->GetMenuBar()->CountMenus(), 2);
    EXPECT_EQ(bar->GetMenuBar()->MenuAt(1), records->GetMenu());
    EXPECT_FALSE(bar->IsVisible());
    bar->RemoveMenuBar();
    EXPECT_EQ(bar->GetMenuBar(), nullptr);
    EXPECT_TRUE(bar->IsVisible());
}

// A long operation's progress shows on the status bar only once it has
// lasted longer than the indicator's delay, counting what came before.
TEST_F(ToolbarDockingTest, AStatusBarShowsProgressOnlyAfterTheDelay)
{
    AddDock();
    VDockView* dock = NewDock();
    dock->SetContentFrame(new VView(dock));
    dock->LoadBars(fPainter.get(), fFile.get(), 500);
    VStatusBar* status = dock->GetStatusBar();
    ASSERT_NE(status, nullptr);
    auto nextTick = [] {
        // A tick is a sixtieth of a second: the wait is that long at most.
        const uint32_t start = VSystem::GetTicks();
        while (VSystem::GetTicks() == start) {
        }
    };
    {
        VStatusBarProgressIndicator slow(status, nullptr, 0, 0, 100, 3600);
        EXPECT_FALSE(slow.Progress(5));
        EXPECT_FALSE(slow.IsShown());
        EXPECT_EQ(status->GetProgress(), nullptr);
    }
    EXPECT_EQ(status->GetProgress(), nullptr) << "a short operation leaves the bar alone";
    {
        VStatusBarProgressIndicator quick(status, nullptr, 0, 0, 100, 0);
        EXPECT_FALSE(quick.Progress(3));
        nextTick();
        EXPECT_FALSE(quick.Progress(4)) << "the indicator never asks to stop";
        ASSERT_NE(status->GetProgress(), nullptr);
        EXPECT_EQ(status->GetProgress()->GetValue(), 7) << "the first position counts what came before";
        quick.Progress(2);
        EXPECT_EQ(status->GetProgress()->GetValue(), 9);
    }
    EXPECT_EQ(status->GetProgress(), nullptr) << "the display ends with the indicator";
    status->SetVisible(false);
    VStatusBarProgressIndicator hidden(status, nullptr, 0, 0, 100, 0);
    nextTick();
    hidden.Progress(1);
    EXPECT_EQ(status->GetProgress(), nullptr) << "a hidden bar ignores all progress";
}

TEST_F(ToolbarDockingTest, TopBarsMoveAsideOrBelowAndStayInsideTheView)
{
    AddControls();
    const std::vector<BarItem> four = {{kBarItemButton, 801}, {kBarItemButton, 802}, {kBarItemButton, 803},
        {kBarItemButton, 804}};
    struct Case {
        const char* what;
        int32_t secondX;
        int32_t expectX;
        int32_t expectY;
    };
    // Each bar is 4 + 4 x 24 = 100 wide and 26 high; the first lies at x 0.
    const Case cases[] = {
        {"overlapping by 10 along x: to its right", 90, 101, 0},
        {"overlapping by 20: below it", 80, 80, 26},
        {"beyond the right edge: pulled back so that 30 pixels stay inside", 900, 370, 0},
    };
    Add(kBarResourceToolbar, 510, Bar(kDockTop, kBarFlagVisible, 0, 0, "", four));
    int16_t id = 511;
    for (const Case& c : cases) {
        VDockView* dock = NewDock();
        Add(kBarResourceToolbar, id, Bar(kDockTop, kBarFlagVisible, c.secondX, 0, "", four));
        // The state it leaves is what the test checks.
        (void)new VToolBar(dock, fPainter.get(), fFile.get(), 510);
        auto* second = new VToolBar(dock, fPainter.get(), fFile.get(), id++);
        dock->LayoutBars();
        EXPECT_EQ(second->Frame().X(), c.expectX) << c.what;
        EXPECT_EQ(second->Frame().Y(), c.expectY) << c.what;
        delete dock;
    }

    // In a resizable window without a status bar a bottom bar keeps its
    // right edge 17 pixels from the view's right edge.
    auto* window = new VWindow(static_cast<VFrame*>(nullptr), kWindowKindDocument, /*grow=*/true, false, true);
    window->Resize(300, 200, kInvalidateNone);
    auto* dock = new VDockView(window);
    dock->Resize(300, 200, kInvalidateNone);
    window->SetVisible(true);
    Add(kBarResourceToolbar, 519, Bar(kDockBottom, kBarFlagVisible, 280, 0, "", four));
    auto* bottom = new VToolBar(dock, fPainter.get(), fFile.get(), 519);
    dock->LayoutBars();
    EXPECT_EQ(bottom->Frame().X() + bottom->GetWidth(), 300 - 17);
    EXPECT_EQ(bottom->Frame().Y(), 200 - 26);
    delete window;
}

TEST_F(ToolbarDockingTest, AFloatingBarTakesTheShapeNearestFourByThreeAndComesBackDocked)
{
    AddControls();
    std::vector<BarItem> twelve;
    for (int16_t i = 0; i < 12; ++i)
        twelve.push_back({kBarItemButton, int16_t(801 + i)});
    Add(kBarResourceToolbar, 520, Bar(kDockTop, kBarFlagVisible | kBarFlagGripper, 40, 0, "Twelve", twelve));
    VDockView* dock = NewDock();
    auto* bar = new VToolBar(dock, fPainter.get(), fFile.get(), 520);
    dock->LayoutBars();
    int32_t width = 0;
    int32_t height = 0;
    bar->GetFloatingSize(&width, &height);
    // Twelve 24 x 22 buttons: three rows of four (102 x 74, 1.38) come
    // nearer 4:3 than four rows of three or two of six.
    EXPECT_GE(width, 4 * 24 + 4);
    EXPECT_LT(width, 5 * 24);
    EXPECT_EQ(height, 4 + 3 * 22 + 2 * 2);

    // Dropped outside every zone: the bar leaves the top and floats.
    dock->RemoveBar(bar, /*layoutNow=*/false);
    dock->DockBar(bar, kDockFloating, 200, 150, /*layoutNow=*/true);
    ASSERT_NE(bar->GetFloatingWindow(), nullptr);
    EXPECT_EQ(bar->GetDockSide(), kDockFloating);
    EXPECT_EQ(bar->GetPreviousSide(), kDockTop);
    EXPECT_FALSE(bar->IsVisible()) << "the docked bar hides behind its window";
    EXPECT_TRUE(bar->IsShown()) << "while the window shows";
    EXPECT_EQ(dock->GetTopMargin(), 0);
    VToolBar* copy = bar->GetFloatingWindow()->GetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CountItems(), 12);
    EXPECT_EQ(copy->GetGripper(), nullptr);
    EXPECT_EQ(copy->GetWidth(), width);
    EXPECT_EQ(copy->ItemAt(5)->Frame().X(), 2) << "the fifth button starts the second row";
    EXPECT_EQ(copy->ItemAt(5)->Frame().Y(), 2 + 22 + 2);
    EXPECT_EQ(copy->ItemAt(9)->Frame().X(), 2) << "the ninth the third";
    EXPECT_EQ(copy->ItemAt(12)->Frame().Y(), 2 + 2 * (22 + 2));

    // Saving stores where the bar came from.
    bar->SaveState(fFile.get());
    std::vector<uint8_t> saved;
    ASSERT_TRUE(LoadControlResourceBytes(fFile.get(), kBarResourceToolbar, 520, &saved));
    BarDescription description;
    ASSERT_TRUE(ReadBarDescription(kBarResourceToolbar, saved.data(), int64_t(saved.size()), &description));
    EXPECT_EQ(description.side, kDockTop);
    EXPECT_EQ(description.x, 40);
    EXPECT_NE(description.flags & kBarFlagVisible, 0);

    // The window's "dock" message brings the bar back to the top.
    EXPECT_EQ(bar->GetFloatingWindow()->SendMessage(copy, kBarMsgDock, 0), 0);
    dock->DeleteRetiredWindows();
    EXPECT_EQ(bar->GetFloatingWindow(), nullptr);
    EXPECT_EQ(bar->GetDockSide(), kDockTop);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(dock->GetTopMargin(), 26);
    EXPECT_EQ(dock->BarsOnSide(kDockFloating).size(), 0u);
    EXPECT_EQ(dock->BarsOnSide(kDockTop).size(), 1u);
}

// The dock view lies at (10, 10), 400 x 260, on a screen of 320 x 200;
// the top bar (row 26 high, the widest item 90) is pressed on its gripper
// at (14, 20) and dropped: on the left zone it becomes a column there, on
// the top zone further right it moves along the top (to the outline's
// place less 2, the outline 200 pixels right of where it was), outside
// the view it floats where it was dropped (a window pushed above the screen comes down
// to y 28, one pushed past its right edge comes back onto it), and from
// the floating window's face it docks at the top again.
TEST_F(ToolbarDockingTest, BarsDraggedByTheGripperDockOnTheZoneOrFloat)
{
    AddDock();
    struct Case {
        const char* name;
        std::vector<Point> places;   // v, h
        uint8_t side;
        int32_t x;   // docked: in the view; floating: the window's left
        int32_t y;   // docked: in the view; floating: the window's top
    };
    const Case cases[] = {
        {"onto the left zone", {{140, 60}, {150, 20}}, kDockLeft, 0, -1},
        {"along the top zone", {{22, 100}, {22, 214}}, kDockTop, 200 - 2, 0},
        {"outside the view", {{150, 300}, {240, 440}}, kDockFloating, -1, -1},
        {"above the screen", {{150, 300}, {-60, 120}}, kDockFloating, -1, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VDockView* dock = NewDock();
        dock->LoadBars(fPainter.get(), fFile.get(), 500);
        VToolBar* bar = dock->FindBar(501);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->GetGripper(), nullptr);
        PressAndDrag(*bar->GetGripper(), 14, 20, c.places);
        EXPECT_EQ(bar->GetDockSide(), c.side);
        if (c.side == kDockFloating) {
            ASSERT_NE(bar->GetFloatingWindow(), nullptr);
            int32_t x = 0, y = 0;
            bar->GetFloatingWindow()->GetPosition(&x, &y);
            if (c.y >= 0)
                EXPECT_EQ(y, c.y);
            EXPECT_LE(x + bar->GetFloatingWindow()->GetWidth(), 320) << "on the screen";
            EXPECT_EQ(dock->GetTopMargin(), 0);
            // Pressed on the copy's face right of its last item and dropped
            // on the top zone: docked at the top, shown, its window gone.
            VToolBar* copy = bar->GetFloatingWindow()->GetCopy();
            ASSERT_NE(copy, nullptr);
            int32_t cx = 0, cy = 0;
            copy->GetGlobalOrigin(&cx, &cy);
            const int32_t h = cx + copy->GetWidth() - 2;
            const int32_t v = cy + copy->GetHeight() - 2;
            PressAndDrag(*copy, h, v, {{int16_t(v - 20), int16_t(h - 20)}, {22, 250}});
            dock->DeleteRetiredWindows();
            EXPECT_EQ(bar->GetDockSide(), kDockTop);
            EXPECT_EQ(bar->GetFloatingWindow(), nullptr);
            EXPECT_TRUE(bar->IsVisible());
            EXPECT_EQ(dock->GetTopMargin(), 26);
        } else {
            int32_t x = 0, y = 0;
            bar->GetPosition(&x, &y);
            if (c.x >= 0)
                EXPECT_EQ(x, c.x);
            if (c.y >= 0)
                EXPECT_EQ(y, c.y);
        }
        dock->Close();
        delete dock;
    }
}

TEST_F(ToolbarDockingTest, CallsFromAFloatingWindowWaitForTheOwnerOnlyWhileItRuns)
{
    AddControls();
    Add(kBarResourceToolbar, 530, Bar(kDockTop, kBarFlagVisible, 0, 0, "", {{kBarItemButton, 801}}));
    TestProcesses processes;
    processes.fCurrent = 3;   // the bar's owner
    VDockView* dock = NewDock();
    dock->SetProcessDelegate(&processes);
    auto* bar = new VToolBar(dock, fPainter.get(), fFile.get(), 530);
    dock->LayoutBars();
    EXPECT_EQ(bar->GetOwnerProcess(), 3);
    bar->Float(100, 100);
    VToolBarWindow* window = bar->GetFloatingWindow();
    ASSERT_NE(window, nullptr);
    fRoot->fMessages.clear();

    struct Case {
        const char* what;
        bool ownerEnds;        // the owner ends instead of answering
        int32_t expectAnswerFrom;
    };
    const Case cases[] = {
        {"the owner answers at its third suspend point", false, 700},
        {"the owner ends while the caller waits", true, 0},
    };
    for (const Case& c : cases) {
        processes.fCurrent = 1;   // the caller: another process
        processes.fYields = 0;
        processes.fOnYield = [&](int32_t yields) {
            if (yields < 3)
                return;
            if (c.ownerEnds) {
                processes.fEnded.insert(3);
                return;
            }
            ASSERT_NE(bar->GetPendingCall(), nullptr);
            processes.fCurrent = 3;
            bar->OnSuspendResume(true);
            processes.fCurrent = 1;
        };
        // The state it leaves is what the test checks.
        (void)window->SendMessage(window->GetCopy()->ItemAt(1), 700, 0);
        EXPECT_LT(processes.fYields, 10) << c.what << ": the caller stopped waiting";
        EXPECT_EQ(bar->GetPendingCall(), nullptr) << c.what;
        const std::vector<int32_t> codes = fRoot->Codes();
        if (c.expectAnswerFrom != 0)
            EXPECT_EQ(codes, std::vector<int32_t>{700}) << c.what << ": made in the owner's process";
        else
            EXPECT_TRUE(codes.empty()) << c.what << ": nobody made it";
        fRoot->fMessages.clear();
    }
    // A later call to the ended owner does not wait at all.
    processes.fYields = 0;
    EXPECT_EQ(window->SendMessage(window, 701, 0), 0);
    EXPECT_EQ(processes.fYields, 0);
    dock->SetProcessDelegate(nullptr);
    delete dock;
}

// A task that only notes what the dock view asks of it.
class NotedTask : public VTask_Root {
public:
    NotedTask() : VTask_Root(nullptr, 16000, 0) {}
    void Delay(int32_t) override {}
    void Resume() override {}
    bool Run() override
    {
        ++fRuns;
        return true;
    }
    void Pause() override {}
    void Quit() override
    {
        VTask_Root::Quit();
        ++fQuits;
    }
    int32_t fRuns = 0;
    int32_t fQuits = 0;
};

class FloaterProcesses : public TestProcesses {
public:
    VTask_Root* MakeFloaterTask(VDockView&) override
    {
        ++fMade;
        fTask = new NotedTask;
        return fTask;
    }
    void WakeProcess(int32_t process) override { fWoken.push_back(process); }
    int32_t fMade = 0;
    NotedTask* fTask = nullptr;
    std::vector<int32_t> fWoken;
};

TEST_F(ToolbarDockingTest, AFloaterTaskTakesTheFloatingWindowsUntilTheViewSuspendsWithoutThem)
{
    AddControls();
    Add(kBarResourceToolbar, 540, Bar(kDockTop, kBarFlagVisible, 0, 0, "", {{kBarItemButton, 801}}));
    FloaterProcesses processes;
    processes.fCurrent = 3;   // the bar's owner
    VDockView* dock = NewDock();
    dock->SetProcessDelegate(&processes);
    auto* bar = new VToolBar(dock, fPainter.get(), fFile.get(), 540);
    dock->LayoutBars();
    EXPECT_EQ(dock->FloaterTask(), nullptr) << "made on the first float only";

    dock->RemoveBar(bar, /*layoutNow=*/false);
    dock->DockBar(bar, kDockFloating, 100, 100, /*layoutNow=*/true);
    VToolBarWindow* window = bar->GetFloatingWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dock->FloaterTask(), nullptr);
    NotedTask* task = processes.fTask;
    EXPECT_EQ(task->fRuns, 1);
    EXPECT_TRUE(task->HasWindow(window));

    // A call from the task's process wakes the owner, which answers it.
    processes.fCurrent = 1;
    processes.fOnYield = [&](int32_t yields) {
        ASSERT_LT(yields, 100) << "the owner never answered";
        processes.fCurrent = 3;
        dock->AnswerFloatingCalls();
        processes.fCurrent = 1;
    };
    (void)window->SendMessage(window->GetCopy()->ItemAt(1), 700, 0);   // the root notes it
    EXPECT_EQ(processes.fWoken, std::vector<int32_t>{3});
    EXPECT_EQ(fRoot->Codes(), std::vector<int32_t>{700}) << "made in the owner's process";
    processes.fOnYield = nullptr;

    // Docked again, the window leaves the task; floated again, the same
    // task takes the new one.
    processes.fCurrent = 3;
    (void)window->SendMessage(window->GetCopy(), kBarMsgDock, 0);   // the bar docks; the answer is nobody's
    dock->DeleteRetiredWindows();
    EXPECT_EQ(task->CountWindows(), 0);
    dock->SuspendTree(false);
    dock->RemoveBar(bar, /*layoutNow=*/false);
    dock->DockBar(bar, kDockFloating, 120, 120, /*layoutNow=*/true);
    EXPECT_EQ(processes.fMade, 1);
    EXPECT_EQ(task->CountWindows(), 1);
    (void)bar->GetFloatingWindow()->SendMessage(bar->GetFloatingWindow()->GetCopy(), kBarMsgDock, 0);
    dock->DeleteRetiredWindows();

    // Suspended without windows, the view ends the task: what was still
    // queued for it goes up to the parent, but a window's closing.
    VMessage kept(nullptr, 810, 5, 0);
    VMessage closed(nullptr, kBarMsgWindowClosed, 0, 0);
    task->PostMessage(&kept);
    task->PostMessage(&closed);
    fRoot->fMessages.clear();
    dock->SuspendTree(true);
    EXPECT_EQ(dock->FloaterTask(), nullptr);
    EXPECT_EQ(fRoot->Codes(), std::vector<int32_t>{810});
    dock->SetProcessDelegate(nullptr);
    delete dock;
}

TEST_F(ToolbarDockingTest, BarsDrawnDockedAndFloatingMatchTheirGoldenImages)
{
    AddDock();
    fRoot->FindCommand(705)->SetTextValue(nullptr, Text("Lyon"), 0);
    fRoot->FindCommand(706)->SetTextValue(nullptr, Text("Rome"), 0);
    fRoot->FindCommand(707)->SetTextValue(nullptr, Text("3 cities"), 0);
    fRoot->FindCommand(712)->SetLongValue(nullptr, 2, 0);
    VDockView* dock = NewDock();
    dock->SetContentFrame(new VView(dock));
    dock->LoadBars(fPainter.get(), fFile.get(), 500);
    fPainter->SelectLook(2);
    fRoot->Draw(*fPainter);
    EXPECT_EQ(CompareWithGolden("toolbar-docked"), "");

    // The top bar floats: its window on the display shows the copy in
    // rows, without the gripper.
    VToolBar* top = dock->FindBar(501);
    dock->RemoveBar(top, /*layoutNow=*/false);
    dock->DockBar(top, kDockFloating, 60, 40, /*layoutNow=*/true);
    VToolBarWindow* window = top->GetFloatingWindow();
    ASSERT_NE(window, nullptr);
    window->SetLookKind(2);
    window->InvalidateAll(kInvalidateLater);
    EXPECT_TRUE(window->DrawUpdate());
    fDisplay->Refresh();
    EXPECT_EQ(CompareWithGolden(fDisplay->Surface(), "toolbar-floating"), "");
}

} // namespace toolbartest
