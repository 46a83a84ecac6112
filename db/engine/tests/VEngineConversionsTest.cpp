// The engine bridge's picture conversions: the block of the host call, the
// answers without a host, and the copy with its spare bytes.
#include "db/engine/VEngineConversions.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineDelegate.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace VEngineConversionsTest_local {

namespace {

// What the host found in the block on entry. The pointer needs its own copy because the same field
// carries the answer back.
struct Seen {
    int16_t selector = 0;
    Handle picture = nullptr;
    int32_t code = 0;
    void* pointerOnEntry = nullptr;
};
Seen sSeen;
// Only its address matters: a recognisable answer that is compared and not read as a metafile.
int sToken = 0;

int32_t ConvertingHost(int16_t selector, HostParamBlock* block)
{
    block->error = kHostErrUnknownSelector;
    if (selector != kHostSelectorConvertPicture)
        return 0;
    // Recorded before the pointer is overwritten below; the other way round, pointerOnEntry would
    // show the answer.
    sSeen = {selector, block->dataHandle, block->param2, block->pointer};
    block->error = 0;
    block->pointer = &sToken;
    return 0;
}

// The handle stays locked while its bytes are copied, since an unlocked block may move. The size
// is passed explicitly, so zero bytes inside the data are kept.
std::string Bytes(Handle h)
{
    HandleLockGuard lock(h);
    return std::string(lock.Data(), gMemoryMgr->GetHandleSize(h));
}

TEST(VEngineConversionsTest, MetafileConversionsAskTheHost)
{
    VEngine engine(ConvertingHost);
    Handle picture = gMemoryMgr->NewHandleClear(12, 0);
    EXPECT_EQ(static_cast<void*>(engine.ConvertPictToEmf(picture)), &sToken);
    EXPECT_EQ(sSeen.selector, 254);
    EXPECT_EQ(sSeen.picture, picture);
    EXPECT_EQ(sSeen.code, int32_t(FourCC("EMF ")));
    EXPECT_EQ(sSeen.pointerOnEntry, nullptr);
    EXPECT_EQ(static_cast<void*>(engine.ConvertPictToWmf(picture)), &sToken);
    EXPECT_EQ(sSeen.code, int32_t(FourCC("WMF ")));
    // A null picture gives null although this host would have answered with the token.
    EXPECT_EQ(engine.ConvertPictToEmf(nullptr), nullptr);
    gMemoryMgr->DisposeHandle(picture);
}

TEST(VEngineConversionsTest, WithoutAHostNothingIsConverted)
{
    VEngine engine(nullptr);
    Handle picture = gMemoryMgr->NewHandleClear(12, 0);
    EXPECT_EQ(engine.ConvertPictToEmf(picture), nullptr);
    EXPECT_EQ(engine.ConvertPictToWmf(picture), nullptr);
    // Stands for a metafile merely by being a non-null pointer; with no player registered nothing
    // can come of it.
    int metafile = 0;
    EXPECT_EQ(engine.ConvertPictureData(kConvertDataEmf, &metafile), nullptr) << "no player registered";
    // Two separate refusals: a kind that is not converted, given a valid picture, and then a known
    // kind without data.
    EXPECT_EQ(engine.ConvertPictureData(3, picture), nullptr);
    EXPECT_EQ(engine.ConvertPictureData(kConvertDataPict, nullptr), nullptr);
    gMemoryMgr->DisposeHandle(picture);
}

TEST(VEngineConversionsTest, PictureDataGetsSixSpareBytesCountedInItsSizeWord)
{
    VEngine engine(nullptr);
    // The first two bytes are the size word, low byte first: 12, the length of the whole array.
    // The copy must hold 12 + 6 = 18 bytes and say 18 in that word, with bytes 2 to 11 unchanged
    // and six zeros at the end.
    const char source[12] = {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Handle picture = gMemoryMgr->NewHandleFromData(source, sizeof source);
    Handle copy = engine.ConvertPictureData(kConvertDataPict, picture);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, picture);
    std::string bytes = Bytes(copy);
    ASSERT_EQ(bytes.size(), 18u);
    uint16_t sizeWord = 0;
    std::memcpy(&sizeWord, bytes.data(), 2);
    EXPECT_EQ(sizeWord, 18);
    EXPECT_EQ(bytes.substr(2, 10), std::string(source + 2, 10));
    EXPECT_EQ(bytes.substr(12), std::string(6, '\0'));
    EXPECT_EQ(Bytes(picture), std::string(source, 12)) << "the source stays as it was";
    gMemoryMgr->DisposeHandle(copy);

    class PlayingDelegate final : public NullVEngineDelegate {
    public:
        explicit PlayingDelegate(Handle picture) : fPicture(picture) {}
        // Hands out a clone, so the original stays the test's own and can be disposed of at the
        // end.
        Handle MetafileToPicture(NativeMetafile*) override { return gMemoryMgr->CloneHandle(fPicture); }
    private:
        Handle fPicture;
    } playing(picture);
    SetVEngineDelegate(playing);
    int metafile = 0;
    Handle played = engine.ConvertPictureData(kConvertDataEmf, &metafile);
    // Taken out before the assertions: a failing ASSERT returns at once and would leave the engine
    // pointing at a local delegate that is gone.
    ResetVEngineDelegate();
    ASSERT_NE(played, nullptr);
    // The played picture gets the same spare bytes: 12 + 6 = 18.
    EXPECT_EQ(gMemoryMgr->GetHandleSize(played), 18u);
    gMemoryMgr->DisposeHandle(played);
    gMemoryMgr->DisposeHandle(picture);
}

TEST(VEngineTextHandleTest, TextsGoWholeInTheAskedCharacterSet)
{
    // A text past 32,000 characters goes whole, never cut.
    const struct {
        std::string text;
    } cases[] = {{""}, {"A formula"}, {std::string(40000, 'x') + "end"}};
    for (const auto& c : cases) {
        VText text;
        text.FromChars(c.text.data(), 0, int32_t(c.text.size()), kCharSetMacRoman);
        Handle h = VEngine::MakeTextHandle(text, kCharSetMacRoman);
        // The empty text must also give a handle, one of size 0 and not null. The longest case has
        // 40000 + 3 = 40003 characters, and its ending shows that the tail arrived.
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Bytes(h), c.text) << "length " << c.text.size();
        gMemoryMgr->DisposeHandle(h);
    }
    VText accented;
    const char mac[] = "caf\x8e";   // e acute in Mac Roman
    // The length 4 leaves out the terminator. The accented character is a single byte in this set
    // and must come back as that same byte.
    accented.FromChars(mac, 0, 4, kCharSetMacRoman);
    Handle h = VEngine::MakeTextHandle(accented, kCharSetMacRoman);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), std::string(mac, 4));
    gMemoryMgr->DisposeHandle(h);
}

} // namespace

} // namespace VEngineConversionsTest_local
