/*
 * Tests a first-in, first-out queue that owns the objects in it. Enqueue hands an object over,
 * Dequeue gives it back to the caller to delete, and Clear or the queue's destructor deletes what
 * is left. A global count of living objects, set to 0 by each test, shows whether something
 * leaked.
 */
#include "framework/core/VQueue.h"

#include <gtest/gtest.h>

namespace VQueueTest_local {

namespace {

int gLiving = 0;

class Tagged : public VObject {
public:
    explicit Tagged(int tag)
        : fTag(tag)
    {
        ++gLiving;
    }
    ~Tagged() override { --gLiving; }
    int fTag;
};

TEST(VQueueTest, ObjectsComeOutInTheOrderTheyWentIn)
{
    gLiving = 0;
    VQueue queue;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.Enqueue(new Tagged(i)));
    EXPECT_EQ(queue.GetCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        Tagged* t = static_cast<Tagged*>(queue.Dequeue());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->fTag, i);
        delete t;
    }
    EXPECT_EQ(queue.Dequeue(), nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    ASSERT_TRUE(queue.Enqueue(new Tagged(4)));
    // First only looks: the object stays queued, so Clear still has it to delete.
    EXPECT_EQ(static_cast<Tagged*>(queue.First()->GetObject())->fTag, 4);
    queue.Clear();
    EXPECT_EQ(gLiving, 0);
}

TEST(VQueueTest, ClearingAndDestructionDeleteTheQueuedObjects)
{
    gLiving = 0;
    {
        VQueue queue;
        queue.Enqueue(new Tagged(1));
        queue.Enqueue(new Tagged(2));
        queue.Clear();
        EXPECT_EQ(gLiving, 0);
        EXPECT_EQ(queue.GetCount(), 0);
        queue.Enqueue(new Tagged(3));
    }
    EXPECT_EQ(gLiving, 0);
}

} // namespace

} // namespace VQueueTest_local
