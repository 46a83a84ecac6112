// Shared memory segments between processes, their locks and the index of
// live segments. Children are made with fork: each opens the segment anew,
// as another program would.
#include "platform/native/NativeSharedMemory.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// A name no other test run uses.
std::string UniqueName(const char* what)
{
    // The process id differs in a forked child, so children use the string built before the fork
    // instead of calling this again.
    return std::string("native-test ") + what + " " + std::to_string(getpid());
}

// Runs body in a child process; answers its exit code (-1 when it did not exit).
int RunChild(const std::function<int()>& body)
{
    // The child leaves through _exit, so objects inherited from the parent are not destroyed there
    // and the test program's own exit work does not run. Objects local to the body are still
    // destroyed when it returns, unless the body itself calls _exit.
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all answer -1, which no exit code
    // can equal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The time limit for calls that may have to wait; tests pass 0 where the answer must come at once.
constexpr int32_t kWait = 5000;

TEST(NativeSharedMemory, OpenerSeesTheHeaderAndStartsReadOnly)
{
    const std::string name = UniqueName("header");
    NativeSharedMemory creator;
    ASSERT_EQ(creator.Create(name.c_str(), 64, "HEAD", 4, kWait), kNativeShmOk);
    EXPECT_TRUE(creator.IsCreator());
    EXPECT_TRUE(creator.IsWritable());

    NativeSharedMemory opener;
    // The 8 is the least size the opener accepts; the segment has 64 bytes.
    ASSERT_EQ(opener.Open(name.c_str(), 8, kWait), kNativeShmOk);
    EXPECT_FALSE(opener.IsCreator());
    EXPECT_FALSE(opener.IsWritable()) << "an opened segment is mapped read-only until asked";
    EXPECT_EQ(opener.Size(), 64u);
    EXPECT_EQ(std::memcmp(opener.Data(), "HEAD", 4), 0);

    // Has to come before the write below, which would fault on a read-only mapping.
    ASSERT_TRUE(opener.MakeWritable());
    opener.Data()[10] = 'x';
    EXPECT_EQ(creator.Data()[10], 'x') << "both map the same memory";

    NativeSharedMemory tooSmall;
    // Asking for one byte more than the 64 there are makes the segment count as corrupt, not as
    // missing.
    EXPECT_EQ(tooSmall.Open(name.c_str(), 65, kWait), kNativeShmCorrupt);
}

TEST(NativeSharedMemory, NamesAreExclusiveAndCheckedAndGoWithTheCreator)
{
    const std::string name = UniqueName("names");
    NativeSharedMemory first;
    ASSERT_EQ(first.Create(name.c_str(), 16, "AAAA", 4, kWait), kNativeShmOk);
    NativeSharedMemory second;
    EXPECT_EQ(second.Create(name.c_str(), 16, "BBBB", 4, kWait), kNativeShmExists);
    EXPECT_EQ(std::memcmp(first.Data(), "AAAA", 4), 0) << "the live segment is never taken over";

    NativeSharedMemory opener;
    ASSERT_EQ(opener.Open(name.c_str(), 8, kWait), kNativeShmOk);
    // Closing the creator removes the name but not the memory that others have mapped.
    first.Close();
    EXPECT_TRUE(opener.IsOpen()) << "openers keep their mapping when the creator leaves";
    EXPECT_EQ(std::memcmp(opener.Data(), "AAAA", 4), 0);
    NativeSharedMemory late;
    EXPECT_EQ(late.Open(name.c_str(), 8, kWait), kNativeShmMissing) << "the name went with the creator";
    // The object whose Create was refused above can be used again. Its new segment is separate
    // from the old one the opener still maps.
    EXPECT_EQ(second.Create(name.c_str(), 16, "CCCC", 4, kWait), kNativeShmOk) << "the name is free again";

    NativeSharedMemory bad;
    EXPECT_EQ(bad.Create("", 16, nullptr, 0, kWait), kNativeShmBadName);
    EXPECT_EQ(bad.Open(std::string(300, 'n').c_str(), 8, kWait), kNativeShmBadName);
    EXPECT_EQ(bad.Open(UniqueName("never made").c_str(), 8, kWait), kNativeShmMissing);
}

TEST(NativeSharedMemory, SystemNamesKeepSegmentNamesApart)
{
    EXPECT_EQ(NativeSharedMemoryName("plain name"), "/kq.plain name");
    // A slash, a percent sign and control characters become % and two hex digits: 2F, 25 and 0A.
    // The space stays as it is.
    EXPECT_EQ(NativeSharedMemoryName("a/b%c\n"), "/kq.a%2Fb%25c%0A");
    // Escaping the percent sign itself keeps these two apart: "a/b" gives a%2Fb, while "a%2Fb"
    // gives a%252Fb.
    EXPECT_NE(NativeSharedMemoryName("a/b"), NativeSharedMemoryName("a%2Fb"));
    EXPECT_EQ(NativeSharedMemoryName(""), "");
    EXPECT_EQ(NativeSharedMemoryName(nullptr), "");
}

TEST(NativeSharedMemory, SegmentOfADeadCreatorCountsAsMissing)
{
    const std::string name = UniqueName("dead creator");
    // The _exit inside the body skips the destructor of the orphan, so nothing closes the segment
    // in an orderly way.
    ASSERT_EQ(RunChild([&] {
        NativeSharedMemory orphan;
        if (orphan.Create(name.c_str(), 16, "DEAD", 4, kWait) != kNativeShmOk)
            return 1;
        _exit(0);   // dies without closing
    }),
        0);
    NativeSharedMemory opener;
    EXPECT_EQ(opener.Open(name.c_str(), 8, kWait), kNativeShmMissing);
    NativeSharedMemory creator;
    // A name left behind by a dead creator must not block a new segment, unlike the name of a live
    // one, which answers kNativeShmExists.
    EXPECT_EQ(creator.Create(name.c_str(), 16, "LIVE", 4, kWait), kNativeShmOk);
}

TEST(NativeSharedMemory, LockExcludesEveryOtherHolder)
{
    const std::string name = UniqueName("lock");
    NativeSharedMemory creator;
    ASSERT_EQ(creator.Create(name.c_str(), 16, nullptr, 0, kWait), kNativeShmOk);
    NativeSharedMemory opener;
    ASSERT_EQ(opener.Open(name.c_str(), 8, kWait), kNativeShmOk);

    ASSERT_TRUE(creator.Lock(kWait));
    EXPECT_FALSE(opener.Lock(0)) << "another open of the segment, even in this process, waits";
    // With a wait of 0 the child's Open has to give up at once, because the creator holds the
    // lock.
    EXPECT_EQ(RunChild([&] {
        NativeSharedMemory child;
        if (child.Open(name.c_str(), 8, 0) != kNativeShmTimedOut)
            return 1;   // the open itself needs the lock
        return 0;
    }),
        0);
    creator.Unlock();
    // A wait of 0 succeeds only if the lock is free at this moment.
    EXPECT_TRUE(opener.Lock(0));
    opener.Unlock();
}

TEST(NativeSharedMemory, LockOfADeadHolderIsFree)
{
    const std::string name = UniqueName("dead holder");
    NativeSharedMemory creator;
    ASSERT_EQ(creator.Create(name.c_str(), 16, nullptr, 0, kWait), kNativeShmOk);
    // The child ends without Unlock and without running its destructor, so only the end of the
    // process can free the lock.
    ASSERT_EQ(RunChild([&] {
        NativeSharedMemory child;
        if (child.Open(name.c_str(), 8, kWait) != kNativeShmOk || !child.Lock(kWait))
            return 1;
        _exit(0);   // dies holding the lock
    }),
        0);
    EXPECT_TRUE(creator.Lock(0));
    creator.Unlock();
}

TEST(NativeSharedMemory, TwoProcessesCountUnderTheLock)
{
    const std::string name = UniqueName("count");
    NativeSharedMemory creator;
    const uint32_t zero = 0;
    // The counter is the first four bytes of the segment and starts at 0.
    ASSERT_EQ(creator.Create(name.c_str(), 16, &zero, sizeof zero, kWait), kNativeShmOk);

    // Each side reads, yields, then writes back: without the lock the two
    // would lose each other's increments.
    auto count = [](NativeSharedMemory& memory) {
        for (int i = 0; i < 2000; ++i) {
            if (!memory.Lock(kWait))
                return false;
            uint32_t value = 0;
            std::memcpy(&value, memory.Data(), sizeof value);
            // Invites the other process to run between the read and the write. Without the lock
            // both could read 7 and both write 8, losing one increment.
            sched_yield();
            ++value;
            std::memcpy(memory.Data(), &value, sizeof value);
            memory.Unlock();
        }
        return true;
    };
    // Forks directly instead of through RunChild, which waits for the child to end: here the
    // parent has to count at the same time.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NativeSharedMemory opener;
        bool ok = opener.Open(name.c_str(), 8, kWait) == kNativeShmOk && opener.MakeWritable();
        // Byte 8 lies beyond the counter in bytes 0 to 3, so the signal does not disturb the
        // count. If the open failed, the child exits with 1 without counting.
        if (ok)
            opener.Data()[8] = 1;   // ready: both sides count at once
        _exit(ok && count(opener) ? 0 : 1);
    }
    // The number of turns is bounded, so a child that never signals cannot hang the test; its exit
    // code is checked below.
    for (int i = 0; i < 100000 && creator.Data()[8] == 0; ++i)
        sched_yield();
    EXPECT_TRUE(count(creator));
    int status = 0;
    // The total is final only after the child has ended, so this wait comes before the read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    uint32_t total = 0;
    std::memcpy(&total, creator.Data(), sizeof total);
    // Two processes with 2000 increments each.
    EXPECT_EQ(total, 4000u);
}

// A holder that unlocks and locks again at once queues behind a waiter: the
// waiter gets in between the holder's turns, however little the holder lets
// go (here it holds the lock for a long stretch each turn and lets go for
// a moment only).
TEST(NativeSharedMemory, AWaiterIsServedBeforeTheHolderLocksAgain)
{
    const std::string name = UniqueName("order");
    NativeSharedMemory creator;
    ASSERT_EQ(creator.Create(name.c_str(), 16, nullptr, 0, kWait), kNativeShmOk);
    // Taken before the fork, so the child finds the lock held and has to wait, already in its
    // Open.
    ASSERT_TRUE(creator.Lock(kWait));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NativeSharedMemory waiter;
        if (waiter.Open(name.c_str(), 8, kWait) != kNativeShmOk || !waiter.MakeWritable())
            _exit(1);
        if (!waiter.Lock(kWait))
            _exit(2);
        waiter.Data()[0] = 1;   // in
        waiter.Unlock();
        _exit(0);
    }
    // Until the child has been in, or has ended without getting in.
    bool childIn = false;
    int status = 0;
    pid_t ended = 0;
    while (!childIn && ended == 0) {
        // volatile keeps the compiler from dropping the loop, which stretches the time the lock is
        // held.
        volatile uint32_t work = 0;
        for (uint32_t i = 0; i < 200000; ++i)
            work = work + i;
        // Read while the lock is still held, so the child cannot be writing the byte at the same
        // moment.
        childIn = creator.Data()[0] == 1;
        creator.Unlock();
        // Follows Unlock directly, so the child gets in only if the lock favours those already
        // waiting.
        ASSERT_TRUE(creator.Lock(kWait));
        // With WNOHANG this answers 0 while the child runs, and its process id once it has ended,
        // with status filled in.
        ended = waitpid(child, &status, WNOHANG);
    }
    creator.Unlock();
    // Waits only if the loop has not collected the child yet; a second wait for the same child
    // would fail.
    if (ended == 0)
        ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the open timed out, 2: the lock timed out";
    // The loop may end because the child did, after the last look at the byte, so the byte is read
    // once more.
    EXPECT_TRUE(childIn || creator.Data()[0] == 1) << "the waiter never got in between the holder's turns";
}

// A waiter that gives up (its time ran out) does not hold up the ones after it.
TEST(NativeSharedMemory, AWaiterThatGaveUpIsPassedOver)
{
    const std::string name = UniqueName("gave up");
    NativeSharedMemory creator;
    ASSERT_EQ(creator.Create(name.c_str(), 16, nullptr, 0, kWait), kNativeShmOk);
    NativeSharedMemory first;
    ASSERT_EQ(first.Open(name.c_str(), 8, kWait), kNativeShmOk);
    NativeSharedMemory second;
    ASSERT_EQ(second.Open(name.c_str(), 8, kWait), kNativeShmOk);
    ASSERT_TRUE(creator.Lock(kWait));
    // Two attempts by the same object leave two abandoned turns ahead of the next waiter.
    EXPECT_FALSE(first.Lock(0));
    EXPECT_FALSE(first.Lock(0));
    creator.Unlock();
    // With a wait of 0 there is no time to sit out the abandoned turns: they have to be skipped
    // within this call.
    EXPECT_TRUE(second.Lock(0)) << "the turns given up are passed on at once";
    second.Unlock();
    EXPECT_TRUE(first.Lock(0));
    first.Unlock();
}

// --- index ---

class NativeSegmentIndexTest : public testing::Test {
protected:
    // Points XDG_RUNTIME_DIR at a fresh folder, so each test starts without an index and leaves
    // the user's own one alone.
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/kq-index-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        // The value is copied before setenv runs, since changing the environment can invalidate
        // the pointer getenv answers.
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        fHadPrevious = previous != nullptr;
        if (fHadPrevious)
            fPrevious = previous;
        setenv("XDG_RUNTIME_DIR", fFolder.c_str(), 1);
    }
    // The environment belongs to the whole test process, so the old value is put back for the
    // tests that follow.
    void TearDown() override
    {
        if (fHadPrevious)
            setenv("XDG_RUNTIME_DIR", fPrevious.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + fFolder + "'").c_str());
    }
    std::string fFolder;
    std::string fPrevious;
    // Tells a variable that was not set from one set to an empty string, which TearDown restores
    // differently.
    bool fHadPrevious = false;
};

TEST_F(NativeSegmentIndexTest, ListsEachNameOnce)
{
    EXPECT_EQ(NativeSegmentIndexPath(), fFolder + "/KQ/SharedMemory 6.7");
    // Starts with an entry to show that listing replaces the content of the vector, even when the
    // index is empty.
    std::vector<std::string> names {"stale"};
    ASSERT_TRUE(NativeSegmentIndexList(&names)) << "no index file yet is an empty index";
    EXPECT_TRUE(names.empty());

    EXPECT_TRUE(NativeSegmentIndexAdd("alpha"));
    EXPECT_TRUE(NativeSegmentIndexAdd("beta gamma"));
    // Adding a listed name again succeeds but leaves a single entry, as the list below shows.
    EXPECT_TRUE(NativeSegmentIndexAdd("alpha"));
    EXPECT_FALSE(NativeSegmentIndexAdd("two\nlines"));
    EXPECT_FALSE(NativeSegmentIndexAdd(""));
    ASSERT_TRUE(NativeSegmentIndexList(&names));
    EXPECT_EQ(names, (std::vector<std::string> {"alpha", "beta gamma"}));

    EXPECT_TRUE(NativeSegmentIndexRemove("alpha"));
    // Removing a name that is not listed counts as success, so callers need not look first.
    EXPECT_TRUE(NativeSegmentIndexRemove("not listed"));
    ASSERT_TRUE(NativeSegmentIndexList(&names));
    EXPECT_EQ(names, (std::vector<std::string> {"beta gamma"}));
}

} // namespace
