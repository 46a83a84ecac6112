// Form-object records: the flags a record starts with, freeing chains with
// everything their records hold (pages, subforms, a damaged page count), and
// the attribute block's defaults and the test that disposes it.
#include "framework/util/FormObjectRecords.h"

#include "framework/util/RuntimeServiceHooks.h"

#include "framework/core/VObject.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace FormObjectRecordsTest_local {

namespace {

// Each CountedObject adds one when built and takes one off when deleted, so 0 at the end of a test
// means that all the objects it made are gone.
int32_t sLiveObjects = 0;

class CountedObject : public VObject {
public:
    CountedObject() { ++sLiveObjects; }
    ~CountedObject() override { --sLiveObjects; }
};

// Looks for leaks in two ways: sLiveObjects for the C++ objects and the toolbox heap's size for
// handles and pointers. Both have to be back at their starting values after a disposal.
class FormObjectRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and outlives the fixture, so an earlier test that left objects
        // behind would otherwise upset this one.
        sLiveObjects = 0;
        fHeapBefore = TbHeapUsed();
    }
    // The tests install hooks process-wide; putting back an empty set keeps later tests from
    // calling them.
    void TearDown() override { SetRuntimeServiceHooks(RuntimeServiceHooks {}); }

    // A record of the type holding a new object and a handle in every slot
    // its type owns.
    FormObjectRecord* Record(uint8_t type)
    {
        FormObjectRecord* record = NewFormObjectRecord(type);
        EXPECT_NE(record, nullptr);
        // Every type gets an object of its own. WithObject and WithHandles get a second one in
        // typeObject, so those two count as 2 in sLiveObjects and the others as 1.
        record->object = new CountedObject;
        auto handle = []() { return TbNewHandle(4); };
        // Fills just the slots that belong to the type. Subforms, pages and unknown types such as
        // 42 fall to the default and hold nothing here beyond their object.
        switch (type) {
        case kFormObjectWithObject:
            record->handles[0] = handle();
            record->typeObject = new CountedObject;
            break;
        case kFormObjectWithHandle:
        case kFormObjectWithHandleB:
            record->handles[0] = handle();
            break;
        case kFormObjectWithHandles:
            record->handles[0] = handle();
            record->handles[2] = handle();
            record->typeObject = new CountedObject;
            break;
        case kFormObjectPicture:
            record->picture = handle();
            break;
        default:
            break;
        }
        return record;
    }

    // Links the records in order; answers the first.
    static FormObjectRecord* Chain(std::vector<FormObjectRecord*> records)
    {
        // Testing i + 1 rather than size() - 1 keeps an empty vector from wrapping round to a huge
        // bound. The last record's next is left as NewFormObjectRecord set it.
        for (size_t i = 0; i + 1 < records.size(); ++i)
            records[i]->next = records[i + 1];
        return records.empty() ? nullptr : records.front();
    }

    // The number of entries and the last index are given separately, so a test can make them
    // disagree. The index counts from 0: two entries properly go with a last index of 1. Each
    // entry holds 3 objects (its page object and one in each of two chained records), so a page of
    // two entries has 7 with its own.
    FormObjectRecord* PageRecord(int32_t entries, int16_t lastIndex)
    {
        FormObjectRecord* page = Record(kFormObjectPage);
        // The entries sit in one pointer block, not a handle; its size is the true limit on how
        // many there are, whatever lastPageIndex says.
        page->pages = reinterpret_cast<FormPageEntry*>(
            TbNewPtrClear(entries * int32_t(sizeof(FormPageEntry))));
        for (int32_t i = 0; i < entries; ++i) {
            page->pages[i].pageObject = new CountedObject;
            page->pages[i].chain = Chain({ Record(kFormObjectWithHandle), Record(kFormObjectPicture) });
        }
        page->lastPageIndex = lastIndex;
        return page;
    }

    // Whether every block allocated since the test began was released.
    bool AllBlocksReleased() const { return TbHeapUsed() == fHeapBefore; }

    // Bytes in use on the toolbox heap at SetUp. AllBlocksReleased compares for equality, so a
    // block left over shows up whatever its kind.
    size_t fHeapBefore = 0;
};

TEST_F(FormObjectRecordsTest, ARecordStartsWithItsFlagsAndClearedFields)
{
    FormObjectRecord record;
    // With every byte at 0xAB, a field that InitFormObjectFlags fails to clear cannot pass for 0
    // by chance.
    std::memset(&record, 0xAB, sizeof record);
    InitFormObjectFlags(&record);
    const uint8_t expected[6] = { 1, 1, 0, 1, 1, 1 };
    EXPECT_EQ(std::memcmp(record.flags, expected, 6), 0);
    // Values joined by OR give 0 only if each of them is 0, so one comparison covers all four
    // edges.
    EXPECT_EQ(record.firstRect.top | record.firstRect.left | record.firstRect.bottom | record.firstRect.right, 0);
    EXPECT_EQ(record.secondRect.top | record.secondRect.right, 0);
    EXPECT_EQ(record.firstValues[0] | record.firstValues[1], 0);
    EXPECT_EQ(record.secondValues[0] | record.secondValues[1], 0);
    EXPECT_EQ(record.lastFlag, 0);
    EXPECT_EQ(record.type, 0xAB) << "the type is not a flag";
}

TEST_F(FormObjectRecordsTest, FreesAChainWithEverythingItHolds)
{
    // The nested chain hangs from the subform and is not linked into the main one, so it is freed
    // only if the disposal goes down into subforms.
    FormObjectRecord* subform = Record(kFormObjectSubform);
    subform->nested = Chain({ Record(kFormObjectWithObject), Record(kFormObjectWithHandles) });
    // One record of each kind, and one of the unknown type 42, whose object must be freed all the
    // same. Together they hold 20 objects: 7 in the page, 5 in the subform with its nested
    // records, and 8 in the other six.
    FormObjectRecord* chain = Chain({ Record(kFormObjectWithObject), Record(kFormObjectWithHandle),
        Record(kFormObjectWithHandles), Record(kFormObjectPicture), Record(kFormObjectWithHandleB),
        PageRecord(2, 1), subform, Record(42) });
    ASSERT_GT(sLiveObjects, 0);
    ASSERT_FALSE(AllBlocksReleased());

    // The hook is a lambda without captures, so it can report only through a static. A static is
    // initialised once, hence the separate assignment.
    static FormObjectRecord* sTold;
    sTold = nullptr;
    RuntimeServiceHooks hooks = {};
    hooks.debuggerForgetFormObjects = [](FormObjectRecord* first, void*) { sTold = first; };
    SetRuntimeServiceHooks(hooks);

    // DisposeFormObjects clears chain, so the head is kept to compare with what the hook was told.
    // Only the pointer's value is compared; the record behind it is gone by then.
    FormObjectRecord* first = chain;
    DisposeFormObjects(&chain);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(sTold, first);
    EXPECT_EQ(sLiveObjects, 0);
    EXPECT_TRUE(AllBlocksReleased());
}

TEST_F(FormObjectRecordsTest, SubformsStayWithTheirOwnerUnlessAsked)
{
    FormObjectRecord* nested = Chain({ Record(kFormObjectWithHandle), Record(kFormObjectWithObject) });
    FormObjectRecord* subform = Record(kFormObjectSubform);
    subform->nested = nested;
    FormObjectRecord* chain = Chain({ Record(kFormObjectPicture), subform });
    // With false, the subform record goes but its nested chain stays. The 3 objects left are 1 in
    // the WithHandle record and 2 in the WithObject record.
    DisposeFormObjectChain(&chain, false);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(sLiveObjects, 3) << "the nested records' own and typed objects";
    EXPECT_FALSE(AllBlocksReleased());
    // The subform that pointed to these records is gone, so the test's own pointer is now the only
    // way to reach and free them.
    DisposeFormObjectChain(&nested, false);
    EXPECT_EQ(sLiveObjects, 0);
    EXPECT_TRUE(AllBlocksReleased());
}

TEST_F(FormObjectRecordsTest, APageCountPastItsEntriesReadsNoFurther)
{
    // A last index of 40 claims 41 entries where the block holds 2. Disposal has to stop at the
    // end of the block and still free both real entries in full.
    FormObjectRecord* chain = PageRecord(2, 40);
    DisposeFormObjects(&chain);
    EXPECT_EQ(sLiveObjects, 0);
    EXPECT_TRUE(AllBlocksReleased());
}

TEST_F(FormObjectRecordsTest, DisposingNothingIsHarmless)
{
    // No chain, or no place for one: nothing is freed, nothing allocated,
    // and the debugger hears of no chain.
    static int32_t sTold;
    sTold = 0;
    RuntimeServiceHooks hooks = {};
    hooks.debuggerForgetFormObjects = [](FormObjectRecord*, void*) { ++sTold; };
    SetRuntimeServiceHooks(hooks);
    FormObjectRecord* none = nullptr;
    DisposeFormObjects(&none);
    DisposeFormObjectChain(&none, false);
    DisposeFormObjectChain(nullptr, true);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sTold, 0);
    EXPECT_EQ(sLiveObjects, 0);
    EXPECT_TRUE(AllBlocksReleased());

    // A chain already disposed is not disposed twice: the first call clears
    // the caller's pointer, so the second one finds nothing.
    FormObjectRecord* chain = Chain({ Record(kFormObjectPicture), Record(kFormObjectWithObject) });
    DisposeFormObjects(&chain);
    DisposeFormObjects(&chain);
    EXPECT_EQ(chain, nullptr);
    // Of all the calls in this test, just one was given a chain, so the hook has run once.
    EXPECT_EQ(sTold, 1);
    EXPECT_EQ(sLiveObjects, 0);
    EXPECT_TRUE(AllBlocksReleased());
}

// --- the attribute block ---

int16_t WordAt(Handle h, int32_t offset)
{
    // Copying the bytes works at odd offsets too, where reading through an int16_t pointer might
    // not. The offset is not checked; the caller keeps it inside the block.
    int16_t value;
    std::memcpy(&value, *h + offset, sizeof value);
    return value;
}

TEST_F(FormObjectRecordsTest, AttributesStartWithTheirDefaults)
{
    Handle attrs = NewFormObjectAttrs();
    ASSERT_NE(attrs, nullptr);
    // Checked before the reads below, which would otherwise run past a block that is too short. A
    // larger block is accepted.
    ASSERT_GE(TbGetHandleSize(attrs), kFormAttrsSize);
    EXPECT_EQ(WordAt(attrs, kFormAttrsFirstWord), -1);
    EXPECT_EQ(WordAt(attrs, kFormAttrsSecondWord), -1);
    EXPECT_EQ(WordAt(attrs, kFormAttrsThirdWord), -1);
    EXPECT_EQ((*attrs)[kFormAttrsFirstGroup], 5);
    EXPECT_EQ((*attrs)[kFormAttrsSecondGroup], 5);
    EXPECT_EQ((*attrs)[kFormAttrsOnFlag], 1);
    EXPECT_EQ((*attrs)[kFormAttrsOffFlag], 0);
    EXPECT_EQ((*attrs)[kFormAttrsName], 0);
    EXPECT_EQ((*attrs)[kFormAttrsLastName], 0);
    // An untouched block counts as default, so it is disposed and the caller's handle is cleared.
    DisposeFormObjectAttrsIfDefault(&attrs);
    EXPECT_EQ(attrs, nullptr);
}

TEST_F(FormObjectRecordsTest, AttributesAreDisposedOnlyWhileTheyHoldTheDefaults)
{
    // Each case changes one byte of a fresh block; disposed tells whether the block still passes
    // for default. Setting one byte of a word to 0 is enough to make it differ from -1. The on
    // flag passes with 7 but not with 0, so it need not be exactly 1. In the first and last flags
    // only the first byte matters, and in the second flags the second byte does. The off flag and
    // the byte after the first group are not looked at.
    const struct {
        int32_t offset;
        uint8_t value;
        bool disposed;
    } cases[] = {
        { kFormAttrsFirstWord, 0, false },
        { kFormAttrsFirstFlags, 1, false },
        { kFormAttrsFirstFlags + 1, 1, true },
        { kFormAttrsSecondFlags + 1, 1, false },
        { kFormAttrsThirdWord + 1, 0, false },
        { kFormAttrsFirstGroup, 4, false },
        { kFormAttrsFirstGroup + 1, 9, true },
        { kFormAttrsSecondGroup, 0, false },
        { kFormAttrsOnFlag, 7, true },
        { kFormAttrsOnFlag, 0, false },
        { kFormAttrsOffFlag, 1, true },
        { kFormAttrsName, 3, false },
        { kFormAttrsLastFlags, 1, false },
        { kFormAttrsLastFlags + 1, 1, true },
        { kFormAttrsLastName, 2, false },
    };
    for (const auto& c : cases) {
        Handle attrs = NewFormObjectAttrs();
        ASSERT_NE(attrs, nullptr);
        (*attrs)[c.offset] = char(c.value);
        Handle before = attrs;
        DisposeFormObjectAttrsIfDefault(&attrs);
        EXPECT_EQ(attrs == nullptr, c.disposed) << "offset " << c.offset << " value " << int(c.value);
        // A block that was kept must be the same one, not a copy, and it remains the caller's to
        // free.
        if (attrs != nullptr) {
            EXPECT_EQ(attrs, before);
            TbDisposeHandle(attrs);
        }
    }
    Handle none = nullptr;
    DisposeFormObjectAttrsIfDefault(&none);
    // Eight zero bytes are not a default block, as its words would be -1; the handle is left alone
    // and the test frees it.
    Handle small = TbNewHandleClear(8);
    DisposeFormObjectAttrsIfDefault(&small);
    EXPECT_NE(small, nullptr);
    TbDisposeHandle(small);
}

} // namespace

} // namespace FormObjectRecordsTest_local
