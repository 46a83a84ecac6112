/*
 * Checks that VObjectArray owns the objects its elements point to and deletes them when elements
 * are removed or the array is destroyed. Tracked objects write their id to the fixture's fDeleted
 * on destruction, so a test can compare which objects died and in what order. Null elements and
 * refused calls are covered as well, since neither may delete anything.
 */
#include "framework/core/VObjectArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace VObjectArrayTest_local {

namespace {

// An object that records its deletion.
class Tracked : public VObject {
public:
    // Only a reference to the list is kept, so the list must outlive the object. The fixture's
    // member does, because the arrays are local to the test bodies.
    Tracked(int id, std::vector<int>& deleted)
        : fId(id)
        , fDeleted(deleted)
    {
    }
    ~Tracked() override { fDeleted.push_back(fId); }

    int Id() const { return fId; }

private:
    int fId;
    std::vector<int>& fDeleted;
};

class VObjectArrayTest : public testing::Test {
protected:
    // Appends objects 0 .. n - 1.
    void Fill(VObjectArray& array, int n)
    {
        for (int i = 0; i < n; ++i) {
            VObject* object = new Tracked(i, fDeleted);
            // Append takes the address of the pointer and returns the new index. A failed ASSERT
            // here leaves only Fill, not the calling test.
            ASSERT_EQ(array.Append(&object), i);
        }
    }
    int IdAt(const VObjectArray& array, int32_t index) const
    {
        // The cast holds only for Tracked elements, and a null element or bad index would be
        // dereferenced.
        return static_cast<Tracked*>(array.ObjectAt(index))->Id();
    }

    std::vector<int> fDeleted;
};

TEST_F(VObjectArrayTest, DeleteRangeIsCutToTheEnd)
{
    VObjectArray array;
    Fill(array, 3);
    // Ten elements are asked for from index 1 but only two exist, so objects 1 and 2 go.
    array.DeleteRange(1, 10);
    EXPECT_EQ(fDeleted, (std::vector<int>{1, 2}));
    ASSERT_EQ(array.GetCount(), 1);
    EXPECT_EQ(IdAt(array, 0), 0);
}

TEST_F(VObjectArrayTest, RemovalsDeleteTheirObjects)
{
    struct Case {
        const char* what;
        void (*remove)(VObjectArray&);
        std::vector<int> deleted;
        int32_t count;
    };
    // Each case starts with objects 0 to 3. DeleteRange takes a start and a count, so (0, 2)
    // deletes 0 and 1. An index outside the array or a zero count does nothing.
    const Case cases[] = {
        {"DeleteAt 2", [](VObjectArray& a) { a.DeleteAt(2); }, {2}, 3},
        {"DeleteAt -1", [](VObjectArray& a) { a.DeleteAt(-1); }, {}, 4},
        {"DeleteAt 4", [](VObjectArray& a) { a.DeleteAt(4); }, {}, 4},
        {"DeleteLast", [](VObjectArray& a) { a.DeleteLast(); }, {3}, 3},
        {"DeleteRange 0 2", [](VObjectArray& a) { a.DeleteRange(0, 2); }, {0, 1}, 2},
        {"DeleteRange -1 2", [](VObjectArray& a) { a.DeleteRange(-1, 2); }, {}, 4},
        {"DeleteRange 1 0", [](VObjectArray& a) { a.DeleteRange(1, 0); }, {}, 4},
        {"RemoveAll", [](VObjectArray& a) { a.RemoveAll(); }, {0, 1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        // The array of the previous pass is destroyed after that pass's last clear and records its
        // survivors here, so the list has to be emptied again.
        fDeleted.clear();
        VObjectArray array;
        Fill(array, 4);
        c.remove(array);
        EXPECT_EQ(fDeleted, c.deleted) << c.what;
        EXPECT_EQ(array.GetCount(), c.count) << c.what;
        fDeleted.clear();
    }
}

TEST_F(VObjectArrayTest, DestroyingTheArrayDeletesEveryObject)
{
    {
        VObjectArray array;
        Fill(array, 3);
        VObject* none = nullptr;
        // The elements are now 0, null, 1, 2; destruction has to step over the null.
        array.InsertAt(&none, 1);
    }
    EXPECT_EQ(fDeleted, (std::vector<int>{0, 1, 2}));
}

TEST_F(VObjectArrayTest, NullElementsAreRemovedWithoutDeletion)
{
    VObjectArray array;
    VObject* none = nullptr;
    array.Append(&none);
    array.DeleteLast();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_TRUE(fDeleted.empty());
    EXPECT_EQ(array.ObjectAt(0), nullptr);
}

TEST_F(VObjectArrayTest, AddAndCopyFromAreRefused)
{
    VObjectArray array;
    Fill(array, 1);
    VObject* object = new Tracked(9, fDeleted);
    // A refused Add returns -1 and does not take ownership, so the test deletes the object itself,
    // which records the 9.
    EXPECT_EQ(array.Add(&object), -1);
    EXPECT_EQ(array.GetCount(), 1);
    delete object;

    VObjectArray other;
    Fill(other, 2);
    // Copied pointers would give each object two owners and a second deletion, so the call copies
    // nothing and returns 0.
    EXPECT_EQ(array.CopyFrom(other), 0);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(IdAt(array, 0), 0);
    EXPECT_EQ(fDeleted, (std::vector<int>{9})) << "nothing of either array was deleted";
}

} // namespace

} // namespace VObjectArrayTest_local
