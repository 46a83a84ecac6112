// The handle storage of the byte text strings: copies, failed copies and the
// sizes an emptied handle is cut to.
#include "framework/core/ByteTextStorage.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ByteTextStorageTest_local {

namespace {

// Lifts the heap cap however the test ends.
struct HeapLimitReset {
    ~HeapLimitReset() { TbSetHeapLimit(0); }
};

// Puts text into the storage without its terminating zero. SetLength has to come before Lock,
// because it sizes the handle that the copy writes into. A failed ASSERT_TRUE leaves just this
// helper, so the calling test goes on with the old text.
void Fill(ByteTextStorage& storage, const char* text)
{
    int32_t length = int32_t(std::strlen(text));
    ASSERT_TRUE(storage.SetLength(length));
    std::memcpy(storage.Lock(), text, size_t(length));
    storage.Unlock();
}

// Reads back by stored length, not up to a zero byte. The string is built while the handle is
// locked, and the pointer is not used after Unlock.
std::string Text(const ByteTextStorage& storage)
{
    std::string text(static_cast<const char*>(storage.Lock()), size_t(storage.Length()));
    storage.Unlock();
    return text;
}

TEST(ByteTextStorageTest, CopiesOwnTheirHandle)
{
    ByteTextStorage source(/*newBytes=*/2, /*emptiedBytes=*/2);
    Fill(source, "abc");
    ByteTextStorage copy(source);
    EXPECT_NE(copy.TextHandle(), source.TextHandle());
    EXPECT_EQ(Text(copy), "abc");

    // CopyFrom is tried on a target that already holds text, and the source is changed afterwards
    // to show that no bytes are shared.
    ByteTextStorage target(0, 1);
    Fill(target, "xy");
    ASSERT_TRUE(target.CopyFrom(source));
    Fill(source, "changed");
    EXPECT_EQ(Text(target), "abc") << "the copy does not follow the source";
}

TEST(ByteTextStorageTest, FailedCopyLeavesTheTextAsItWas)
{
    ByteTextStorage source(0, 1);
    Fill(source, "a text long enough to need a block of its own");
    ByteTextStorage target(0, 1);
    Fill(target, "kept");
    Handle before = target.TextHandle();
    {
        // The inner block ends the cap before the checks below, which allocate strings themselves.
        HeapLimitReset reset;
        // With the cap at the bytes already in use, the larger block the copy needs cannot be had.
        TbSetHeapLimit(TbHeapUsed());
        EXPECT_FALSE(target.CopyFrom(source));
    }
    EXPECT_EQ(target.TextHandle(), before);
    EXPECT_EQ(Text(target), "kept");
}

TEST(ByteTextStorageTest, ClearWithShrinkCutsTheHandleToTheEmptiedSize)
{
    const struct {
        uint32_t newBytes;
        uint32_t emptiedBytes;
    } cases[] = {{0, 1}, {2, 2}};
    for (const auto& c : cases) {
        ByteTextStorage storage(c.newBytes, c.emptiedBytes);
        EXPECT_EQ(gMemoryMgr->GetHandleSize(storage.TextHandle()), c.newBytes);
        EXPECT_EQ(*static_cast<const char*>(storage.Lock()), 0) << "an empty text reads as a zero byte";
        storage.Unlock();
        Fill(storage, "text");
        storage.Clear(/*shrink=*/false);
        EXPECT_EQ(storage.Length(), 0);
        // Four characters of "text" and one byte more make 5.
        EXPECT_EQ(gMemoryMgr->GetHandleSize(storage.TextHandle()), 5u) << "without shrink the handle stays";
        storage.Clear(/*shrink=*/true);
        EXPECT_EQ(gMemoryMgr->GetHandleSize(storage.TextHandle()), c.emptiedBytes)
            << "emptied size " << c.emptiedBytes;
    }
}

} // namespace

} // namespace ByteTextStorageTest_local
