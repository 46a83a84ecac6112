// The event queue and its iterator: references held by the queue, order,
// filtering by mask, taking events out anywhere in the queue, and the end of
// an iteration.
#include "framework/ui/VKQEventQueue.h"

#include "framework/ui/VKQEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace VKQEventQueueTest_local {

namespace {

// The braces zero the record, so an event differs from a blank one only in its kind and message.
// The caller owns the one reference a new event starts with and must release it.
VKQEvent* NewEvent(int16_t what, uint32_t message = 0)
{
    TbEventRecord record{};
    record.what = what;
    record.message = message;
    return new VKQEvent(record);
}

// Appends events of the kinds, numbered 0, 1, ... in their message; the
// queue holds the only reference.
void Fill(VKQEventQueue& queue, const std::vector<int16_t>& kinds)
{
    // Numbering restarts at 0 on each call, so a second Fill on the same queue appends another
    // event 0. The tests use this to recognise the late arrivals: {0, 1} followed by Fill of one
    // event reads {0, 1, 0}.
    uint32_t number = 0;
    for (int16_t kind : kinds) {
        VKQEvent* event = NewEvent(kind, number++);
        queue.Append(event);
        // Append took its own reference, so the count is 2 here. Dropping the creator's share
        // leaves the event to the queue alone.
        VKQEvent::Release(event);
    }
}

// The message numbers of the queue's events, head to tail.
std::vector<uint32_t> Numbers(const VKQEventQueue& queue)
{
    std::vector<uint32_t> numbers;
    // The walk takes no references, so the queue must not change while it runs.
    for (const VKQEvent* event = queue.Head(); event != nullptr; event = event->GetNext())
        numbers.push_back(event->Record().message);
    return numbers;
}

// The kinds an iterator visits.
std::vector<int16_t> VisitedKinds(VKQEventQueue& queue, uint16_t mask)
{
    std::vector<int16_t> kinds;
    // A new iterator already stands on the first matching event, so Current is read before the
    // first Next.
    for (VKQEventIterator it(&queue, mask); it.Current() != nullptr; it.Next())
        kinds.push_back(it.Current()->Record().what);
    return kinds;
}

// --- queue ---

TEST(VKQEventQueueTest, AppendThenPopGivesBackTheEventWithTheQueuesReference)
{
    VKQEventQueue queue;
    VKQEvent* event = NewEvent(kTbKeyDownEvent);
    queue.Append(event);
    // One reference belongs to this test, the other to the queue.
    EXPECT_EQ(event->RefCount(), 2);
    EXPECT_EQ(queue.Head(), event);
    EXPECT_EQ(queue.Tail(), event);

    // Popping hands the queue's reference to the caller instead of releasing it. The count
    // therefore stays 2 and two releases are due, one for the pop and one for NewEvent.
    EXPECT_EQ(queue.PopFront(), event);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    EXPECT_EQ(event->RefCount(), 2) << "the popped event carries the queue's reference";
    VKQEvent::Release(event);
    EXPECT_EQ(event->RefCount(), 1) << "back to the count it had before appending";
    VKQEvent::Release(event);
}

TEST(VKQEventQueueTest, EventsComeOutInTheOrderTheyWentIn)
{
    VKQEventQueue queue;
    Fill(queue, {1, 2, 3, 4});
    EXPECT_EQ(queue.GetCount(), 4);
    // Fill gave up its own references, so the second event lives only by the link from the head.
    EXPECT_EQ(queue.Head()->GetNext()->RefCount(), 1) << "each link holds one reference";
    for (uint32_t expected = 0; expected < 4; ++expected) {
        VKQEvent* event = queue.PopFront();
        ASSERT_NE(event, nullptr) << expected;
        EXPECT_EQ(event->Record().message, expected);
        EXPECT_EQ(event->GetNext(), nullptr) << "a popped event keeps no link";
        // The popped event has lost its link, yet the event after it must stay alive as the new
        // head. On the first pass event 0 comes out with a count of 1, and 3 - 0 = 3 events
        // remain.
        EXPECT_EQ(event->RefCount(), 1);
        VKQEvent::Release(event);
        EXPECT_EQ(queue.GetCount(), int32_t(3 - expected));
    }
    EXPECT_EQ(queue.PopFront(), nullptr);
}

TEST(VKQEventQueueTest, NullIsNotAppended)
{
    VKQEventQueue queue;
    queue.Append(nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.PopFront(), nullptr);
}

TEST(VKQEventQueueTest, TheQueueReleasesItsEventsWhenDeleted)
{
    VKQEvent* kept = NewEvent(kTbKeyDownEvent);
    {
        VKQEventQueue queue;
        Fill(queue, {1, 2});
        // The kept event goes between others, so the queue's deletion has to cut both the link to
        // it and the link from it.
        queue.Append(kept);
        Fill(queue, {3});
        EXPECT_EQ(kept->RefCount(), 2);
    }
    EXPECT_EQ(kept->RefCount(), 1);
    // The surviving event must not point on to event 3 of the queue, which is gone by now.
    EXPECT_EQ(kept->GetNext(), nullptr);
    VKQEvent::Release(kept);
}

TEST(VKQEventQueueTest, UnlinkingTheTailMakesThePreviousEventTheTail)
{
    VKQEventQueue queue;
    Fill(queue, {1, 1, 1});
    VKQEvent* middle = queue.Head()->GetNext();
    VKQEvent* last = queue.Tail();
    // Without this reference the unlinking would delete the event, and its count could not be read
    // afterwards.
    VKQEvent::Retain(last);
    queue.UnlinkAfter(last, middle);
    EXPECT_EQ(queue.Tail(), middle);
    EXPECT_EQ(last->RefCount(), 1) << "the link's reference is gone, the caller's remains";
    // Appending again proves that the tail really moved: the new event 0 must hang on the middle
    // event to show up in the walk.
    Fill(queue, {1});
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{0, 1, 0}));
    VKQEvent::Release(last);
}

TEST(VKQEventQueueTest, UnlinkingAfterAnEventThatDoesNotPrecedeItChangesNothing)
{
    VKQEventQueue queue;
    Fill(queue, {1, 1, 1});
    VKQEvent* first = queue.Head();
    // The first event is followed by event 1, not by the tail, so this pair does not match and
    // nothing may be cut.
    queue.UnlinkAfter(queue.Tail(), first);
    queue.UnlinkAfter(nullptr, first);
    // Null as the previous event does not mean the start of the queue: the head stays where it is.
    queue.UnlinkAfter(first, nullptr);
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{0, 1, 2}));
}

// --- iterator: masks ---

TEST(VKQEventIteratorTest, TheMaskSelectsKinds)
{
    const std::vector<int16_t> kinds = {0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 23, 38, 39, 40};
    struct Case {
        uint16_t mask;
        std::vector<int16_t> accepted;
    };
    // Bit n of the mask selects kind n, so 0x000E (8 + 4 + 2) takes kinds 1, 2 and 3. Kind 23 goes
    // by bit 10 instead. Kinds 38 to 40 pass only with the mask for every event; neither 0xFFFE
    // nor 0x7FFF lets them through.
    const Case cases[] = {
        {0x0000, {}},
        {0x0002, {1}},
        {0x000E, {1, 2, 3}},
        {0x0038, {3, 4, 5}},
        {0x8000, {15}},
        {0x0400, {10, 23}},   // bit 10 serves kind 10 and the high-level events
        {0x0001, {0}},
        {0xFFFE, {1, 2, 3, 4, 5, 6, 8, 10, 15, 23}},   // never the program's own kinds
        {0x7FFF, {0, 1, 2, 3, 4, 5, 6, 8, 10, 23}},
        {kKQEveryEventMask, kinds},   // the wheel kinds 38 and 39 too
    };
    // One queue serves all the cases, because visiting without taking leaves it unchanged.
    VKQEventQueue queue;
    Fill(queue, kinds);
    for (const Case& c : cases)
        EXPECT_EQ(VisitedKinds(queue, c.mask), c.accepted) << "mask 0x" << std::hex << c.mask;
}

TEST(VKQEventIteratorTest, AnEmptyOrMissingQueueHasNoCurrentEvent)
{
    VKQEventQueue queue;
    VKQEventIterator empty(&queue, kKQEveryEventMask);
    EXPECT_EQ(empty.Current(), nullptr);
    EXPECT_EQ(empty.Take(), nullptr);
    VKQEventIterator none(nullptr, kKQEveryEventMask);
    none.Next();
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_EQ(none.Take(), nullptr);
}

// --- iterator: taking events ---

TEST(VKQEventIteratorTest, TakingEveryMatchingEventKeepsTheOthersInOrder)
{
    VKQEventQueue queue;
    Fill(queue, {kTbKeyDownEvent, kTbMouseDownEvent, kTbKeyDownEvent, kTbMouseUpEvent, kTbKeyDownEvent});
    std::vector<uint32_t> taken;
    // Take steps back to the event before the taken one, or to none at the head, so the Next of
    // the loop skips nothing. After event 2 is taken, event 1 is current although it does not
    // match the mask, and Next passes 3 to reach 4.
    for (VKQEventIterator it(&queue, 1u << kTbKeyDownEvent); it.Current() != nullptr; it.Next()) {
        VKQEvent* event = it.Take();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->RefCount(), 1) << "the caller holds the only reference";
        EXPECT_EQ(event->GetNext(), nullptr);
        taken.push_back(event->Record().message);
        VKQEvent::Release(event);
    }
    EXPECT_EQ(taken, (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(queue.Tail()->Record().message, 3u) << "the tail moved back to the last kept event";
    // A tail still pointing at the taken event 4 would lose this one.
    Fill(queue, {kTbKeyDownEvent});
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{1, 3, 0}));
}

TEST(VKQEventIteratorTest, TakingTheHeadLetsNextStartAgainAtTheNewHead)
{
    VKQEventQueue queue;
    Fill(queue, {1, 1, 1});
    VKQEventIterator it(&queue, kKQEveryEventMask);
    VKQEvent* first = it.Take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Record().message, 0u);
    // A null current event does not mean the end here. Code that takes events must call Next
    // before it tests Current.
    EXPECT_EQ(it.Current(), nullptr);
    it.Next();
    ASSERT_NE(it.Current(), nullptr);
    EXPECT_EQ(it.Current(), queue.Head());
    EXPECT_EQ(it.Current()->Record().message, 1u);
    VKQEvent::Release(first);
}

TEST(VKQEventIteratorTest, TakingTheTailMakesThePreviousEventTheNewTail)
{
    VKQEventQueue queue;
    Fill(queue, {1, 1, 3});
    // Only the last event has kind 3, so the iterator stands on the tail from the start.
    VKQEventIterator it(&queue, 1u << 3);
    VKQEvent* last = it.Take();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Record().message, 2u);
    EXPECT_EQ(queue.Tail()->Record().message, 1u);
    EXPECT_EQ(it.Current(), queue.Tail()) << "the event before the taken one is current";
    // This event arrives during the iteration and still has to be found, since the iterator goes
    // on from event 1 by its link.
    Fill(queue, {3});
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{0, 1, 0}));
    it.Next();
    ASSERT_NE(it.Current(), nullptr) << "the iteration goes on with what follows";
    EXPECT_EQ(it.Current(), queue.Tail());
    VKQEvent::Release(last);
}

TEST(VKQEventIteratorTest, TwoTakesInARowTakeTheCurrentEventEachTime)
{
    VKQEventQueue queue;
    Fill(queue, {1, 3, 3});
    VKQEventIterator it(&queue, 1u << 3);
    it.Next();   // the second key event; the first is before it
    VKQEvent* second = it.Take();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Record().message, 2u);
    // Taking event 2 stepped back to event 1, which is also of kind 3. The second Take needs no
    // Next and must not fall back to event 0 at the head.
    VKQEvent* current = it.Current();
    ASSERT_NE(current, nullptr);
    VKQEvent* again = it.Take();
    EXPECT_EQ(again, current) << "the current event, not the head, is taken";
    EXPECT_EQ(Numbers(queue), (std::vector<uint32_t>{0}));
    EXPECT_EQ(queue.Tail(), queue.Head());
    VKQEvent::Release(second);
    VKQEvent::Release(again);
}

TEST(VKQEventIteratorTest, AnIterationPastTheEndFindsNothingMore)
{
    VKQEventQueue queue;
    Fill(queue, {1});
    VKQEventIterator it(&queue, kKQEveryEventMask);
    it.Next();
    EXPECT_EQ(it.Current(), nullptr);
    Fill(queue, {1, 1});
    // This null differs from the one left by taking the head: there Next starts again at the head,
    // while here the iteration is over for good, even with new events in the queue.
    it.Next();
    EXPECT_EQ(it.Current(), nullptr) << "the queue was forgotten at the end";
    EXPECT_EQ(it.Take(), nullptr);
    // One event from before and two added later; the Take above removed nothing.
    EXPECT_EQ(queue.GetCount(), 3);
}

} // namespace

} // namespace VKQEventQueueTest_local
