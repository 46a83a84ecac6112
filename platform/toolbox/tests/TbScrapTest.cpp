// The scrap on its own, with no exchange registered: entries by type that
// replace each other, a change count, and reads that copy into a handle.
#include "platform/toolbox/TbScrap.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class TbScrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scrap and its hooks belong to the whole program, so state left by one test would
        // reach the next. The hooks go first, so that emptying the scrap does not call into an
        // exchange set up earlier.
        TbSetScrapExchangeHooks(TbScrapExchangeHooks{});
        (void)TbZeroScrap();   // emptying the program's scrap cannot fail
    }
};

std::string Read(uint32_t type)
{
    // The handle starts at three bytes, a size none of the entries read here has, so the read must
    // resize it: down to 2 for "hi", up to 4 for "data".
    OwnedHandle h(TbNewHandle(3));
    const int32_t size = TbGetScrap(h.Get(), type);
    // A negative result is an error code. Turned into text, it can be compared by the same check
    // as the contents, as in "error -102".
    if (size < 0)
        return "error " + std::to_string(size);
    EXPECT_EQ(TbGetHandleSize(h.Get()), size);
    return std::string(*h.Get(), size_t(size));
}

TEST_F(TbScrapTest, PutsReplaceTheirTypeAndZeroEmptiesAll)
{
    // Counts are compared with the value at the start, because the count is not assumed to begin
    // at zero.
    const int32_t start = TbInfoScrap();
    ASSERT_EQ(TbPutScrap(5, FourCC("TEXT"), "hello"), kTbNoErr);
    ASSERT_EQ(TbPutScrap(2, FourCC("TEXT"), "hi"), kTbNoErr);
    ASSERT_EQ(TbPutScrap(4, FourCC("abcd"), "data"), kTbNoErr);
    EXPECT_EQ(Read(FourCC("TEXT")), "hi");
    EXPECT_EQ(Read(FourCC("abcd")), "data");
    EXPECT_EQ(TbGetScrap(nullptr, FourCC("abcd")), 4) << "a null handle only measures";
    EXPECT_EQ(Read(FourCC("PICT")), "error -102");
    // Three puts give three changes: the second TEXT counts although it replaced the first, and
    // the reads in between add nothing.
    EXPECT_EQ(TbInfoScrap(), start + 3);
    EXPECT_TRUE(TbScrapInMemory());
    ASSERT_EQ(TbZeroScrap(), kTbNoErr);
    EXPECT_EQ(Read(FourCC("TEXT")), "error -102");
    EXPECT_EQ(TbInfoScrap(), start + 4);
}

TEST_F(TbScrapTest, BadPutsAreRefusedAndChangeNothing)
{
    const int32_t start = TbInfoScrap();
    EXPECT_EQ(TbPutScrap(-1, FourCC("TEXT"), "x"), kTbScrapParamErr);
    EXPECT_EQ(TbPutScrap(3, FourCC("TEXT"), nullptr), kTbScrapParamErr);
    EXPECT_EQ(TbPutScrap(0, FourCC("TEXT"), nullptr), kTbNoErr) << "no data with no size is an empty entry";
    // Zero here is the size of an entry that exists. A type with no entry would give a negative
    // error instead.
    EXPECT_EQ(TbGetScrap(nullptr, FourCC("TEXT")), 0);
    // The one accepted put is counted, the two refused ones are not.
    EXPECT_EQ(TbInfoScrap(), start + 1);
}

// An exchange that records what it was given and stands for a clipboard
// that another program can change.
struct FakeOutside {
    std::string written;
    int clears = 0;
    uint32_t changes = 0;
    std::string text;   // what the outside answers for any type
};
// The hooks below are lambdas that capture nothing, so they share their state with the test
// through this global. The test resets it before use.
FakeOutside sOutside;

TEST_F(TbScrapTest, AnOutsideChangeDropsTheEntriesAndReadsGoThroughTheExchange)
{
    sOutside = FakeOutside{};
    TbScrapExchangeHooks hooks;
    hooks.clear = [](void*) { ++sOutside.clears; };
    hooks.write = [](uint32_t, const void* data, int32_t size, void*) {
        sOutside.written.assign(static_cast<const char*>(data), size_t(size));
        return true;
    };
    // Follows the same contract as a scrap read: a null destination gets the size alone, otherwise
    // the handle is resized before the bytes are copied in. Types other than TEXT, and an empty
    // text, answer with the error for a missing type.
    hooks.read = [](uint32_t type, Handle destination, void*) -> int32_t {
        if (type != FourCC("TEXT") || sOutside.text.empty())
            return kTbNoScrapTypeErr;
        if (destination != nullptr) {
            TbSetHandleSize(destination, int32_t(sOutside.text.size()));
            std::memcpy(*destination, sOutside.text.data(), sOutside.text.size());
        }
        return int32_t(sOutside.text.size());
    };
    // The scrap learns of a foreign change by comparing this number with the one it saw before, so
    // the test plays another program by raising it.
    hooks.outsideChanges = [](void*) { return sOutside.changes; };
    TbSetScrapExchangeHooks(hooks);
    EXPECT_FALSE(TbScrapInMemory()) << "what the clipboard held at the start is read through";

    ASSERT_EQ(TbZeroScrap(), kTbNoErr);
    ASSERT_EQ(TbPutScrap(4, FourCC("PICT"), "pict"), kTbNoErr);
    EXPECT_EQ(sOutside.written, "pict");
    // The read hook refuses PICT, so these bytes can come only from the scrap's own entry.
    EXPECT_EQ(Read(FourCC("PICT")), "pict");

    const int32_t before = TbInfoScrap();
    sOutside.text = "from outside";
    ++sOutside.changes;
    // Asking for the count is enough to notice the outside change, with no read or put in between.
    EXPECT_EQ(TbInfoScrap(), before + 1);
    EXPECT_FALSE(TbScrapInMemory());
    EXPECT_EQ(Read(FourCC("PICT")), "error -102");
    EXPECT_EQ(Read(FourCC("TEXT")), "from outside");

    // A put takes the clipboard back: what came from outside goes.
    const int clears = sOutside.clears;
    ASSERT_EQ(TbPutScrap(2, FourCC("abcd"), "ab"), kTbNoErr);
    EXPECT_EQ(sOutside.clears, clears + 1);
    EXPECT_TRUE(TbScrapInMemory());
    // The outside text is still set and the read hook would still answer with it, so the error
    // shows that the scrap no longer asks the exchange.
    EXPECT_EQ(Read(FourCC("TEXT")), "error -102");
    // Takes the hooks out again so that they do not stay registered for whatever runs next.
    TbSetScrapExchangeHooks(TbScrapExchangeHooks{});
}

} // namespace
