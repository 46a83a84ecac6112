// Pixel data: an opaque value that is kept, never freed and never streamed.
#include "framework/graphics/VPixelData.h"

#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pixel data holds a pointer as a plain value, and these tests pass the address of a local
// variable to show it. Setting bytes leaves the value alone, a clone takes over the owner flag but
// not the value, and both stream directions answer -2.
TEST(VPixelDataTest, KeepsTheValueAndNothingElse)
{
    int token = 0;
    VPixelData data(&token, false);
    EXPECT_TRUE(data.HasData());
    EXPECT_EQ(data.GetHandle(), &token);
    EXPECT_EQ(data.GetDataKind(), 106);
    EXPECT_EQ(data.GetWidth(), 0);
    EXPECT_EQ(data.GetDataSize(), 0);
    data.SetFromBytes("abc", 3);
    EXPECT_EQ(data.GetHandle(), &token);
    EXPECT_EQ(data.DetachHandle(), &token);
    EXPECT_FALSE(data.HasData());
    // The data is destroyed as owner of a stack variable, so a destructor that freed the value
    // would break here.
    data.SetHandle(&token, true);
    EXPECT_TRUE(data.IsOwner());
}

TEST(VPixelDataTest, CloneHoldsNothingAndStreamsAreNotSupported)
{
    int token = 0;
    VPixelData data(&token, true);
    std::unique_ptr<VValue> clone(data.Clone());
    auto* pixels = dynamic_cast<VPixelData*>(clone.get());
    ASSERT_NE(pixels, nullptr);
    EXPECT_FALSE(pixels->HasData());
    EXPECT_TRUE(pixels->IsOwner());
    clone.reset();
    VPtrStream stream("\0\0\0\0", 4);
    EXPECT_EQ(stream.OpenReading(), 0);
    EXPECT_EQ(data.ReadFromStream(stream, 0), -2);
    EXPECT_EQ(data.WriteToStream(stream, kTagValue), -2);
}

} // namespace
