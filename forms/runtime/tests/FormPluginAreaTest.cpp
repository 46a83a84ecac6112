// The plug-in area object of a form against a recording plug-in layer: the
// events it sends and what it makes of the answers (the focus taken and
// kept, the offscreen option, a key's character with its top bit, the page
// events, the release), and DeliverAreaEvent's state during a call.
#include "forms/runtime/FormPluginArea.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/InputContext.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"
#include "structure/FormObjects.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

using namespace formtest;

namespace {

struct Sent {
    AreaEventRecord event;
    int16_t mode;
    bool inCall;
    bool current;
};

// Records every event and answers by event code (message, modifiers).
class RecordingAreas final : public PluginAreaDelegate {
public:
    void SendAreaEvent(VFormObject_Plugin& area, int16_t mode) override
    {
        sent.push_back({gAreaEvent, mode, InPluginAreaCall(), CurrentPluginArea() == &area});
        const int16_t what = gAreaEvent.what;
        if (auto it = answers.find(what); it != answers.end()) {
            gAreaEvent.message = it->second.first;
            gAreaEvent.modifiers = it->second.second;
        }
        if (auto it = whens.find(what); it != whens.end())
            gAreaEvent.when = it->second;
    }
    void InitPluginAreaObject(VFormObject_Plugin&, int32_t message, int16_t modifiers, int32_t when,
        int16_t whereH) override
    {
        AreaEventRecord init;
        init.what = 16;
        init.message = message;
        init.modifiers = modifiers;
        init.when = when;
        init.whereH = whereH;
        sent.push_back({init, kFormAreaSendInit, false, false});
    }
    void FillAreaProperties(const VFormObject_Plugin&, uint8_t block[kAreaPropertiesSize]) override
    {
        std::fill(block, block + kAreaPropertiesSize, 0);
    }
    std::vector<int16_t> Codes() const
    {
        std::vector<int16_t> codes;
        for (const Sent& s : sent)
            codes.push_back(s.event.what);
        return codes;
    }

    std::vector<Sent> sent;
    std::map<int16_t, std::pair<int32_t, int16_t>> answers;
    // The when an answer leaves (a byte count of the web's events).
    std::map<int16_t, int32_t> whens;
};

class FormPluginAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetPluginAreaDelegate(fAreas);
        FormBuilder form(2);
        fDescription = form.AddActive(1, Rect{10, 10, 110, 210}, "vArea", 11);
        fDescription->title = "KqtArea";
        form.AddActive(2, Rect{10, 10, 30, 100}, "vOther", 0, /*entry=*/true);
        fContext = std::make_unique<VFormContext>(int16_t(1));
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 101));
        fArea = PluginAreaOf(fContext->ObjectOf(fDescription));
        ASSERT_NE(fArea, nullptr) << "the factory makes an area object for display kind 11";
    }
    void TearDown() override { ResetPluginAreaDelegate(); }

    RecordingAreas fAreas;
    FormObject* fDescription = nullptr;
    std::unique_ptr<VFormContext> fContext;
    VFormObject_Plugin* fArea = nullptr;
};

TEST_F(FormPluginAreaTest, InitialisationSendsSixteenThenTwentyWhoseAnswerSetsTheOptions)
{
    const struct {
        int32_t answer;
        bool focusable;
        bool offscreen;
    } cases[] = {{0, false, false}, {101, true, false}, {0x0100 | 101, true, true}, {0x0100, false, true}};
    for (const auto& c : cases) {
        fAreas.sent.clear();
        fAreas.answers[20] = {c.answer, 0};
        fArea->InitArea(0);
        ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{16, 20})) << c.answer;
        // A form without an input context may be modified; the table has
        // no record state here, so the table number is 1; the area's page.
        EXPECT_EQ(int32_t(fAreas.sent[0].event.modifiers), 1);
        EXPECT_EQ(int32_t(fAreas.sent[0].event.when), 1);
        EXPECT_EQ(int32_t(fAreas.sent[0].event.whereH), 1);
        EXPECT_TRUE(fArea->Initialised());
        EXPECT_EQ(fArea->focusable, c.focusable) << c.answer;
        EXPECT_EQ(fArea->offscreen, c.offscreen) << c.answer;
        EXPECT_EQ(fArea->CanEnter(1), c.focusable);
        EXPECT_FALSE(fArea->CanEnter(2)) << "the keyboard needs the own-focus byte";
    }
    fArea->keyboardFocus = true;
    fArea->focusable = true;
    EXPECT_TRUE(fArea->CanEnter(2));
}

TEST_F(FormPluginAreaTest, AnAreaThatIsNotInitialisedGetsNothingAndReleaseSendsSeventeenOnce)
{
    fArea->ReleaseArea(0);
    EXPECT_FALSE(fArea->HandleMouseDown(Point{20, 20}, 0, 0));
    EXPECT_TRUE(fAreas.sent.empty());
    fArea->InitArea(0);
    fAreas.sent.clear();
    fArea->ReleaseArea(0);
    fArea->ReleaseArea(0);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{17}));
    EXPECT_EQ(fAreas.sent[0].mode, kFormAreaSendDeinit);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.message), kFormAreaProgramCloses);
    EXPECT_FALSE(fArea->Initialised());
}

TEST_F(FormPluginAreaTest, AKeysCharacterArrivesWithItsTopBitAndTheAnswerIsHandedBack)
{
    fArea->InitArea(0);
    fAreas.sent.clear();
    fAreas.answers[3] = {kFormAreaDrawAgain, 0};
    EXPECT_EQ(fArea->HandleKeyDown(65, 0), kFormAreaDrawAgain);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{3}));
    EXPECT_EQ(uint32_t(int32_t(fAreas.sent[0].event.message)), 0x80000041u);
    // Sent as a call into the area, which is the current one meanwhile.
    EXPECT_TRUE(fAreas.sent[0].inCall);
    EXPECT_TRUE(fAreas.sent[0].current);
    EXPECT_FALSE(InPluginAreaCall());
    EXPECT_EQ(CurrentPluginArea(), nullptr);
}

TEST_F(FormPluginAreaTest, AnAreaThatAnswers103KeepsTheFocusAndOneThatDoesNotIsDeselected)
{
    fArea->InitArea(0);
    fArea->OnGettingFocus();
    fArea->OnGettingFocus();
    EXPECT_EQ(fArea->activeState, 1);
    fAreas.sent.clear();
    fAreas.answers[22] = {kFormAreaKeepsFocus, 0};
    EXPECT_FALSE(fArea->ValidateEdit(/*leaving=*/true));
    EXPECT_EQ(fArea->activeState, 1) << "still active";
    fAreas.answers.erase(22);
    EXPECT_TRUE(fArea->ValidateEdit(/*leaving=*/true));
    EXPECT_EQ(fArea->activeState, 0);
    EXPECT_EQ(fAreas.Codes(), (std::vector<int16_t>{22, 22, 41}));
    EXPECT_EQ(int32_t(fAreas.sent[0].event.message), 0) << "leaving";
    // An area that is not active has nothing to validate.
    fAreas.sent.clear();
    EXPECT_TRUE(fArea->ValidateEdit(/*leaving=*/true));
    EXPECT_TRUE(fAreas.sent.empty());
}

TEST_F(FormPluginAreaTest, PageChangesCarryTheNewPageAndThePageLeftThenShown)
{
    fArea->InitArea(0);
    fAreas.sent.clear();
    fArea->DisposeNativeParts(2);
    (void)fContext->SetPage(2);   // the page exists
    fArea->CreateNativeParts(2);
    fArea->DisposeNativeParts(0);
    fArea->CreateNativeParts(0);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{71, 71}));
    EXPECT_EQ(int32_t(fAreas.sent[0].event.when), 2);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.whereH), 1);
    EXPECT_EQ(int32_t(fAreas.sent[1].event.when), 2);
    EXPECT_EQ(int32_t(fAreas.sent[1].event.whereH), 2);
}

TEST_F(FormPluginAreaTest, TheEditCommandsAndTheEditMenuAreAreaEvents)
{
    for (int16_t what : {30, 31, 32, 33, 34, 35, 36})
        fArea->SendEditEvent(what);
    fArea->GetEditMenuState(1701);
    EXPECT_EQ(fAreas.Codes(), (std::vector<int16_t>{30, 31, 32, 33, 34, 35, 36, 43}));
    EXPECT_EQ(int32_t(fAreas.sent.back().event.message), 1701);
}

// A drag over an area of an input form: the plug-in decides first (84:
// "OK" leaves it to the object's options), else, the options taking the
// drag, it says yes or no (80); any other answer takes the drag when it is
// 0. Whether it answered decides who draws the feedback.
TEST(FormPluginAreaDragTest, ThePlugInDecidesFirstThenSaysYesOrNo)
{
    RecordingAreas areas;
    SetPluginAreaDelegate(areas);
    FormBuilder form(1);
    FormObject* description = form.AddActive(1, Rect{10, 10, 110, 210}, "vArea", 11);
    description->title = "KqtArea";
    description->dragOptions = kDragOptionTarget;
    saisierec entry(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    ASSERT_TRUE(entry.TakeFormRecord(form.Release(), 101));
    VFormObject_Plugin* area = PluginAreaOf(entry.ObjectOf(description));
    ASSERT_NE(area, nullptr);
    area->InitArea(0);
    ASSERT_TRUE(area->Initialised());

    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    auto* frame = new FrameKQPlugIn(&desk, *area);
    VDragDropDragger drag(frame, 0, 0, kFormObjectDragKind);
    auto offered = std::make_unique<VDragDropProperties>();
    offered->AddDragFlags(kFormObjectDragKind);
    VStr<63> flavor;
    flavor.FromCString(kFormObjectFlavor, 1);
    ASSERT_TRUE(offered->AddFlavor(1, 0, flavor));
    drag.SetProperties(std::move(offered));

    constexpr int32_t kOK = kFormAreaDragYes;
    constexpr int32_t kNO = kFormAreaDragNo;
    const struct {
        const char* name;
        int32_t answer84;
        int32_t answer80;
        std::vector<int16_t> sent;
        bool accepts;
        bool answered;
    } cases[] = {
        {"decided by the options", kOK, 0, {84}, true, true},
        {"yes", 0, kOK, {84, 80}, true, true},
        {"no", 0, kNO, {84, 80}, false, true},
        {"nothing said", 0, 0, {84, 80}, true, false},
        {"another answer", 0, 7, {84, 80}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        areas.sent.clear();
        areas.answers[84] = {0, int16_t(c.answer84)};
        areas.answers[80] = {0, int16_t(c.answer80)};
        EXPECT_EQ(frame->AcceptsDrag(&drag, VPoint(20, 30)), c.accepts);
        EXPECT_EQ(areas.Codes(), c.sent);
        EXPECT_EQ(frame->PluginAnswered(), c.answered);
        // The mouse in global coordinates, no address in the message.
        ASSERT_FALSE(areas.sent.empty());
        EXPECT_EQ(int32_t(areas.sent[0].event.message), 0);
    }
    ResetPluginAreaDelegate();
}

} // namespace

// The web's events: how the area shows (128, its own text copied and handed
// back), its picture (129: the bytes at the 32-bit address answered,
// copied, a 'PICT' frame made the area's rectangle, handed back with 130),
// and a click (131). Answers that cannot be read give nothing.
TEST_F(FormPluginAreaTest, TheWebsEventsCopyWhatThePluginAnswersAndHandItBack)
{
#if defined(MAP_32BIT)
    void* mapped = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* low = static_cast<uint8_t*>(mapped);
    const auto address = int32_t(reinterpret_cast<uintptr_t>(low));
    // A page no longer mapped: an answer there cannot be read.
    void* gone = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    ASSERT_EQ(munmap(gone, 4096), 0);
    const auto goneAddress = int32_t(reinterpret_cast<uintptr_t>(gone));
    const std::string bytes = "0123456789AB";
    std::memcpy(low, bytes.data(), bytes.size());

    fArea->InitForWeb(1);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{16}));
    EXPECT_EQ(int32_t(fAreas.sent[0].event.message), -2);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.modifiers), 1);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.whereH), 1);

    // The frame, big-endian: top 10, left 10, bottom 110, right 210.
    const std::string framed = std::string("01") + std::string("\0\x0A\0\x0A\0\x6E\0\xD2", 8) + "AB";
    const struct {
        int32_t address;
        int32_t length;
        int16_t kind;
        bool found;
        std::string copy;
        bool handedBack;
    } cases[] = {
        {address, 12, 0, true, framed, true},
        {address, 12, 1, true, bytes, true},
        {address, 5, 2, true, bytes.substr(0, 5), true},
        {address, 6, 0, false, "", true},            // too short for a frame
        {address, 12, 3, false, "", true},           // a format there is none of
        {goneAddress, 12, 1, false, "", true},       // memory that is not there
        {address, 0, 1, false, "", true},
        {address, kFormAreaWebBytesMax + 1, 1, false, "", true},
        {0, 12, 1, false, "", false},
    };
    for (const auto& c : cases) {
        fAreas.sent.clear();
        fAreas.answers[kFormAreaWebPicture] = {c.address, c.kind};
        fAreas.whens[kFormAreaWebPicture] = c.length;
        std::string copy;
        int16_t format = -1;
        EXPECT_EQ(fArea->AskWebPicture(&copy, &format), c.found) << c.address << " " << c.length << " " << c.kind;
        EXPECT_EQ(copy, c.copy) << c.kind;
        if (c.found)
            EXPECT_EQ(format, c.kind);
        ASSERT_EQ(fAreas.Codes(), c.handedBack ? (std::vector<int16_t>{129, 130}) : (std::vector<int16_t>{129}));
        EXPECT_EQ(int32_t(fAreas.sent[0].event.message), 0);
        EXPECT_EQ(int32_t(fAreas.sent[0].event.when), 0);
        if (c.handedBack) {
            EXPECT_EQ(int32_t(fAreas.sent[1].event.message), c.address);
            EXPECT_EQ(int32_t(fAreas.sent[1].event.when), c.length);
        }
    }

    // 128: its own text, handed back; a picture asks nothing more.
    std::memcpy(low, "<B>a</B>", 8);
    fAreas.sent.clear();
    fAreas.answers[kFormAreaWebShape] = {address, 1};
    fAreas.whens[kFormAreaWebShape] = 8;
    std::string html;
    EXPECT_EQ(fArea->AskWebShape(&html), 1);
    EXPECT_EQ(html, "<B>a</B>");
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{128, 130}));
    EXPECT_EQ(int32_t(fAreas.sent[1].event.message), address);
    fAreas.sent.clear();
    fAreas.answers[kFormAreaWebShape] = {0, 3};
    EXPECT_EQ(fArea->AskWebShape(&html), 3);
    EXPECT_EQ(html, "");
    EXPECT_EQ(fAreas.Codes(), (std::vector<int16_t>{128}));

    // 131: the point and the tick count.
    fAreas.sent.clear();
    fArea->SendWebClick(12, 34, 777);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{131}));
    EXPECT_EQ(int32_t(fAreas.sent[0].event.whereV), 12);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.whereH), 34);
    EXPECT_EQ(int32_t(fAreas.sent[0].event.when), 777);

    // Released once: 17 with 130.
    fAreas.sent.clear();
    fArea->ReleaseArea(0);
    fArea->ReleaseArea(0);
    ASSERT_EQ(fAreas.Codes(), (std::vector<int16_t>{17}));
    EXPECT_EQ(int32_t(fAreas.sent[0].event.message), 130);
    munmap(mapped, 4096);
#else
    GTEST_SKIP() << "no memory below the 2-gigabyte line here";
#endif
}
