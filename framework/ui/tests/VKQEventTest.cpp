// Events of the process queues: the three ways to make one, serial numbers,
// reference counting with null tolerated, the next link's references and
// the performed flag.
#include "framework/ui/VKQEvent.h"

#include <gtest/gtest.h>

namespace VKQEventTest_local {

namespace {

// Each field gets a value of its own, with a negative vertical position, so that a field lost or
// swapped in copying shows up.
TbEventRecord MakeRecord(int16_t what, uint32_t message, uint16_t modifiers)
{
    TbEventRecord record{};
    record.what = what;
    record.message = message;
    record.when = 1234;
    record.where.v = -5;
    record.where.h = 17;
    record.modifiers = modifiers;
    return record;
}

// Comparing field by field keeps any padding bytes out of the result.
bool SameRecord(const TbEventRecord& a, const TbEventRecord& b)
{
    return a.what == b.what && a.message == b.message && a.when == b.when && a.where.v == b.where.v
        && a.where.h == b.where.h && a.modifiers == b.modifiers;
}

// Counts its deletions and answers a chosen value from its action.
class CountingEvent : public VKQEvent {
public:
    // The counter belongs to the test and must outlive the event, because the destructor writes to
    // it.
    CountingEvent(int32_t* deleted, bool answer = false)
        : fDeleted(deleted)
        , fAnswer(answer)
    {
    }
    ~CountingEvent() override { ++*fDeleted; }
    bool Perform() override
    {
        ++fRuns;
        return fAnswer;
    }
    int32_t fRuns = 0;

private:
    int32_t* fDeleted;
    bool fAnswer;
};

TEST(VKQEventTest, EveryFormStartsWithOneReferenceNoLinkAndANewSerial)
{
    const TbEventRecord record = MakeRecord(kTbKeyDownEvent, 0x0061, kTbShiftKeyModifier);
    VKQEvent* zero = new VKQEvent();
    VKQEvent* fromRecord = new VKQEvent(record);
    VKQEvent* copied = new VKQEvent(static_cast<const VKQEvent*>(fromRecord));
    // The cast gives the null a type, which selects the form that copies from another event. A
    // null source leaves a zero record.
    VKQEvent* fromNull = new VKQEvent(static_cast<const VKQEvent*>(nullptr));

    EXPECT_TRUE(SameRecord(zero->Record(), TbEventRecord{}));
    EXPECT_TRUE(SameRecord(fromRecord->Record(), record));
    EXPECT_TRUE(SameRecord(copied->Record(), record)) << "the source's record is copied";
    EXPECT_TRUE(SameRecord(fromNull->Record(), TbEventRecord{}));

    // The array follows the order of creation, which the serial check below depends on.
    VKQEvent* const events[] = {zero, fromRecord, copied, fromNull};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i]->RefCount(), 1) << "form " << i;
        EXPECT_EQ(events[i]->GetNext(), nullptr) << "form " << i;
        EXPECT_FALSE(events[i]->IsPerformed()) << "form " << i;
        if (i > 0) {
            // Serials come from one running count, so no other event may be made between these
            // four. The copy takes a new number too, not that of its source.
            EXPECT_EQ(events[i]->Serial(), events[i - 1]->Serial() + 1) << "form " << i;
        }
    }
    EXPECT_GT(zero->Serial(), 0);
    for (VKQEvent* event : events)
        VKQEvent::Release(event);
}

TEST(VKQEventTest, RetainAndReleaseCountAndDeleteAtTheLastReference)
{
    int32_t deleted = 0;
    VKQEvent* event = new CountingEvent(&deleted);
    EXPECT_EQ(VKQEvent::Retain(event), 2);
    EXPECT_EQ(VKQEvent::Retain(event), 3);
    EXPECT_EQ(VKQEvent::Release(event), 2);
    EXPECT_EQ(VKQEvent::Release(event), 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(VKQEvent::Release(event), 0);
    // The event is gone after the last release, so only the outside counter can be asked.
    EXPECT_EQ(deleted, 1) << "deleted through the virtual destructor";
}

TEST(VKQEventTest, NullIsIgnored)
{
    EXPECT_EQ(VKQEvent::Retain(nullptr), 0);
    EXPECT_EQ(VKQEvent::Release(nullptr), 0);
}

TEST(VKQEventTest, TheNextLinkHoldsOneReference)
{
    int32_t deleted = 0;
    VKQEvent* first = new VKQEvent();
    VKQEvent* second = new CountingEvent(&deleted);
    VKQEvent* third = new VKQEvent();

    first->SetNext(second);
    EXPECT_EQ(first->GetNext(), second);
    EXPECT_EQ(second->RefCount(), 2);
    // The link already holds this event: the count must neither grow to 3 nor drop on the way and
    // delete it.
    first->SetNext(second);
    EXPECT_EQ(second->RefCount(), 2) << "linking the same event again keeps one link reference";

    first->SetNext(third);
    EXPECT_EQ(second->RefCount(), 1) << "the old next event lost the link's reference";
    EXPECT_EQ(third->RefCount(), 2);

    // The link has moved to the third event, so this was the last reference to the second.
    VKQEvent::Release(second);
    EXPECT_EQ(deleted, 1);
    first->SetNext(nullptr);
    EXPECT_EQ(third->RefCount(), 1);
    VKQEvent::Release(third);
    VKQEvent::Release(first);
}

TEST(VKQEventTest, ReleasingTheFirstOfALongChainFreesTheChain)
{
    int32_t deleted = 0;
    VKQEvent* head = new CountingEvent(&deleted);
    VKQEvent* last = head;
    // A chain this long would nest about 100000 destructor calls if each event released the next
    // from inside its own deletion, enough to exhaust an ordinary stack.
    for (int32_t i = 0; i < 100000; ++i) {
        VKQEvent* next = new CountingEvent(&deleted);
        last->SetNext(next);
        VKQEvent::Release(next);   // the link keeps it
        last = next;
    }
    VKQEvent* kept = new CountingEvent(&deleted);
    last->SetNext(kept);
    VKQEvent::Release(head);
    // The head and the 100000 events linked in the loop. The kept event is not among them, as only
    // the link's share of its two references was dropped.
    EXPECT_EQ(deleted, 100001);
    EXPECT_EQ(kept->RefCount(), 1) << "an event held elsewhere survives the chain";
    VKQEvent::Release(kept);
}

TEST(VKQEventTest, PerformAndMarkRunsTheActionOnceAndSetsTheFlag)
{
    int32_t deleted = 0;
    // The answer of the action is passed through, but the flag does not depend on it: an event
    // whose action answers false counts as performed as well.
    for (bool answer : {false, true}) {
        // The pointer keeps the derived type so that the run count can be read.
        CountingEvent* event = new CountingEvent(&deleted, answer);
        EXPECT_EQ(event->PerformAndMark(), answer);
        EXPECT_EQ(event->fRuns, 1);
        EXPECT_TRUE(event->IsPerformed());
        VKQEvent::Release(event);
    }
    VKQEvent* plain = new VKQEvent();
    EXPECT_FALSE(plain->PerformAndMark()) << "a plain event has no action";
    EXPECT_TRUE(plain->IsPerformed());
    VKQEvent::Release(plain);
}

} // namespace

} // namespace VKQEventTest_local
