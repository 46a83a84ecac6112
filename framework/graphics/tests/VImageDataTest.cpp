// What all picture data shares: creation by kind, the tagged value reader,
// and the base stream form.
#include "framework/graphics/VImageData.h"

#include "PictureTestSupport.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace picturetest;

namespace {

TEST(VImageDataTest, CreateOfKindMakesEmptyDataOfTheKinds)
{
    struct Case {
        int32_t kind;
        bool made;
    };
    // Null is the expected answer for a kind without a class, zero and negative kinds included, so
    // the loop skips the remaining checks there.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {100, false}, {105, true}, {106, true},
        {0, false}, {-1, false}};
    for (const Case& c : cases) {
        std::unique_ptr<VImageData> data(VImageData::CreateOfKind(c.kind));
        EXPECT_EQ(data != nullptr, c.made) << "kind " << c.kind;
        if (data == nullptr)
            continue;
        EXPECT_EQ(data->GetDataKind(), c.kind);
        EXPECT_FALSE(data->HasData()) << "kind " << c.kind;
        EXPECT_EQ(data->GetValueKind(), kValuePicture);
        EXPECT_EQ(data->GetFirstError(), 0);
    }
}

std::string Big32(uint32_t v)
{
    // Built from a list of four chars, so zero bytes stay in the string: 10 becomes 00 00 00 0A.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(VImageDataTest, ReadTaggedChecksTheKinds)
{
    std::string picture = Fixture("minimal.pict");
    struct Case {
        const char* what;
        std::string stream;
        int16_t error;
        bool made;
    };
    // A stream holds the value kind, the data kind, a byte count and the picture's bytes, each
    // number four bytes big-endian. Kind 105 can be created, yet reading it answers -2. The last
    // case claims 500 bytes, so the fixture has to stay shorter than that for the read to run out.
    const Case cases[] = {
        {"a picture", Big32(10) + Big32(1) + Big32(uint32_t(picture.size())) + picture, 0, true},
        {"another value kind", Big32(3) + Big32(1) + Big32(0), kPictErrImport, false},
        {"a data kind without a class", Big32(10) + Big32(3) + Big32(0), kPictErrImport, false},
        {"a kind that cannot be read", Big32(10) + Big32(105) + Big32(0), -2, false},
        {"cut in the kinds", Big32(10) + std::string("\0", 1), 200, false},
        {"cut in the picture", Big32(10) + Big32(1) + Big32(500) + picture, 200, false},
    };
    for (const Case& c : cases) {
        VPtrStream in(c.stream.data(), uint32_t(c.stream.size()));
        EXPECT_EQ(in.OpenReading(), 0);
        in.SetByteOrder(kByteOrderBig, kStreamOrderHost);
        // Starts at 1, which no case expects, so a reader that leaves the error unset fails even
        // where 0 is wanted.
        int16_t error = 1;
        std::unique_ptr<VImageData> data(VImageData::ReadTagged(in, &error));
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(data != nullptr, c.made) << c.what;
    }
}

} // namespace
