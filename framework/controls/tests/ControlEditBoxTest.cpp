// The edit box on a test root that owns its commands and answers the
// commit message as told: focus by a click makes the edit frame with the
// command's text selected, typed keys edit it (through the box's input
// filter), Return commits to an owner that accepts or refuses (a table of
// cases), losing the focus commits, and the description resource places
// the box and picks its filter.
#include "framework/controls/VEditBox.h"
#include "framework/controls/VNatifEditFrame.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/MenuLayer.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VMemResFile.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace editboxtest {

using frametest::TestRoot;

// A root owning command 70 that answers its number with fAccept and may
// rewrite the value it accepts.
class OwnerRoot : public TestRoot {
public:
    OwnerRoot()
        : TestRoot(300, 100, nullptr)
        , fCommand(70)
    {
    }
    // Close runs in this body, while fCommand is still alive and FindCommand still resolves to
    // this class; by the time the TestRoot destructor runs, both are gone.
    ~OwnerRoot() override { Close(); }
    VCommand* FindCommand(int32_t number) override { return number == 70 ? &fCommand : nullptr; }
    // The command number doubles as the message code: 70 is recorded and answered here, other
    // codes go to TestRoot. A rewrite is stored in the command before the answer is returned, so
    // with fRewrite "ROME" the command already holds "ROME" when the box learns that its text was
    // accepted. A refusal returns 0 and ignores fRewrite.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        if (code != 70)
            return TestRoot::SendMessage(sender, code, data);
        fMessages.push_back({sender, code, data});
        if (fAccept && !fRewrite.empty()) {
            VStr<63> text;
            text.FromCString(fRewrite.c_str(), kSourceAnsi);
            fCommand.SetTextValue(nullptr, text, 0);
        }
        return fAccept ? 1 : 0;
    }
    VCommand fCommand;
    bool fAccept = true;
    std::string fRewrite;
};

std::string Ansi(const VString& text)
{
    char buffer[256];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
    return buffer;
}

std::string CommandText(VCommand& command)
{
    VStr<255> text;
    command.GetTextValue(text);
    return Ansi(text);
}

// The edit frame must exist, since its pointer is used unchecked; the tests assert that it does
// first. The range 0 to -1 takes the whole text.
std::string EditText(VEditBox& box)
{
    VStr<255> text;
    box.GetEditFrame()->GetText(text, 0, -1);
    return Ansi(text);
}

class EditBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The root only borrows the painter through a raw pointer, so the painter is made first
        // and must outlive it. A system object is made only when none exists, and fSystem then
        // marks that this fixture has to clear gSystem.
        RegisterFrameLayerHooks();
        RegisterMenuLayer();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        fBitmap = NativeBitmapCreate(300, 100);
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fRoot = std::make_unique<OwnerRoot>();
        fRoot->fPainter = fPainter.get();
    }
    void TearDown() override
    {
        // Teardown goes from user to used: the root before the painter it points to, the painter
        // before its device context, the context before its bitmap.
        fRoot.reset();
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        UnregisterMenuLayer();
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    // The box gets no resource file, so its command number comes from the last argument and its
    // place from the calls below. The caller deletes it.
    VEditBox* NewBox()
    {
        auto* box = new VEditBox(fRoot.get(), fPainter.get(), nullptr, 0, 70);
        box->MoveTo(10, 10, kInvalidateNone);
        box->Resize(120, 22, kInvalidateNone);
        return box;
    }
    void Type(VEditBox& box, const char* text)
    {
        // Keys go straight to DoKey and its answer is dropped, so a refused key shows only in the
        // resulting text. The step through uint8_t stops sign extension: where char is signed,
        // 0xE9 would otherwise become 0xFFE9.
        for (const char* p = text; *p != '\0'; ++p)
            box.DoKey(VKeySwitch(uint16_t(uint8_t(*p)), 0, false, false, false));
    }
    static VKeySwitch Return() { return VKeySwitch(13, 13, false, false, false); }

    std::unique_ptr<VSystem> fSystem;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<OwnerRoot> fRoot;
};

} // namespace editboxtest

using editboxtest::EditBoxTest;

TEST_F(EditBoxTest, AClickFocusesTheBoxAndReturnCommitsToTheOwner)
{
    struct Case {
        const char* what;
        bool accept;
        const char* rewrite;
        const char* typed;
        const char* value;   // the command's text afterwards
        const char* shown;   // the edit frame's text afterwards
        bool focused;
    };
    const Case cases[] = {
        {"an accepted text is stored", true, "", "Paris", "Paris", "Paris", true},
        {"a refused text leaves the old value and stays on screen", false, "", "Rome", "Lyon", "Rome", true},
        {"the owner's rewrite is shown", true, "ROME", "Rome", "ROME", "ROME", true},
    };
    for (const Case& c : cases) {
        // Every case starts again from "Lyon", whatever the previous one left in the shared
        // command.
        fRoot->fCommand.SetTextValue(nullptr, VStr<63>(), 0);
        VStr<63> start;
        start.FromCString("Lyon", kSourceAnsi);
        fRoot->fCommand.SetTextValue(nullptr, start, 1);
        fRoot->fAccept = c.accept;
        fRoot->fRewrite = c.rewrite;
        VEditBox* box = NewBox();
        EXPECT_EQ(box->GetEditFrame(), nullptr) << c.what << ": no edit frame before the focus";
        VClic press(20, 5, 0, /*released=*/true);
        EXPECT_TRUE(box->OnMouseDown(press)) << c.what;
        ASSERT_NE(box->GetEditFrame(), nullptr) << c.what;
        EXPECT_EQ(editboxtest::EditText(*box), "Lyon") << c.what;
        int32_t selStart = -1, selEnd = -1;
        // "Lyon" has four characters, so 0 to 4 covers all of it and the typed text replaces it
        // instead of joining it.
        box->GetEditFrame()->SetSelection(0, 4);
        Type(*box, c.typed);
        box->GetEditFrame()->GetSelection(&selStart, &selEnd);
        // Return gives 0 for a refused text as well as for an accepted one; the difference shows
        // only in the checks that follow. After a refusal the command holds "Lyon" while the frame
        // still shows "Rome".
        EXPECT_EQ(box->DoKey(Return()), 0) << c.what;
        EXPECT_EQ(editboxtest::CommandText(fRoot->fCommand), c.value) << c.what;
        EXPECT_EQ(editboxtest::EditText(*box), c.shown) << c.what;
        // A Return taken as a character would make "Paris" six long instead of five.
        EXPECT_EQ(box->GetEditFrame()->GetTextLength(), int32_t(std::strlen(c.shown))) << c.what << ": one line";
        EXPECT_EQ(box->CanLoseFocus(), c.accept) << c.what << ": a refused text keeps the focus";
        // The recorded messages keep raw sender pointers, so they are dropped before the box is
        // deleted.
        fRoot->fMessages.clear();
        delete box;
    }
}

TEST_F(EditBoxTest, TheFilterAndTheDescriptionShapeWhatCanBeTyped)
{
    Handle image = gMemoryMgr->NewEmptyHandle();
    {
        VMemResFile file(image, /*create=*/true);
        // The description is 56 bytes: five 32-bit values at the front and a 16-bit filter kind in
        // the last two bytes, 54 and 55. Of the five, 70 comes back as the command number, 5 as
        // the left edge and 80 as the width.
        std::vector<uint8_t> bytes(56, 0);
        const int32_t place[5] = {70, 5, 6, 80, 24};
        std::memcpy(bytes.data(), place, sizeof place);
        const int16_t filter = kFilterKindPositiveInteger;
        std::memcpy(bytes.data() + 54, &filter, sizeof filter);
        ASSERT_EQ(file.AddResource(kControlResourceEditBox, 400, nullptr, bytes.data(), 56), 400);
        // The command argument is 0 here, so the 70 checked below can only come from the
        // description.
        auto* box = new VEditBox(fRoot.get(), fPainter.get(), &file, 400, 0);
        EXPECT_EQ(box->GetTag(), 400);
        EXPECT_EQ(box->GetCommandNumber(), 70);
        EXPECT_EQ(box->Frame().X(), 5);
        EXPECT_EQ(box->GetWidth(), 80);
        fRoot->fCommand.SetLongValue(nullptr, 12, 1);
        box->GainFocus();
        ASSERT_NE(box->GetEditFrame(), nullptr);
        EXPECT_EQ(editboxtest::EditText(*box), "12") << "a number is shown as text";
        ASSERT_NE(box->GetField(), nullptr);
        EXPECT_NE(box->GetField()->GetInputFilter(), nullptr) << "the field's filter takes its keys";
        // With the caret after "12", the accepted keys are appended: 3 gives "123", x and the
        // minus sign change nothing, 4 gives "1234".
        box->GetEditFrame()->SetSelection(2, 2);
        Type(*box, "3x-4");
        EXPECT_EQ(editboxtest::EditText(*box), "1234") << "letters and the minus sign are refused";
        // The commit happens in CanLoseFocus, before LoseFocus is called; LoseFocus then takes the
        // edit frame away.
        EXPECT_TRUE(box->CanLoseFocus());
        EXPECT_EQ(editboxtest::CommandText(fRoot->fCommand), "1234") << "losing the focus commits";
        box->LoseFocus(nullptr);
        EXPECT_EQ(box->GetEditFrame(), nullptr);
        // The root is closed while the resource file given to the box still exists. Its destructor
        // calls Close again, so Close has to stand a second call.
        fRoot->Close();
    }
    gMemoryMgr->DisposeHandle(image);
    EXPECT_EQ(MakeInputFilter(7), nullptr);
    EXPECT_NE(MakeInputFilter(kFilterKindReal), nullptr);
}
