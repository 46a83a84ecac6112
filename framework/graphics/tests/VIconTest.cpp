// Colour icons: loading by id and by name from a file or the application's
// resource file, copies, and the painter's bitmap and picture steps through
// the registered hooks.
#include "framework/graphics/VIcon.h"

#include "ColorIconSample.h"
#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/ColorIconData.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/files/VMemResFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class VIconTest : public testing::Test {
protected:
    // Id 128 is in both files with different sizes, 8 by 4 and 5 by 3, so the box of a loaded icon
    // tells which file it came from.
    void SetUp() override
    {
        fFile = MakeFile({{128, "Grow", SampleColorIcon()}, {7, "Short", std::string("\0\0\0", 3)}});
        fApp = MakeFile({{200, "AppOnly", Smaller()}, {128, "AppGrow", Smaller()}});
        SetAppResourceFile(fApp.get());
    }

    // The application file is unregistered before it is destroyed, and the files go before the
    // handles they were built on.
    void TearDown() override
    {
        SetAppResourceFile(nullptr);
        ResetIconBitmaps();
        fFile.reset();
        fApp.reset();
        for (Handle h : fImages)
            gMemoryMgr->DisposeHandle(h);
    }

    struct Resource {
        int16_t id;
        const char* name;
        std::string data;
    };

    // Builds a resource file in memory. Its handle is kept in fImages because the fixture, not the
    // file object, disposes of it.
    std::unique_ptr<VMemResFile> MakeFile(const std::vector<Resource>& resources)
    {
        Handle image = gMemoryMgr->NewEmptyHandle();
        fImages.push_back(image);
        auto file = std::make_unique<VMemResFile>(image, /*create=*/true);
        for (const Resource& r : resources) {
            VStr<63> name;
            name.FromCString(r.name, kSourceMacRoman);
            EXPECT_EQ(file->AddResource(kColorIconResourceType, r.id, &name, r.data.data(),
                          uint32_t(r.data.size())), r.id);
        }
        return file;
    }

    // The sample icon said to be 5 x 3.
    static std::string Smaller()
    {
        // Only the low bytes of the big-endian bottom and right edges change. The pixel data stays
        // as it was, which is enough for tests that look at the box.
        std::string data = SampleColorIcon();
        data[11] = 3;   // bottom
        data[13] = 5;   // right
        return data;
    }

    // Takes the length from the handle, so zero bytes in the data are compared too. The text for a
    // missing handle makes a failed load readable in the test output.
    static std::string DataOf(const VIcon& icon)
    {
        if (icon.Data() == nullptr)
            return "<none>";
        return std::string(*icon.Data(), gMemoryMgr->GetHandleSize(icon.Data()));
    }

    static void ExpectBox(const VIcon& icon, int32_t width, int32_t height, const char* where)
    {
        EXPECT_EQ(icon.X(), 0) << where;
        EXPECT_EQ(icon.Y(), 0) << where;
        EXPECT_EQ(icon.Width(), width) << where;
        EXPECT_EQ(icon.Height(), height) << where;
    }

    std::vector<Handle> fImages;
    std::unique_ptr<VMemResFile> fFile;
    std::unique_ptr<VMemResFile> fApp;
};

// The given file is searched first and the application's file second. The id is -1 when neither
// has the icon.
TEST_F(VIconTest, LoadsByIdFromTheFileOrTheApplicationsFile)
{
    const struct {
        bool useFile;
        int16_t id;
        int16_t expectedId;
        int32_t width, height;
        const char* what;
    } cases[] = {
        {true, 128, 128, 8, 4, "in the file"},
        {true, 200, 200, 5, 3, "missing in the file: the application's"},
        {false, 128, 128, 5, 3, "no file: the application's"},
        {true, 999, -1, 0, 0, "nowhere"},
    };
    for (const auto& c : cases) {
        VIcon icon(nullptr, c.useFile ? fFile.get() : nullptr, c.id);
        EXPECT_EQ(icon.GetResourceID(), c.expectedId) << c.what;
        ExpectBox(icon, c.width, c.height, c.what);
        EXPECT_EQ(icon.Data() != nullptr, c.expectedId != -1) << c.what;
    }
    VIcon icon(nullptr, fFile.get(), 128);
    EXPECT_EQ(DataOf(icon), SampleColorIcon());
    // The file is asked for the same resource again: a different handle means the icon can dispose
    // of its own without damaging the file.
    EXPECT_EQ(fFile->GetResource(kColorIconResourceType, 128, nullptr) != icon.Data(), true)
        << "the icon owns a detached handle";
}

TEST_F(VIconTest, LoadsByNameInEveryStringForm)
{
    VStr<63> grow, appOnly, nobody;
    grow.FromCString("Grow", kSourceMacRoman);
    appOnly.FromCString("AppOnly", kSourceMacRoman);
    nobody.FromCString("Nobody", kSourceMacRoman);
    const unsigned char pGrow[] = "\x04Grow";
    // The literal is split because a hex escape takes every hex digit that follows: joined, \x07A
    // would be read as one character, 0x7A.
    const unsigned char pApp[] = "\x07" "AppOnly";

    VIcon byC(nullptr, fFile.get(), "Grow");
    VIcon byP(nullptr, fFile.get(), pGrow);
    // The cast names the VString overload, as the C string and Pascal string forms have
    // constructors of their own.
    VIcon byString(nullptr, fFile.get(), static_cast<const VString&>(grow));
    for (const VIcon* icon : {&byC, &byP, &byString}) {
        EXPECT_EQ(icon->GetResourceID(), 128);
        ExpectBox(*icon, 8, 4, "found in the file");
    }

    VIcon fromApp(nullptr, fFile.get(), "AppOnly");
    VIcon fromAppP(nullptr, nullptr, pApp);
    VIcon fromAppString(nullptr, fFile.get(), static_cast<const VString&>(appOnly));
    for (const VIcon* icon : {&fromApp, &fromAppP, &fromAppString}) {
        EXPECT_EQ(icon->GetResourceID(), 200);
        ExpectBox(*icon, 5, 3, "found in the application's file");
    }

    VIcon none(nullptr, fFile.get(), static_cast<const VString&>(nobody));
    EXPECT_EQ(none.GetResourceID(), -1);
    EXPECT_EQ(none.Data(), nullptr);
    // A bare nullptr would fit several constructors, so the cast picks the C string form. A null
    // name loads nothing.
    VIcon nullName(nullptr, fFile.get(), static_cast<const char*>(nullptr));
    EXPECT_EQ(nullName.Data(), nullptr);
}

TEST_F(VIconTest, WithoutAnApplicationFileOnlyTheGivenFileCounts)
{
    SetAppResourceFile(nullptr);
    VIcon missing(nullptr, fFile.get(), 200);
    EXPECT_EQ(missing.Data(), nullptr);
    ExpectBox(missing, 0, 0, "empty");
    EXPECT_TRUE(missing.IsEmpty());
}

TEST_F(VIconTest, ShortDataGivesAnEmptyBox)
{
    // The three bytes are kept as the icon's data, so Data() alone does not prove that an icon can
    // be drawn; the box has to be checked as well.
    VIcon icon(nullptr, fFile.get(), 7);
    EXPECT_NE(icon.Data(), nullptr);
    ExpectBox(icon, 0, 0, "too short for the bounds");
}

TEST_F(VIconTest, CopyDuplicatesTheDataAtTheOrigin)
{
    VIcon original(nullptr, fFile.get(), 128);
    // Moves the original away from the corner, so that the copy's position of 0, 0 cannot have
    // been taken over from it.
    original.SetPosition(30, 40);
    VIcon copy(original);
    EXPECT_NE(copy.Data(), original.Data());
    EXPECT_EQ(DataOf(copy), DataOf(original));
    EXPECT_EQ(copy.GetResourceID(), 128);
    ExpectBox(copy, 8, 4, "copy");
}

struct HookLog {
    std::vector<std::string> calls;
    // Starts at 1, so no pretended bitmap is null and taken for one that has not been built.
    int nextBitmap = 1;
};

// Logs what the icons ask of their bitmap builders.
struct LoggingBitmaps final : IconBitmaps {
    // Must be set before an icon uses the hooks, as they write to it without a check.
    HookLog* log = nullptr;
    VIconBitmap MakeMaskBitmap(VPainter*, const ColorIconBitMap& map) override
    {
        log->calls.push_back("mask " + std::to_string(map.rowBytes) + " " + std::to_string(map.bits[0]));
        // The running number is turned into a pointer only to be compared and logged; nothing may
        // read through it.
        return reinterpret_cast<VIconBitmap>(intptr_t(log->nextBitmap++));
    }
    VIconBitmap MakeBitmapFromPixMap(VPainter*, const ColorIconPixMap& map) override
    {
        log->calls.push_back("pixmap " + std::to_string(map.pixelSize) + " " + std::to_string(map.entryCount));
        return reinterpret_cast<VIconBitmap>(intptr_t(log->nextBitmap++));
    }
    void DeleteBitmap(VIconBitmap bitmap) override { log->calls.push_back("delete " + std::to_string(intptr_t(bitmap))); }
    VPicture* RecordPicture(VIcon& icon, uint32_t color) override
    {
        log->calls.push_back("record at " + std::to_string(icon.X()) + "," + std::to_string(icon.Y()) + " over "
            + std::to_string(color));
        // Returns the icon's own address as the picture, so the test can see that the hook's
        // result is passed on unchanged.
        return reinterpret_cast<VPicture*>(&icon);
    }
};

// The logging builders, handed in for the test (they live as long as the program).
void UseLoggingBitmaps(HookLog* log)
{
    static LoggingBitmaps sBitmaps;
    sBitmaps.log = log;
    SetIconBitmaps(sBitmaps);
}

TEST_F(VIconTest, BitmapsAreBuiltOnceThroughThePainterAndReleased)
{
    HookLog log;
    UseLoggingBitmaps(&log);
    {
        VIcon icon(nullptr, fFile.get(), 128);
        icon.PrepareBitmaps(nullptr, icon.Data());
        // The mask comes first, then the one-bit image, then the colour image. Both one-bit maps
        // have rows of 2 bytes, starting with 255 (all eight bits set) and 129 (only the outer
        // two). The colour map has 8 bits a pixel and 2 table entries.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"mask 2 255", "mask 2 129", "pixmap 8 2"}));
        EXPECT_EQ(icon.MaskBitmap(), reinterpret_cast<VIconBitmap>(1));
        EXPECT_EQ(icon.OneBitBitmap(), reinterpret_cast<VIconBitmap>(2));
        EXPECT_EQ(icon.ColorBitmap(), reinterpret_cast<VIconBitmap>(3));
        // The bitmaps are already there, so this call must not reach the hooks.
        icon.PrepareBitmaps(nullptr, icon.Data());
        EXPECT_EQ(log.calls.size(), 3u) << "nothing is built twice";
        icon.ReleaseBitmaps();
        EXPECT_EQ(icon.MaskBitmap(), nullptr);
        EXPECT_EQ(log.calls.size(), 6u);
        // An empty log makes the final count clear: three entries for building again and three
        // deletions when the icon leaves the scope.
        log.calls.clear();
        icon.PrepareBitmaps(nullptr, icon.Data());
    }
    EXPECT_EQ(log.calls.size(), 6u) << "three built, three released by the destructor";
}

// Three cases build nothing: data too short to describe an icon, no data at all, and a good icon
// while no builders are registered.
TEST_F(VIconTest, DamagedDataOrNoPainterBuildsNothing)
{
    HookLog log;
    UseLoggingBitmaps(&log);
    VIcon shortIcon(nullptr, fFile.get(), 7);
    shortIcon.PrepareBitmaps(nullptr, shortIcon.Data());
    VIcon none(nullptr, fFile.get(), 999);
    none.PrepareBitmaps(nullptr, none.Data());
    EXPECT_TRUE(log.calls.empty());

    // Takes the logging builders out again, so the icon below fails for lack of builders and not
    // because of its data.
    ResetIconBitmaps();
    VIcon icon(nullptr, fFile.get(), 128);
    icon.PrepareBitmaps(nullptr, icon.Data());
    EXPECT_EQ(icon.MaskBitmap(), nullptr);
    EXPECT_EQ(icon.ColorBitmap(), nullptr);
}

TEST_F(VIconTest, MakePictureRecordsAtTheOriginAndRestoresTheCorner)
{
    VIcon icon(nullptr, fFile.get(), 128);
    icon.SetPosition(12, 34);
    EXPECT_EQ(icon.MakePicture(0xFFFFFF), nullptr) << "no painter registered";

    HookLog log;
    UseLoggingBitmaps(&log);
    // The icon stands at 12, 34 but the hook must see it at 0, 0, so the picture does not depend
    // on where the icon was placed. The colour 0x00FF00 appears in the log as 65280.
    EXPECT_EQ(icon.MakePicture(0x00FF00), reinterpret_cast<VPicture*>(&icon));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"record at 0,0 over 65280"}));
    // The move to the origin lasts only for the recording; afterwards the icon is back at its own
    // position.
    EXPECT_EQ(icon.X(), 12);
    EXPECT_EQ(icon.Y(), 34);
}

} // namespace
