// The file cache's requests (143, 144, 121): what the client's encoder
// writes, the server's decoder reads back in either wire order, the name
// keeps its field, and a payload too short for its fields is refused with
// the request left as it was.
#include "protocol/ServerFileLists.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs encoder output and hand-made bytes through the decoders of three requests. FetchOf packs a
// string into the length-prefixed name of a fetch request and NameOf unpacks it, so names are
// compared as strings. Encoder and reader must get the same swap flag, or the numbers come back
// with their bytes reversed. The refusal test fills each target before decoding, so a value that
// survives shows that nothing was written. Names given to FetchOf hold at most
// kServerFileNameField - 1 characters, because the first byte is the length.
ServerFileFetchRequest FetchOf(uint32_t kind, const std::string& name)
{
    ServerFileFetchRequest request;
    request.kind = kind;
    request.name[0] = uint8_t(name.size());
    std::memcpy(request.name + 1, name.data(), name.size());
    return request;
}

// The count comes from the length byte and not from a terminator, so a zero there gives an empty
// string whatever follows it.
std::string NameOf(const ServerFileFetchRequest& request)
{
    return std::string(reinterpret_cast<const char*>(request.name + 1), request.name[0]);
}

TEST(ServerFileRequestCodecsTest, EveryRequestRoundTripsInEitherOrder)
{
    const std::string longest(kServerFileNameField - 1, 'f');
    for (const bool swap : {false, true}) {
        const std::vector<uint8_t> list = EncodeServerFileList({0x1234}, swap);
        ASSERT_EQ(list.size(), 4u);
        WireReader listReader(list.data(), int32_t(list.size()), swap);
        ServerFileListRequest listRead;
        ASSERT_TRUE(DecodeServerFileList(listReader, int32_t(list.size()), &listRead));
        EXPECT_EQ(listRead.kind, 0x1234u);

        for (const std::string& name : {std::string("Plug.bundle"), std::string(), longest}) {
            const std::vector<uint8_t> fetch = EncodeServerFileFetch(FetchOf(5, name), swap);
            ASSERT_EQ(fetch.size(), size_t(kServerFileRequestSize));
            // The kind fills bytes 0 to 3, so the length is byte 4; as a single byte it reads the
            // same in both orders.
            EXPECT_EQ(fetch[4], name.size()) << "the name's length byte follows the kind";
            WireReader reader(fetch.data(), int32_t(fetch.size()), swap);
            ServerFileFetchRequest read;
            ASSERT_TRUE(DecodeServerFileFetch(reader, int32_t(fetch.size()), &read));
            EXPECT_EQ(reader.Remaining(), 0);
            EXPECT_EQ(read.kind, 5u);
            EXPECT_EQ(NameOf(read), name);
        }

        const std::vector<uint8_t> image = EncodeStructureImage({1}, swap);
        ASSERT_EQ(image.size(), 2u);
        WireReader imageReader(image.data(), int32_t(image.size()), swap);
        StructureImageRequest imageRead{0};
        ASSERT_TRUE(DecodeStructureImage(imageReader, int32_t(image.size()), &imageRead));
        EXPECT_EQ(imageRead.which, 1);
    }
}

TEST(ServerFileRequestCodecsTest, ShortPayloadsAreRefusedAndLongNamesCut)
{
    std::vector<uint8_t> tooLong = EncodeServerFileFetch(FetchOf(5, "x"), false);
    // Byte 4 is the length byte; the encoder wrote 1 for "x", and 200 now claims more characters
    // than the field holds.
    tooLong[4] = 200;
    const std::vector<uint8_t> fetch = EncodeServerFileFetch(FetchOf(5, "name"), false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Passed apart from the bytes, so a full buffer can stand for a shorter payload.
        int32_t length;
        int kind;   // 0 list, 1 fetch, 2 structure image
        bool accepted;
    };
    // A fetch needs the 4 bytes of its kind and the whole name field: one byte less is refused,
    // exactly that much is accepted. An oversized length byte is cut instead of refused.
    const Case cases[] = {
        {"a list request without its kind", {0, 0, 0}, 3, 0, false},
        {"a fetch whose name field is cut", fetch, 4 + kServerFileNameField - 1, 1, false},
        {"a fetch holding the part of the field that is read", fetch, 4 + kServerFileNameField, 1, true},
        {"a length byte beyond the field", tooLong, kServerFileRequestSize, 1, true},
        {"an image request without its word", {1}, 1, 2, false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), c.length, false);
        bool accepted = false;
        if (c.kind == 0) {
            ServerFileListRequest read{9};
            accepted = DecodeServerFileList(reader, c.length, &read);
            if (!accepted)
                EXPECT_EQ(read.kind, 9u) << c.what;
        } else if (c.kind == 1) {
            ServerFileFetchRequest read = FetchOf(9, "kept");
            accepted = DecodeServerFileFetch(reader, c.length, &read);
            if (!accepted)
                EXPECT_EQ(NameOf(read), "kept") << c.what;
            else
                EXPECT_LE(read.name[0], kServerFileNameField - 1) << c.what << ": cut to its field";
        } else {
            StructureImageRequest read{9};
            accepted = DecodeStructureImage(reader, c.length, &read);
            if (!accepted)
                EXPECT_EQ(read.which, 9) << c.what;
        }
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

} // namespace
