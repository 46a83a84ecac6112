/*
 * Checks a value that owns a private copy of a block of bytes: building it, reading it through
 * Lock and Unlock, cloning it, and what it answers when asked to act as another kind of value.
 * Most checks go through one helper that compares the size first and then the locked bytes.
 * Wherever a blob ends up empty, whether by default, bad arguments or a full heap, the tests
 * expect size 0 together with a null address, so size and data always agree.
 */
#include "framework/core/VBlob.h"

#include "framework/core/VLong.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace VBlobTest_local {

namespace {

// The size is compared before the lock, so memcmp never runs past the blob's own bytes. An empty
// blob locks to null, hence size 0 passes without looking at the address.
bool HoldsBytes(const VBlob& blob, const void* bytes, int32_t size)
{
    if (blob.GetSize() != size)
        return false;
    const void* data = blob.Lock();
    bool same = size == 0 || (data != nullptr && std::memcmp(data, bytes, size_t(size)) == 0);
    blob.Unlock();
    return same;
}

TEST(VBlobTest, HoldsACopyOfTheBytes)
{
    char source[] = "binary\0data";
    // sizeof counts the inner and the closing zero, 6 + 1 + 4 + 1 = 12 bytes, so a copy that
    // stopped at the first zero would fail.
    VBlob blob(source, sizeof source);
    source[0] = 'X';
    EXPECT_FALSE(blob.IsNull());
    EXPECT_EQ(blob.GetSize(), int32_t(sizeof source));
    EXPECT_TRUE(HoldsBytes(blob, "binary\0data", sizeof source));
}

TEST(VBlobTest, DefaultBlobIsEmptyAndNotNull)
{
    VBlob blob;
    EXPECT_FALSE(blob.IsNull());
    EXPECT_EQ(blob.GetSize(), 0);
    EXPECT_EQ(blob.Lock(), nullptr);
}

TEST(VBlobTest, BadArgumentsGiveAnEmptyBlob)
{
    struct Case {
        const void* bytes;
        int32_t size;
        const char* what;
    };
    const Case cases[] = {
        {nullptr, 10, "no bytes"},
        {"abc", -1, "negative size"},
    };
    for (const Case& c : cases) {
        VBlob blob(c.bytes, c.size);
        EXPECT_EQ(blob.GetSize(), 0) << c.what;
        EXPECT_EQ(blob.Lock(), nullptr) << c.what;
    }
}

TEST(VBlobTest, BlobWithoutMemoryIsEmpty)
{
    static char big[4096];
    // Leaves 1024 bytes of heap for a block of 4096, so the copy cannot be allocated. The limit is
    // lifted again before the checks.
    TbSetHeapLimit(TbHeapUsed() + 1024);
    VBlob blob(big, sizeof big);
    TbSetHeapLimit(0);
    EXPECT_EQ(blob.GetSize(), 0) << "the size matches the bytes held";
    EXPECT_EQ(blob.Lock(), nullptr);
}

TEST(VBlobTest, CloneCopiesTheBytes)
{
    const char bytes[] = {1, 2, 3, 0, 5};
    VBlob blob(bytes, sizeof bytes);
    std::unique_ptr<VValue> clone(blob.Clone());
    // Asserted, not just expected, because the static_cast below is only valid for a blob.
    ASSERT_EQ(clone->GetValueKind(), kValueBlob);
    auto* copy = static_cast<VBlob*>(clone.get());
    EXPECT_FALSE(copy->IsNull());
    EXPECT_TRUE(HoldsBytes(*copy, bytes, sizeof bytes));
    EXPECT_NE(copy->Lock(), blob.Lock()) << "the clone has its own block";

    VBlob empty;
    // The null flag is not carried over: the clone of a null blob is an empty one that is not
    // null.
    empty.SetNull(true);
    std::unique_ptr<VValue> emptyClone(empty.Clone());
    auto* emptyCopy = static_cast<VBlob*>(emptyClone.get());
    EXPECT_EQ(emptyCopy->GetSize(), 0);
    EXPECT_EQ(emptyCopy->Lock(), nullptr);
    EXPECT_FALSE(emptyCopy->IsNull());
}

TEST(VBlobTest, CloneKeepsTheOwnersLock)
{
    VBlob blob("abcd", 4);
    // Cloning has to read the blob's bytes while the caller holds a lock. If Clone dropped that
    // lock on its way out, the block could move and this address would go stale.
    void* locked = blob.Lock();
    std::unique_ptr<VValue> clone(blob.Clone());
    // Still locked: the address stays good through an allocation.
    std::unique_ptr<VBlob> other(new VBlob("efgh", 4));
    EXPECT_EQ(blob.Lock(), locked);
    EXPECT_EQ(std::memcmp(locked, "abcd", 4), 0);
    blob.Unlock();
}

TEST(VBlobTest, HasNoOrderAndNoConversions)
{
    VBlob a("same", 4);
    VBlob b("same", 4);
    // Equal bytes still compare as unordered, so the result cannot serve as an equality test.
    EXPECT_EQ(a.CompareTo(b), kCompareUnordered);
    EXPECT_EQ(a.CompareTo(VLong(1)), kCompareUnordered);
    EXPECT_FALSE(a.IsTypedValue());
    EXPECT_EQ(a.GetLong(), 0);
    a.SetLong(5);
    EXPECT_TRUE(HoldsBytes(a, "same", 4));
    VStr<20> text;
    // The text starts out filled, so length 0 afterwards shows that GetText empties it instead of
    // leaving it alone.
    text.FromCString("x", kSourceAnsi);
    a.GetText(text);
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(a.GetSaveSize(), 0);
}

} // namespace

} // namespace VBlobTest_local
