// Picture shapes: the box taken from the data, the three ways to make one,
// and the data they own.
#include "framework/graphics/VPicture.h"

#include "PictureTestSupport.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/VStr.h"
#include "framework/files/VMemResFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace picturetest;

namespace {

// Picture shapes are built here from ready data, from bytes with a kind number, and from a
// resource found by id or name. Whichever way is used, the box starts at 0, 0 and takes its size
// from the data, or is empty when no data could be made. The picture owns its data, so no test
// deletes it.
void ExpectBox(const VPicture& picture, int32_t width, int32_t height, const char* what)
{
    EXPECT_EQ(picture.X(), 0) << what;
    EXPECT_EQ(picture.Y(), 0) << what;
    EXPECT_EQ(picture.Width(), width) << what;
    EXPECT_EQ(picture.Height(), height) << what;
}

TEST(VPictureTest, NullDataGivesAnEmptyBox)
{
    // The cast gives the null pointer a type and so picks the constructor that takes image data.
    VPicture picture(static_cast<VImageData*>(nullptr));
    ExpectBox(picture, 0, 0, "null data");
    EXPECT_EQ(picture.GetData(), nullptr);
    EXPECT_EQ(picture.GetDisplayFormat(), kPictureDisplayDefault);
    EXPECT_EQ(picture.GetDrawingMode(), kPictureDrawCopy);
}

TEST(VPictureTest, TheBoxIsTheDataSizeAndSetDataKeepsIt)
{
    VPicture picture(new VPictData(PictHandle(Fixture("minimal.pict")), true));
    ExpectBox(picture, 200, 100, "picture");
    // The box is set when the picture is made and not worked out again, so it keeps 200 x 100 with
    // no data behind it.
    picture.SetData(nullptr);
    ExpectBox(picture, 200, 100, "after SetData");
    EXPECT_EQ(picture.GetData(), nullptr);
}

TEST(VPictureTest, FromBytesOfAKind)
{
    // 2540 hundredths of a millimetre are one inch, which makes 96 pixels.
    std::string emf = EmfBytes(0, 0, 2540, 2540);
    VPicture metafile(emf.data(), int32_t(emf.size()), 2);
    ASSERT_NE(metafile.GetData(), nullptr);
    ExpectBox(metafile, 96, 96, "metafile");
    // The same valid bytes with another kind give no data: the kind number decides, not the
    // content.
    VPicture noClass(emf.data(), int32_t(emf.size()), 3);
    EXPECT_EQ(noClass.GetData(), nullptr);
    ExpectBox(noClass, 0, 0, "kind 3");
}

TEST(VPictureTest, FromAResourceByIdOrName)
{
    std::string stored = Fixture("kq05-marker-comment.pict");
    // This block holds the resource file's image and must outlive the file, which is why the file
    // sits in an inner block.
    Handle image = gMemoryMgr->NewEmptyHandle();
    {
        VMemResFile file(image, /*create=*/true);
        VStr<63> name;
        name.FromCString("Logo", kSourceMacRoman);
        ASSERT_EQ(file.AddResource(kPictureResourceType, 200, &name, stored.data(), uint32_t(stored.size())), 200);

        VPicture byId(&file, 200, nullptr);
        ASSERT_NE(byId.GetData(), nullptr);
        ExpectBox(byId, 200, 100, "by id");
        auto* data = static_cast<VPictData*>(byId.GetData());
        Handle expected = PictHandle(stored);
        EXPECT_EQ(HandleBytes(data->GetPictHandle()), HandleBytes(expected)) << "the header words in machine order";
        gMemoryMgr->DisposeHandle(expected);
        EXPECT_TRUE(data->HasPictureMarker());

        // Id 0 was never stored, so a hit can come only from the name.
        VPicture byName(&file, 0, &name);
        ExpectBox(byName, 200, 100, "by name");
        VStr<63> other;
        other.FromCString("Other", kSourceMacRoman);
        // Resource 200 exists, so falling back to the id would find a picture here.
        VPicture missingName(&file, 200, &other);
        EXPECT_EQ(missingName.GetData(), nullptr) << "a name that is not found is not replaced by the id";
        VPicture missingId(&file, 201, nullptr);
        EXPECT_EQ(missingId.GetData(), nullptr);
        ExpectBox(missingId, 0, 0, "missing");
        VPicture noFile(nullptr, 200, nullptr);
        EXPECT_EQ(noFile.GetData(), nullptr);
    }
    gMemoryMgr->DisposeHandle(image);
}

} // namespace
