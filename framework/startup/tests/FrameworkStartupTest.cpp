// The framework's start-up and shutdown: every global service made in
// order and released again, the layers above called at their steps, the
// program's resource file feeding the boolean texts and the file types, and
// the engine bridge started and stopped through the engine services.
#include "framework/startup/FrameworkStartup.h"

#include "framework/core/BlockHeap.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VCursor.h"
#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VText.h"
#include "framework/core/VTip.h"
#include "framework/core/tests/ProgramFileServices.h"
#include "framework/core/tests/SystemTestSupport.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/VMacResFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace systemtest;

namespace {

// The text goes through a fixed 256-byte buffer, which is ample for the words of a few letters
// that these tests compare.
std::string Ansi(const VString& text)
{
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return bytes;
}

// The steps of the layers above, in the order they ran, and what each saw.
std::vector<std::string> sSteps;

void Record(const char* step)
{
    // An entry is marked when the clipboard object does not exist at the moment of the step.
    // Comparing the whole list with plain names therefore checks two things at once: the order of
    // the steps, and that the start-up steps run after the clipboard is made and the shutdown
    // steps before it is released.
    std::string entry = step;
    if (gClipScrap == nullptr)
        entry += " (no clipboard)";
    sSteps.push_back(entry);
}

// Answers true for every slot and overrides every step, so that a step the framework skips,
// repeats or moves shows up as a difference in sSteps.
struct RecordingLayers final : VFrameworkLayers {
    bool Fills(Slot) const override { return true; }
    void InitDrawingLayer() override { Record("drawing"); }
    void CreateMenuObjectArray() override { Record("menu objects"); }
    void InstallMainWindowProc() override { Record("window procedure"); }
    void InitOleAndRichEdit() override { Record("rich text"); }
    int32_t InitQuickTime() override
    {
        Record("movies");
        // Zero becomes gQuickTimeVersion, which is why the system object is expected to report no
        // movie support with these layers.
        return 0;
    }
    void CreateSharedFrameTextEdit() override { Record("text editor"); }
    void ReleaseQuickTime() override { Record("release movies"); }
    void FreeTextEditorOffscreen() override { Record("free offscreen"); }
    void UnloadRichEdit() override { Record("unload rich text"); }
    void RestoreMainWindowProc() override { Record("restore window procedure"); }
    void DeleteMenuObjects() override { Record("delete menu objects"); }
    void ReleaseLooks() override { Record("release looks"); }
    void DeleteSharedFrameTextEdit() override { Record("delete text editor"); }
};
// SetFrameworkLayers keeps only the address, so the object has static storage and is still there
// when TearDown runs the shutdown steps.
RecordingLayers sRecordingLayers;

// The program's resource file of the tests: the boolean texts and one
// file type, stored as the resource compiler stores them (big-endian).
class FrameworkStartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The list is shared by all tests of this program, so entries of an earlier test would
        // otherwise spoil the comparison.
        sSteps.clear();
        BigEndian map;
        // One file type: its code, its alias and its extension, then the flag word. The extension
        // is stored as "txt " but is looked up below as "TXT" with a zero in the fourth place, so
        // loading has to change both the case and the padding.
        map.Word(1).Long(FourCC("TEXT")).Long(FourCC("ttxt")).Long(FourCC("txt ")).Word(0x8000);
        // The false text comes first and the true text second. French words are used because they
        // differ from the built-in "True" and "False", which shows where an answer came from.
        WriteResourceFile(fFolder.PathOf("ResKQ.RSR"),
            {{FourCC("STR#"), 9003, "", StringList({"Faux", "Vrai"})},
                {FourCC("FMAP"), 128, "", map.Bytes()}});
        SetProgramResourceFile(fFolder.PathOf("ResKQ.RSR").c_str());
        // Start-up keeps a memory manager that already exists, and one test clears the global, so
        // the value found here is remembered and put back by TearDown.
        fMemoryMgr = gMemoryMgr;
        // The services have to be in place before FrameworkStartup, which starts the bridge
        // through them.
        SetEngineServices(&fServices);
    }
    void TearDown() override
    {
        // The shutdown comes first because it still calls the layers and stops the bridge through
        // the engine services; both are withdrawn only afterwards. When the test has already shut
        // the framework down, this call returns at once.
        FrameworkShutdown();
        ResetFrameworkLayers();
        SetProgramResourceFile(nullptr);
        gMemoryMgr = fMemoryMgr;
        SetEngineServices(nullptr);
    }

    ScratchFolder fFolder;
    VMemoryMgr* fMemoryMgr = nullptr;
    ProgramFileServices fServices;
};

TEST_F(FrameworkStartupTest, ShutdownWithoutStartupDoesNothing)
{
    FrameworkShutdown();
    EXPECT_FALSE(IsFrameworkStarted());
    EXPECT_EQ(gMemoryMgr, fMemoryMgr);
    EXPECT_EQ(gBlockHeap, nullptr);
}

TEST_F(FrameworkStartupTest, StartupMakesEveryServiceAndShutdownReleasesThem)
{
    SetFrameworkLayers(sRecordingLayers);
    FrameworkStartup(nullptr, -2);
    ASSERT_TRUE(IsFrameworkStarted());
    EXPECT_NE(gBlockHeap, nullptr);
    EXPECT_EQ(gMemoryMgr, fMemoryMgr) << "the manager that exists is kept";
    EXPECT_NE(gIntlManagerRoot, nullptr);
    EXPECT_EQ(fServices.Starts(), 1) << "the engine bridge starts once";
    EXPECT_EQ(fServices.Stops(), 0);
    ASSERT_NE(gSystem, nullptr);
    EXPECT_NE(gCursor, nullptr);
    ASSERT_NE(gTip, nullptr);
    EXPECT_FALSE(gTip->IsShowing());
    ASSERT_NE(gClipScrap, nullptr);
    EXPECT_EQ(gClipScrap->FlavorRegistrations(kClipKindPicture), 1);
    EXPECT_EQ(gFrameworkStartedMarker, kFrameworkStartedMarker);
    EXPECT_FALSE(gSystem->IsQuickTimeAvailable());
    const std::vector<std::string> started = {"drawing", "menu objects", "window procedure",
        "rich text", "movies", "text editor"};
    EXPECT_EQ(sSteps, started);

    // The keyboard start made dialect 0 current.
    VIntlMgr* current = GetCurrentIntlMgrGlobal();
    EXPECT_NE(current, nullptr);
    if (current != nullptr)
        current->Release();

    // The program's resource file is the framework's current resource file,
    // and its resources reach the text forms and the file layer.
    ASSERT_NE(FrameworkResourceFile(), nullptr);
    EXPECT_TRUE(FrameworkResourceFile()->IsOpen());
    VText text;
    BooleanValueText(true, text);
    EXPECT_EQ(Ansi(text), "Vrai");
    BooleanValueText(false, text);
    EXPECT_EQ(Ansi(text), "Faux");
    EXPECT_EQ(FileExtensionForType(FourCC("TEXT")), FourCC("TXT\0"));
    EXPECT_EQ(FileTypeForExtension(FourCC("TXT\0")), FourCC("TEXT"));
    EXPECT_EQ(FileAliasForType(FourCC("TEXT")), FourCC("ttxt"));
    EXPECT_TRUE(FileTypeFlag(FourCC("TEXT")));
    EXPECT_EQ(gSystem->CountFileTypes(), 2);

    // The pointer is a reliable sign: a repeated creation would build the new system object before
    // destroying the old one, so the address would have to differ.
    VSystem* system = gSystem;
    FrameworkStartup(nullptr, -2);
    EXPECT_EQ(gSystem, system) << "a second start-up does nothing";

    // Drops the start-up entries so that only the shutdown steps are compared.
    sSteps.clear();
    FrameworkShutdown();
    const std::vector<std::string> stopped = {"release movies", "free offscreen", "unload rich text",
        "restore window procedure", "delete menu objects", "release looks", "delete text editor"};
    EXPECT_EQ(sSteps, stopped) << "the layers go while the framework's objects still exist";
    EXPECT_FALSE(IsFrameworkStarted());
    EXPECT_EQ(gBlockHeap, nullptr);
    EXPECT_EQ(gMemoryMgr, fMemoryMgr) << "a manager the start-up did not make stays";
    EXPECT_EQ(gIntlManagerRoot, nullptr);
    EXPECT_EQ(fServices.Stops(), 1) << "the engine bridge stops";
    EXPECT_EQ(gSystem, nullptr);
    EXPECT_EQ(gCursor, nullptr);
    EXPECT_EQ(gTip, nullptr);
    EXPECT_EQ(gClipScrap, nullptr);
    EXPECT_EQ(gFrameworkStartedMarker, 0);
    BooleanValueText(true, text);
    EXPECT_EQ(Ansi(text), "True") << "the text forms' own answers are back";
    EXPECT_EQ(FileExtensionForType(FourCC("TEXT")), 0u);
}

TEST_F(FrameworkStartupTest, AMemoryManagerIsMadeWhenNoneExists)
{
    // Only the global is cleared; the manager itself remains reachable through fMemoryMgr.
    // Start-up now makes its own and owns it, so the shutdown deletes that one and leaves the
    // global null.
    gMemoryMgr = nullptr;
    FrameworkStartup(nullptr, -2);
    ASSERT_NE(gMemoryMgr, nullptr);
    EXPECT_NE(gMemoryMgr, fMemoryMgr);
    FrameworkShutdown();
    EXPECT_EQ(gMemoryMgr, nullptr);
}

TEST_F(FrameworkStartupTest, MoviesCountWhenTheirLayerGivesAVersion)
{
    // The object lives only as long as the test body, so the shutdown has to be called here; the
    // one in TearDown would come after its destruction.
    struct Movies final : VFrameworkLayers {
        bool Fills(Slot slot) const override { return slot == Slot::kInitQuickTime; }
        int32_t InitQuickTime() override { return 7; }
    } movies;
    SetFrameworkLayers(movies);
    FrameworkStartup(nullptr, -2);
    ASSERT_NE(gSystem, nullptr);
    EXPECT_TRUE(gSystem->IsQuickTimeAvailable());
    FrameworkShutdown();
    EXPECT_EQ(gQuickTimeVersion, 0);
}

TEST_F(FrameworkStartupTest, TheBridgeGetsTheEntryPointAndTheTextFormsStayTheirOwn)
{
    // A lambda without captures converts to a plain function pointer, so the same value can be
    // compared in the global and in the services.
    const VHostEntryPoint host = [](int16_t, HostParamBlock* block) {
        block->error = 0;
        block->longValue = 99;
        return int32_t(0);
    };
    FrameworkStartup(host, -2);
    EXPECT_EQ(gHostEntryPoint, host);
    EXPECT_EQ(fServices.EntryPoint(), host);

    // Services that answer no host leave the conversions to the text forms.
    VText text;
    text.FromAnsiCString("1:02:03");
    // 1 * 3600 + 2 * 60 + 3 = 3723 seconds. HasHost decides whether start-up sets the time hook,
    // so an entry point passed to FrameworkStartup is not enough to redirect the conversion.
    EXPECT_EQ(EngineTextToTime(text), 3723) << "read by the text forms themselves";

    FrameworkShutdown();
    EXPECT_EQ(gHostEntryPoint, nullptr);
}

} // namespace
