/*
 * Runs the array, chain and sorted lists through insertion, removal, uniqueness, ordering and
 * ownership, then their iterators and tree cursors. Where list kinds agree, one templated check
 * runs for each kind and a kind string labels its failures; where they differ, a test states both
 * answers side by side. Positions are 1-based throughout, and 0 serves as the answer for an absent
 * element. Ownership is observed through a static count of live objects, which tests set to zero
 * before they create what they count. The cursor tests near the end share a fixture that builds a
 * three-level tree of lists.
 */
#include "framework/core/VArrayListOf.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VSortedListOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VListOfTest_local {

namespace {

// Reads by index from 1 to the count inclusive, not through an iterator, so a failure in an
// iterator cannot disturb the checks that compare whole contents.
template <typename List>
std::vector<int32_t> Contents(const List& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= list.GetCount(); ++i)
        out.push_back(list.GetAt(i));
    return out;
}

// Elements go in one by one through AddTail, so a unique list would drop duplicates here. Tests
// that need duplicates, or a known starting list, fill first and call SetUnique afterwards.
template <typename List>
void Fill(List& list, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        list.AddTail(v);
}

// Ascending order of integers. Both comparisons answer with the sign of the stored element
// relative to the other value, so swapping the arguments would reverse the list.
class IntSortedList : public VSortedListOf<int32_t> {
public:
    int32_t Compare(const int32_t& stored, const int32_t& other) const override
    {
        return stored < other ? -1 : (stored == other ? 0 : 1);
    }
    // The key arrives untyped and is read as an int32_t, so callers of FindKey must pass the
    // address of an int32_t and not the value itself.
    int32_t CompareKey(const int32_t& stored, const void* key) const override
    {
        return Compare(stored, *static_cast<const int32_t*>(key));
    }
};

// Counts live instances, so that tests see which objects a list deleted.
class Tracked : public VObject {
public:
    // Only this constructor raises the count while the destructor lowers it, so a copied Tracked
    // would unbalance sLive. The tests therefore keep these objects by pointer.
    explicit Tracked(int id = 0)
        : fId(id)
    {
        ++sLive;
    }
    ~Tracked() override { --sLive; }
    int fId;
    // Shared by all tests in the process. A test that compares it with an absolute number sets it
    // to 0 before creating its objects.
    static int sLive;
};
int Tracked::sLive = 0;

// --- insertion positions: both list kinds ---

struct InsertCase {
    const char* name;
    int32_t index;
    std::vector<int32_t> expected;   // after inserting 9 into 1, 2, 3
};

// Each case gets a fresh list of 1, 2, 3, so the expected contents never depend on an earlier
// insertion.
template <typename List>
void CheckInsertPositions(const char* kind)
{
    // Indexes below 1 act as 1 and indexes above count + 1 act as count + 1. With three elements,
    // -5 and 0 put the 9 first, while 4 and 10 both put it last.
    const InsertCase cases[] = {
        {"zero goes to the head", 0, {9, 1, 2, 3}},
        {"negative goes to the head", -5, {9, 1, 2, 3}},
        {"one goes to the head", 1, {9, 1, 2, 3}},
        {"middle takes the index", 2, {1, 9, 2, 3}},
        {"the count puts it before the last", 3, {1, 2, 9, 3}},
        {"count + 1 appends", 4, {1, 2, 3, 9}},
        {"far beyond appends", 3 + 7, {1, 2, 3, 9}},
    };
    for (const InsertCase& c : cases) {
        List list;
        Fill(list, {1, 2, 3});
        // On success the result is the new count, not the position taken: it is 4 even when the 9
        // lands at the head.
        EXPECT_EQ(list.InsertAt(9, c.index), 4) << kind << ": " << c.name;
        EXPECT_EQ(Contents(list), c.expected) << kind << ": " << c.name;
    }
}

TEST(VListOfTest, InsertAtClipsTheIndexTheSameWayInBothKinds)
{
    CheckInsertPositions<VArrayListOf<int32_t>>("array list");
    CheckInsertPositions<VChainListOf<int32_t>>("chain list");
}

// Both kinds must treat a bad index alike: reading gives the zero element, and writing or removing
// leaves the contents untouched.
template <typename List>
void CheckOutOfRangeAccess(const char* kind)
{
    List list;
    Fill(list, {4, 5, 6});
    // With three elements the valid indexes are 1 to 3, so 0 and 4 are the nearest misses on
    // either side.
    for (int32_t index : {0, -1, 4, 100}) {
        EXPECT_EQ(list.GetAt(index), 0) << kind << " GetAt " << index;
        list.SetAt(77, index);
        list.RemoveAt(index, false);
        EXPECT_EQ(Contents(list), (std::vector<int32_t>{4, 5, 6})) << kind << " index " << index;
    }
    EXPECT_EQ(list.GetFirst(), 4) << kind;
    EXPECT_EQ(list.GetLast(), 6) << kind;
    EXPECT_EQ(list.IndexOf(6), 3) << kind;
    EXPECT_EQ(list.IndexOf(7), 0) << kind;
    // Find gives back the element and IndexOf its position. Since an absent element also reads as
    // 0, a list that holds a real 0 needs IndexOf to tell the two apart.
    EXPECT_EQ(list.Find(5), 5) << kind;
    EXPECT_EQ(list.Find(8), 0) << kind;
    // GetNext and GetPrevious take an element value, not an index: the neighbours of the value 5
    // are 6 and 4.
    EXPECT_EQ(list.GetNext(5), 6) << kind;
    EXPECT_EQ(list.GetPrevious(5), 4) << kind;
    EXPECT_EQ(list.GetNext(6), 0) << kind << ": no element after the last";
    EXPECT_EQ(list.GetPrevious(4), 0) << kind << ": no element before the first";
    list.Remove(8, false);
    EXPECT_EQ(list.GetCount(), 3) << kind << ": removing an absent element does nothing";

    List empty;
    EXPECT_TRUE(empty.IsEmpty()) << kind;
    EXPECT_EQ(empty.GetFirst(), 0) << kind;
    EXPECT_EQ(empty.GetLast(), 0) << kind;
}

TEST(VListOfTest, OutOfRangeGivesTheZeroElementOrDoesNothing)
{
    CheckOutOfRangeAccess<VArrayListOf<int32_t>>("array list");
    CheckOutOfRangeAccess<VChainListOf<int32_t>>("chain list");
}

// The array list works from the index 0 that a failed search gives, so its results follow from
// index arithmetic. The chain list has no node to work from and appends instead.
TEST(VListOfTest, AbsentReferencesDifferBetweenArrayAndChainLists)
{
    VArrayListOf<int32_t> array;
    VChainListOf<int32_t> chain;
    Fill(array, {1, 2});
    Fill(chain, {1, 2});
    array.InsertBefore(9, 42);
    chain.InsertBefore(9, 42);
    EXPECT_EQ(Contents(array), (std::vector<int32_t>{9, 1, 2})) << "an array list inserts at the head";
    EXPECT_EQ(Contents(chain), (std::vector<int32_t>{1, 2, 9})) << "a chain list appends";

    array.InsertAfter(8, 42);
    chain.InsertAfter(8, 42);
    EXPECT_EQ(array.GetFirst(), 8) << "InsertAfter an absent reference: index 0 + 1";
    EXPECT_EQ(chain.GetLast(), 8);

    // The array now holds 8, 9, 1, 2 and the chain 1, 2, 9, 8. With a reference that is present,
    // the new 7 lands directly beside the 1 in both kinds.
    array.InsertAfter(7, 1);
    chain.InsertBefore(7, 1);
    EXPECT_EQ(array.GetAt(array.IndexOf(1) + 1), 7);
    EXPECT_EQ(chain.GetAt(chain.IndexOf(1) - 1), 7);

    EXPECT_EQ(array.GetNext(42), array.GetFirst()) << "GetNext of an absent element is the first";
    EXPECT_EQ(chain.GetNext(42), 0) << "a chain list has no neighbour to give";
    // One before index 0 is out of range, hence the zero element, whereas one after index 0 was
    // the first element.
    EXPECT_EQ(array.GetPrevious(42), 0);
}

TEST(VListOfTest, UniqueListsReturnTheIndexAlreadyHeld)
{
    VArrayListOf<int32_t> array;
    VChainListOf<int32_t> chain;
    Fill(array, {5, 6, 7});
    Fill(chain, {5, 6, 7});
    array.SetUnique(true);
    chain.SetUnique(true);
    EXPECT_TRUE(array.IsUnique());

    // A refused duplicate answers with the position of the element already held: 6 sits at 2, 7 at
    // 3 and 5 at 1. The count stays 3 and the requested position is ignored.
    EXPECT_EQ(array.AddTail(6), 2);
    EXPECT_EQ(array.AddHead(7), 3);
    EXPECT_EQ(array.InsertAt(5, 3), 1);
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(chain.AddTail(6), 2);
    EXPECT_EQ(chain.AddHead(7), 3);
    EXPECT_EQ(chain.InsertAt(5, 3), 1);
    EXPECT_EQ(chain.GetCount(), 3);

    chain.InsertAfter(6, 6);
    EXPECT_EQ(Contents(chain), (std::vector<int32_t>{5, 6, 6, 7})) << "the chain's InsertAfter skips the unique test";
    EXPECT_EQ(array.AddTail(8), 4) << "new elements still go in";
}

TEST(VListOfTest, SettingUniqueKeepsDuplicatesAlreadyHeld)
{
    // Turning uniqueness on affects later insertions only; it does not search the list for
    // duplicates already in it.
    VArrayListOf<int32_t> list;
    Fill(list, {3, 3});
    list.SetUnique(true);
    EXPECT_EQ(list.GetCount(), 2);
    list.Remove(3, false);
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{3})) << "Remove takes the first equal element only";
}

// --- array list storage ---

TEST(VListOfTest, ArrayListRangesAndCounts)
{
    VArrayListOf<int32_t> list;
    Fill(list, {1, 2, 3, 4, 5});
    // The arguments are the first index, the number of elements and the keep flag, so this takes
    // out the 2 and the 3.
    list.RemoveRange(2, 2, false);
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{1, 4, 5}));
    // Index 3 exists but index 4 does not. The range is refused as a whole rather than shortened,
    // so the 5 at index 3 stays.
    list.RemoveRange(3, 2, false);
    EXPECT_EQ(list.GetCount(), 3) << "a range past the end does nothing";
    list.RemoveRange(0, 1, false);
    EXPECT_EQ(list.GetCount(), 3) << "a range before the start does nothing";

    EXPECT_TRUE(list.SetCount(5, false));
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{1, 4, 5, 0, 0})) << "new elements are zero";
    EXPECT_TRUE(list.SetCount(2, false));
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{1, 4}));
    // The third slot held a 5 before the list shrank to two elements. Growing again must clear it,
    // or the old value would reappear.
    EXPECT_TRUE(list.SetCount(3, false));
    EXPECT_EQ(list.GetAt(3), 0) << "an element dropped by SetCount does not come back";
    // A negative count acts as 0 and still reports success.
    EXPECT_TRUE(list.SetCount(-4, false));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(VListOfTest, ArrayListLockAtAndSort)
{
    VArrayListOf<int32_t> list;
    Fill(list, {30, 10, 20});
    // LockAt answers null outside 1 to 3. The single Unlock below matches the one call that
    // returned a pointer.
    EXPECT_EQ(list.LockAt(0), nullptr);
    EXPECT_EQ(list.LockAt(4), nullptr);
    // The pointer is written through before the AddTail and not used after it, so the test does
    // not depend on where the elements lie once the list has grown.
    int32_t* second = list.LockAt(2);
    ASSERT_NE(second, nullptr);
    *second = 11;
    list.AddTail(5);   // access inside the lock leaves the caller's lock in place
    list.Unlock();
    // The callback receives pointers to two elements. Comparing them, rather than subtracting,
    // cannot overflow for values far apart. The list goes in as 30, 11, 20, 5.
    list.Sort([](const void* a, const void* b) {
        int32_t x = *static_cast<const int32_t*>(a);
        int32_t y = *static_cast<const int32_t*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{5, 11, 20, 30}));
}

TEST(VListOfTest, ArrayListCopiesTheBlockAndSharesPointers)
{
    // These objects live on the stack, so the test relies on the plain list type, which never
    // deletes its elements.
    Tracked a(1);
    Tracked b(2);
    VArrayListOf<Tracked*> list;
    list.AddTail(&a);
    list.SetUnique(true);
    VArrayListOf<Tracked*> copy(list);
    copy.AddTail(&b);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetFirst(), &a) << "the copy points at the same object";
    EXPECT_TRUE(copy.IsUnique());

    VArrayListOf<Tracked*> assigned;
    assigned.AddTail(&b);
    // Assignment replaces the old contents: the list held b beforehand, yet ends with two elements
    // and not three.
    assigned = copy;
    EXPECT_EQ(assigned.GetCount(), 2);
    EXPECT_EQ(assigned.GetAt(2), &b);
}

TEST(VListOfTest, RecordsCompareByTheirFields)
{
    VArrayListOf<VChildListElement> list;
    VChainListOf<VChildListElement> chain;
    // An invented address that is never dereferenced. Comparing records needs only the pointer's
    // value.
    auto* child = reinterpret_cast<VValueMultiple*>(uintptr_t(0x1000));
    list.AddTail({3, child});
    chain.AddTail({3, child});
    EXPECT_EQ(list.IndexOf({3, child}), 1);
    EXPECT_EQ(list.IndexOf({3, nullptr}), 0);
    EXPECT_EQ(chain.IndexOf({3, child}), 1);
    // Index 2 is out of range, so the answer is a record with its fields zeroed.
    EXPECT_EQ(chain.GetAt(2).child, nullptr) << "the zero record";
}

// --- sorted lists ---

TEST(VListOfTest, SortedListInsertsEverythingInOrder)
{
    // Calls that name a position still insert by order: AddHead(9) lands after the 5, and
    // InsertAt(1, 3) puts the 1 first.
    IntSortedList list;
    list.AddTail(5);
    list.AddHead(9);
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{5, 9}));
    list.SetAt(7, 1);
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{5, 7, 9})) << "SetAt inserts rather than replaces";
    list.InsertAt(1, 3);
    list.InsertAfter(12, 1);
    list.InsertBefore(8, 12);
    list.Add(7);
    EXPECT_EQ(Contents(list), (std::vector<int32_t>{1, 5, 7, 7, 8, 9, 12}));
    EXPECT_EQ(list.IndexOf(8), 5);
    EXPECT_EQ(list.IndexOf(6), 0);
    EXPECT_EQ(list.GetNext(8), 9);
    EXPECT_EQ(list.GetPrevious(5), 1);
    int32_t key = 12;
    EXPECT_EQ(list.FindKey(&key), 7);

    // The two 7s already held stay. Adding 9 again gives its index, 6, and Remove then takes just
    // one of the 7s, leaving six elements.
    list.SetUnique(true);
    EXPECT_EQ(list.Add(9), 6);
    EXPECT_EQ(list.GetCount(), 7);
    list.Remove(7, false);
    EXPECT_EQ(list.GetCount(), 6);
}

TEST(VListOfTest, SortedListWithoutKeyOrderFindsNoKey)
{
    // Overrides Compare but not CompareKey, so FindKey answers 0 although the list does hold a 4.
    class Plain : public VSortedListOf<int32_t> {
        int32_t Compare(const int32_t& a, const int32_t& b) const override { return a < b ? -1 : (a == b ? 0 : 1); }
    } list;
    list.Add(4);
    int32_t key = 4;
    EXPECT_EQ(list.FindKey(&key), 0);
}

// --- ownership ---

struct OwnershipCase {
    const char* name;
    // Takes the common base so that one table serves every list kind; the lambdas capture nothing,
    // which lets them convert to this pointer type. The second argument is the middle of the three
    // objects.
    void (*act)(VListOf<Tracked*>& list, Tracked* second);
    int liveAfterAct;       // of 3 objects
    int liveAfterDestroy;   // the list never deletes on destruction
};

template <typename List>
void CheckOwnership(const char* kind)
{
    // The bool passed to the removals is a keep flag: true only unlinks the element, false deletes
    // it as well.
    const OwnershipCase cases[] = {
        {"destruction alone", [](VListOf<Tracked*>&, Tracked*) {}, 3, 3},
        {"RemoveAll keep", [](VListOf<Tracked*>& l, Tracked*) { l.RemoveAll(true); }, 3, 3},
        {"RemoveAll dispose", [](VListOf<Tracked*>& l, Tracked*) { l.RemoveAll(false); }, 0, 0},
        {"RemoveAt keep", [](VListOf<Tracked*>& l, Tracked*) { l.RemoveAt(2, true); }, 3, 3},
        {"RemoveAt dispose", [](VListOf<Tracked*>& l, Tracked*) { l.RemoveAt(2, false); }, 2, 2},
        {"Remove dispose", [](VListOf<Tracked*>& l, Tracked* s) { l.Remove(s, false); }, 2, 2},
        {"Remove keep", [](VListOf<Tracked*>& l, Tracked* s) { l.Remove(s, true); }, 3, 3},
        {"SetAt never disposes", [](VListOf<Tracked*>& l, Tracked*) { l.SetAt(nullptr, 1); }, 3, 3},
    };
    for (const OwnershipCase& c : cases) {
        std::vector<Tracked*> objects;
        Tracked::sLive = 0;
        {
            // The inner scope ends the list's life before the second count, which shows that
            // destruction by itself deletes nothing.
            List list;
            for (int i = 0; i < 3; ++i) {
                objects.push_back(new Tracked(i));
                list.AddTail(objects.back());
            }
            c.act(list, objects[1]);
            EXPECT_EQ(Tracked::sLive, c.liveAfterAct) << kind << ": " << c.name;
        }
        EXPECT_EQ(Tracked::sLive, c.liveAfterDestroy) << kind << ": " << c.name;
        // Free what the list left alive (the test knows which went).
        int remaining = Tracked::sLive;
        // Three survivors mean nothing was deleted, two mean the middle object went, and zero
        // leaves nothing to free. A new case that deletes a different object needs its own branch
        // here, or this would delete it twice.
        if (remaining == 3) {
            for (Tracked* t : objects)
                delete t;
        } else if (remaining == 2) {
            delete objects[0];
            delete objects[2];
        }
        EXPECT_EQ(Tracked::sLive, 0) << kind << ": " << c.name;
    }
}

// Orders by id, so the objects created as 0, 1, 2 keep that order and index 2 is the middle one,
// as in the other kinds.
class TrackedSortedList : public VSortedListPtrOf<Tracked*> {
public:
    int32_t Compare(Tracked* const& a, Tracked* const& b) const override
    {
        // The "SetAt never disposes" case inserts a null pointer into this list, so null must have
        // a place in the order: it sorts before every id used here.
        int x = a != nullptr ? a->fId : -1;
        int y = b != nullptr ? b->fId : -1;
        return x < y ? -1 : (x == y ? 0 : 1);
    }
};

TEST(VListOfTest, OwningListsDeleteOnlyOnRemovalWithoutKeep)
{
    CheckOwnership<VArrayListPtrOf<Tracked*>>("array list");
    CheckOwnership<VChainListPtrOf<Tracked*>>("chain list");
    CheckOwnership<TrackedSortedList>("sorted list");
}

TEST(VListOfTest, PlainListsNeverDelete)
{
    Tracked::sLive = 0;
    Tracked a;
    VArrayListOf<Tracked*> array;
    VChainListOf<Tracked*> chain;
    array.AddTail(&a);
    chain.AddTail(&a);
    array.RemoveAll(false);
    chain.RemoveAll(false);
    EXPECT_EQ(Tracked::sLive, 1);
}

TEST(VListOfTest, OwningArrayListRangeAndCountDispose)
{
    Tracked::sLive = 0;
    VArrayListPtrOf<Tracked*> list;
    for (int i = 0; i < 5; ++i)
        list.AddTail(new Tracked(i));
    // Five objects less two leaves three. SetCount(1, false) then deletes two more, since
    // shrinking disposes of the dropped elements just as a removal does.
    list.RemoveRange(1, 2, false);
    EXPECT_EQ(Tracked::sLive, 3);
    list.SetCount(1, false);
    EXPECT_EQ(Tracked::sLive, 1);
    // Fetched before the list is emptied with keep set; afterwards the list no longer has the
    // pointer and the test must delete the object itself.
    Tracked* last = list.GetAt(1);
    list.SetCount(0, true);
    EXPECT_EQ(Tracked::sLive, 1);
    EXPECT_EQ(list.GetCount(), 0);
    delete last;
    EXPECT_EQ(Tracked::sLive, 0);
}

// An object that leaves its registry when it is deleted.
class Registered : public VObject {
public:
    // The registry is held by reference, so it must outlive every object registered in it.
    explicit Registered(VListOf<Registered*>& registry)
        : fRegistry(registry)
    {
        fRegistry.AddTail(this);
    }
    // Keep must be true here: the object is already being destroyed, and disposing of it from its
    // own destructor would delete it a second time.
    ~Registered() override { fRegistry.Remove(this, true); }

private:
    VListOf<Registered*>& fRegistry;
};

template <typename List>
void CheckSelfRemovingElements(const char* kind)
{
    List registry;
    new Registered(registry);
    new Registered(registry);
    new Registered(registry);
    // Deleting the second object runs its destructor, which calls Remove on this same list. The
    // count must drop by one only, so the element has to be out of the list before it is deleted
    // and the nested Remove finds nothing.
    registry.RemoveAt(2, false);
    EXPECT_EQ(registry.GetCount(), 2) << kind;
    registry.RemoveAll(false);
    EXPECT_EQ(registry.GetCount(), 0) << kind;
}

TEST(VListOfTest, DisposalThatTouchesTheListFindsItConsistent)
{
    CheckSelfRemovingElements<VArrayListPtrOf<Registered*>>("array list");
    CheckSelfRemovingElements<VChainListPtrOf<Registered*>>("chain list");
}

// --- iterators ---

TEST(VListOfTest, ArrayIteratorWalksAndFallsOff)
{
    VArrayListOf<int32_t> list;
    Fill(list, {10, 20, 30});
    // Three states are told apart by index: -1 is before the first element, 0 is off the list, and
    // 1 to the count is on an element.
    std::unique_ptr<VIteratorOf<int32_t>> it = list.NewIterator(-1);
    EXPECT_EQ(it->GetIndex(), -1);
    EXPECT_EQ(it->Current(), 10) << "a fresh iterator's Current is the first element";
    EXPECT_EQ(it->GetIndex(), 1);
    EXPECT_EQ(it->Next(), 20);
    EXPECT_EQ(it->Next(), 30);
    EXPECT_EQ(it->Next(), 0) << "past the last";
    EXPECT_EQ(it->GetIndex(), 0);
    EXPECT_EQ(it->Current(), 0);
    EXPECT_EQ(it->Next(), 10) << "off the list, Next starts again";

    // Init puts the iterator back before the first element, which is why Previous can enter from
    // the end.
    it->Init(&list);
    EXPECT_EQ(it->Previous(), 30) << "before the first, Previous is the last";
    EXPECT_EQ(it->GetIndex(), 3);
    EXPECT_EQ(it->Previous(), 20);
    EXPECT_EQ(it->Previous(), 10);
    EXPECT_EQ(it->Previous(), 0);
    EXPECT_EQ(it->GetIndex(), 0);

    // SeekTo looks for an element value and SeekIndex takes a position. A position past the end
    // leaves the iterator off the list at index 0.
    it->SeekTo(20);
    EXPECT_EQ(it->GetIndex(), 2);
    it->SeekIndex(4);
    EXPECT_EQ(it->GetIndex(), 0);
    it->SeekIndex(3);
    EXPECT_EQ(it->Current(), 30);
    EXPECT_EQ(it->Last(), 30);
    EXPECT_EQ(it->First(), 10);

    VArrayListOf<int32_t> empty;
    VArrayIteratorOf<int32_t> onEmpty(&empty);
    EXPECT_EQ(onEmpty.First(), 0);
    EXPECT_EQ(onEmpty.GetIndex(), 0);
    // An iterator that was never given a list answers with the zero element.
    VArrayIteratorOf<int32_t> none;
    EXPECT_EQ(none.Next(), 0);
}

TEST(VListOfTest, ChainIteratorWalksByNode)
{
    VChainListOf<int32_t> list;
    Fill(list, {10, 20, 30, 40});
    std::unique_ptr<VIteratorOf<int32_t>> it = list.NewIterator(-1);
    EXPECT_EQ(it->Current(), 10);
    EXPECT_EQ(it->GetIndex(), -1) << "Current from before the first leaves the index";
    EXPECT_EQ(it->Next(), 20);
    EXPECT_EQ(it->GetIndex(), 0) << "Next from an index of -1 counts to 0";

    it->Init(&list);
    std::vector<int32_t> seen;
    // Stops on index 0, not on a zero element, so a stored 0 would not end the walk. It needs a
    // freshly set iterator: after a call to Current, as above, the first Next would already report
    // 0.
    for (int32_t v = it->Next(); it->GetIndex() != 0; v = it->Next())
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30, 40}));
    // This differs from the array iterator, whose Next starts again at the first element.
    EXPECT_EQ(it->Next(), 0) << "off the list it stays off";
    EXPECT_EQ(it->GetIndex(), 0);

    it->Init(&list);
    EXPECT_EQ(it->Previous(), 40);
    EXPECT_EQ(it->GetIndex(), 4);
    EXPECT_EQ(it->Previous(), 30);
    EXPECT_EQ(it->GetIndex(), 3);

    it->SeekIndex(3);
    EXPECT_EQ(it->Current(), 30);
    it->SeekIndex(2);
    EXPECT_EQ(it->Current(), 20);
    it->SeekIndex(5);
    EXPECT_EQ(it->GetIndex(), 0);
    EXPECT_EQ(it->Current(), 0);
    it->SeekTo(40);
    EXPECT_EQ(it->GetIndex(), 4);
    EXPECT_EQ(it->Current(), 40);
    it->SeekTo(41);
    EXPECT_EQ(it->GetIndex(), 0);
    EXPECT_EQ(it->Last(), 40);
    EXPECT_EQ(it->First(), 10);
    EXPECT_EQ(it->GetIndex(), 1);

    VArrayListOf<int32_t> notAChain;
    it->Init(&notAChain);
    EXPECT_EQ(it->First(), 0) << "only chain lists can be walked by node";
}

// --- element cursors ---

TEST(VListOfTest, NewCursorOnEmptyAndFilledLists)
{
    VArrayListOf<int32_t> empty;
    // The test takes ownership of the returned cursor through unique_ptr. An empty list still
    // yields a cursor, at index 0 and marked as out.
    std::unique_ptr<VItemRef> a(empty.NewItemRefAt(1, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_TRUE(a->IsOut());

    VChainListOf<int32_t> three;
    Fill(three, {1, 2, 3});
    std::unique_ptr<VItemRef> b(three.NewItemRefAt(1, 0));
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_FALSE(b->IsOut());
    EXPECT_TRUE(b->IsFirst());
    EXPECT_EQ(b->GetLevel(), 1);
    EXPECT_EQ(b->GetListTag(), -1);
    EXPECT_EQ(b->GetList(), &three);
}

TEST(VListOfTest, CursorClipsSiblingMoves)
{
    VArrayListOf<int32_t> list;
    Fill(list, {1, 2, 3});
    // The second argument is a move code passed as an integer; here it makes the 3 an index within
    // this list.
    std::unique_ptr<VItemRef> ref(list.NewItemRefAt(3, int32_t(ItemRefMove::MoveToIndex)));
    EXPECT_TRUE(ref->IsLast());
    // A move that cannot be made leaves the cursor at the nearest end and sets the out flag. The
    // next move that succeeds starts from there and clears it, so stepping back from 3 gives 2.
    ref->Step(ItemRefMove::MoveNextSibling);
    EXPECT_EQ(ref->GetIndex(), 3);
    EXPECT_TRUE(ref->IsOut());
    ref->Step(ItemRefMove::MovePreviousSibling);
    EXPECT_EQ(ref->GetIndex(), 2);
    EXPECT_FALSE(ref->IsOut());
    ref->Move(-4, ItemRefMove::MoveToIndex);
    EXPECT_EQ(ref->GetIndex(), 1);
    EXPECT_TRUE(ref->IsOut());
    ref->Step(ItemRefMove::MoveToLastDeepest);
    EXPECT_EQ(ref->GetIndex(), 3);
    ref->Step(static_cast<ItemRefMove>(99));
    EXPECT_EQ(ref->GetIndex(), 3) << "an unknown code only clears the out flag";
    EXPECT_FALSE(ref->IsOut());
    ref->Step(ItemRefMove::Ascend);
    EXPECT_TRUE(ref->IsOut()) << "nothing to ascend from at the top";
    ref->Step(ItemRefMove::Descend);
    EXPECT_TRUE(ref->IsOut()) << "no child to enter";
}

// A tree: top list A B C; B holds child x y; y holds child p.
// Depth-first: A(1) B(2) x(3) y(4) p(5) C(6).
class VListOfCursorTree : public testing::Test {
protected:
    // Values spell the path: 2 is B, 21 and 22 are x and y below it, and 221 is p below y. The
    // cursor enters B's child, steps on to y and attaches the grandchild there. The attachments
    // belong to the lists' elements and outlast this cursor, so the tests find them with new ones.
    void SetUp() override
    {
        Fill(fTop, {1, 2, 3});
        Fill(fChild, {21, 22});
        Fill(fGrandchild, {221});
        std::unique_ptr<VItemRef> at(fTop.NewItemRefAt(2, int32_t(ItemRefMove::MoveToIndex)));
        at->AttachChild(&fChild);
        at->Step(ItemRefMove::Descend);
        at->Step(ItemRefMove::MoveNextSibling);
        at->AttachChild(&fGrandchild);
    }

    // The element under the deepest cursor, and its level.
    static std::pair<int32_t, int> At(const VItemRef& ref)
    {
        // A cursor inside a child list holds an inner cursor for each level further down; the last
        // one names the element. The level is asked of the outermost cursor, which reports the
        // full depth.
        const VItemRef* d = &ref;
        while (d->GetInner() != nullptr)
            d = d->GetInner();
        // The cast is unchecked and holds because each list in this fixture stores int32_t.
        auto* list = static_cast<VListOf<int32_t>*>(d->GetList());
        return {list->GetAt(d->GetIndex()), ref.GetLevel()};
    }

    VChainListOf<int32_t> fTop;
    VArrayListOf<int32_t> fChild;
    VArrayListOf<int32_t> fGrandchild;
};

TEST_F(VListOfCursorTree, TotalCountIncludesChildren)
{
    // Three at the top, two in the child and one in the grandchild make 6; counted from the child,
    // 2 + 1 make 3.
    EXPECT_EQ(fTop.GetTotalCount(), 6);
    EXPECT_EQ(fChild.GetTotalCount(), 3);
}

TEST_F(VListOfCursorTree, MoveNextAndPreviousWalkDepthFirst)
{
    const std::vector<std::pair<int32_t, int>> order = {{1, 1}, {2, 1}, {21, 2}, {22, 2}, {221, 3}, {3, 1}};
    std::unique_ptr<VItemRef> ref(fTop.NewItemRefAt(1, 0));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(At(*ref), order[i]) << "forward step " << i;
        EXPECT_FALSE(ref->IsOut()) << "forward step " << i;
        ref->Step(ItemRefMove::MoveNext);
    }
    EXPECT_TRUE(ref->IsOut()) << "past the end";
    EXPECT_EQ(At(*ref), order.back());
    // The failed last step left the cursor on C, so the first backward check sees C again and the
    // step after it goes to p. Testing i before decrementing lets the unsigned index run from 5
    // down to 0 without wrapping.
    for (size_t i = order.size(); i-- > 0;) {
        EXPECT_EQ(At(*ref), order[i]) << "backward step " << i;
        ref->Step(ItemRefMove::MovePrevious);
    }
    EXPECT_TRUE(ref->IsOut()) << "before the start";
    EXPECT_EQ(At(*ref), order.front());
}

TEST_F(VListOfCursorTree, MoveToPositionCountsDepthFirst)
{
    const std::vector<std::pair<int32_t, int>> order = {{1, 1}, {2, 1}, {21, 2}, {22, 2}, {221, 3}, {3, 1}};
    for (int32_t position = 1; position <= 6; ++position) {
        // With 0 as the move code the number counts depth-first through the children, so position
        // 5 is p and not a fifth element of the top list.
        std::unique_ptr<VItemRef> ref(fTop.NewItemRefAt(position, 0));
        EXPECT_EQ(At(*ref), order[size_t(position - 1)]) << "position " << position;
        EXPECT_FALSE(ref->IsOut()) << "position " << position;
    }
    // The tree has six elements, so 9 leaves the cursor on the last top-level element with the out
    // flag set.
    std::unique_ptr<VItemRef> beyond(fTop.NewItemRefAt(9, 0));
    EXPECT_TRUE(beyond->IsOut());
    EXPECT_EQ(beyond->GetIndex(), 3);
}

TEST_F(VListOfCursorTree, UpMovesDescentsAndClones)
{
    std::unique_ptr<VItemRef> ref(fTop.NewItemRefAt(4, 0));   // y, level 2
    // Passes over y's own child: MoveNext would enter it and give p, whereas this move looks for a
    // sibling, finds none after y and goes on after B in the top list.
    ref->Step(ItemRefMove::MoveNextUp);
    EXPECT_EQ(At(*ref), (std::pair<int32_t, int>{3, 1})) << "past the child's end, next on the parent level";
    ref->Move(2, ItemRefMove::MoveToIndex);
    EXPECT_TRUE(ref->HasChild());
    // Takes the last element at each level until there is no child: from B to y, then to p at
    // level 3.
    ref->Step(ItemRefMove::DescendToLast);
    EXPECT_EQ(At(*ref), (std::pair<int32_t, int>{221, 3}));
    std::unique_ptr<VItemRef> copy(ref->Clone());
    EXPECT_EQ(At(*copy), (std::pair<int32_t, int>{221, 3}));
    ref->Step(ItemRefMove::Ascend);
    EXPECT_EQ(At(*ref), (std::pair<int32_t, int>{22, 2}));
    EXPECT_EQ(At(*copy), (std::pair<int32_t, int>{221, 3})) << "the clone keeps its own inner cursors";
    // Drops the inner levels as well as going to the first element, so the cursor ends on A at
    // level 1, which has no child to find.
    ref->Step(ItemRefMove::MoveToTopFirst);
    EXPECT_EQ(At(*ref), (std::pair<int32_t, int>{1, 1}));
    EXPECT_EQ(ref->FindChild(), nullptr);
}

} // namespace

} // namespace VListOfTest_local
