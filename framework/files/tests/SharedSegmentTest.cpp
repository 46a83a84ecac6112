// Shared segments: bounds of reads, writes and counters, read-only segments,
// names in use, the index of live segments, the memory manager's loader, a
// damaged header, and two processes working on one segment under its lock.
#include "framework/files/SharedSegment.h"

#include "FileTestSupport.h"
#include "framework/core/VMemoryMgr.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Each test gets names of its own and an index file in a scratch runtime
// folder.
class SharedSegmentTest : public testing::Test {
protected:
    // Runs before a test makes its first segment, so that the index is looked up in the new folder
    // and starts out empty.
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kq-segments-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRuntime = pattern;
        // The pointer belongs to the environment and may go stale at the setenv below, so the
        // value is copied into fPrevious first.
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        fHadPrevious = previous != nullptr;
        if (fHadPrevious)
            fPrevious = previous;
        setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
    }
    // A variable that was unset before is removed again and not set to an empty text, because
    // getenv tells the two apart.
    void TearDown() override
    {
        if (fHadPrevious)
            setenv("XDG_RUNTIME_DIR", fPrevious.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + fRuntime + "'").c_str());
    }

    // The process id keeps two runs of the tests at the same time from meeting under one
    // system-wide name.
    static std::string Name(const char* what)
    {
        return std::string("segment test ") + what + " " + std::to_string(getpid());
    }

    static std::vector<std::string> Listed()
    {
        // Starting at -1 makes the loop run zero times if the call leaves the count alone. The
        // returned array belongs to the caller, and delete[] also accepts the null that an empty
        // index gives.
        int32_t count = -1;
        VAnsiText* names = ListSharedSegments(&count);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(Utf8(names[i]));
        delete[] names;
        return out;
    }

    static bool IsListed(const std::string& name)
    {
        const std::vector<std::string> names = Listed();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::string fRuntime;
    std::string fPrevious;
    bool fHadPrevious = false;
};

// A transfer moves the smaller of the count and what remains after the offset, and returns that
// number. A negative offset or count, an offset at the end and a null buffer give 0.
TEST_F(SharedSegmentTest, ReadsAndWritesAreCutAtTheEndOfTheData)
{
    SharedSegment segment;
    bool ok = false;
    segment.CreateWithName(Text(Name("bounds")), 100, false, &ok);
    ASSERT_TRUE(ok);
    uint8_t bytes[100];
    for (int i = 0; i < 100; ++i)
        bytes[i] = uint8_t(i);
    ASSERT_EQ(segment.Write(bytes, 100, 0), 100);
    // The mapping holds an 8-byte header before the 100 bytes of data. Offsets given to Read and
    // Write count from the data.
    EXPECT_EQ(segment.GetMappingSize(), 108);

    struct Case {
        int32_t count;
        int32_t offset;
        int32_t expected;
    };
    // 100 bytes at 60 leave 100 - 60 = 40. The order matters, since each case also writes: the
    // first puts 0 to 39 at offset 60, and the second writes all 100 bytes back, which the read at
    // 99 relies on.
    const Case cases[] = {
        {100, 60, 40}, {100, 0, 100}, {10, 99, 1}, {10, 100, 0}, {10, -1, 0}, {0, 0, 0}, {-5, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t out[100] = {};
        EXPECT_EQ(segment.Read(out, c.count, c.offset), c.expected) << "read " << c.count << " at " << c.offset;
        if (c.expected > 0) {
            // Each byte was filled with its own offset, so the first byte read shows that the copy
            // began at the right place.
            EXPECT_EQ(out[0], uint8_t(c.offset)) << "read " << c.count << " at " << c.offset;
        }
        EXPECT_EQ(segment.Write(bytes, c.count, c.offset), c.expected) << "write " << c.count << " at " << c.offset;
    }
    EXPECT_EQ(segment.Read(nullptr, 10, 0), 0);
    EXPECT_EQ(segment.Write(nullptr, 10, 0), 0);
}

// An offset is rounded up to a multiple of 4, and the four bytes from there must fit in the data.
// 95 becomes 96 and ends exactly at 100, while 97 becomes 100 and is outside.
TEST_F(SharedSegmentTest, CountersLieWhollyInsideTheData)
{
    SharedSegment segment;
    bool ok = false;
    segment.CreateWithName(Text(Name("counters")), 100, false, &ok);
    ASSERT_TRUE(ok);
    struct Case {
        int32_t offset;
        int32_t slot;   // the rounded offset, -1 when outside
    };
    const Case cases[] = {{0, 0}, {1, 4}, {95, 96}, {96, 96}, {97, -1}, {98, -1}, {100, -1}, {-1, -1}};
    for (const Case& c : cases) {
        uint8_t before[100];
        ASSERT_EQ(segment.Read(before, 100, 0), 100);
        // SetCounter and AddToCounter both return the value from before the change: 0 for the set,
        // 7 for the addition, and 12 is left for GetCounter. Outside the data all three return 0.
        EXPECT_EQ(segment.SetCounter(7, c.offset), 0) << "offset " << c.offset;
        EXPECT_EQ(segment.AddToCounter(5, c.offset), c.slot < 0 ? 0 : 7) << "offset " << c.offset;
        EXPECT_EQ(segment.GetCounter(c.offset), c.slot < 0 ? 0 : 12) << "offset " << c.offset;
        uint8_t after[100];
        ASSERT_EQ(segment.Read(after, 100, 0), 100);
        if (c.slot < 0) {
            EXPECT_EQ(std::memcmp(before, after, 100), 0) << "offset " << c.offset << " changed something";
        } else {
            int32_t stored = 0;
            std::memcpy(&stored, after + c.slot, 4);
            EXPECT_EQ(stored, 12) << "offset " << c.offset;
            // Puts the slot back to zero, because offsets 95 and 96 share slot 96 and the next
            // case expects to find 0 there.
            EXPECT_EQ(segment.SetCounter(0, c.offset), 12);
        }
    }
    EXPECT_EQ(segment.SetCounter(INT32_MAX, 0), 0);
    EXPECT_EQ(segment.AddToCounter(1, 0), INT32_MAX);
    EXPECT_EQ(segment.GetCounter(0), INT32_MIN) << "addition wraps around";
}

// The second creation asks for another size and flag, so a takeover would show in the header as
// well as in the text that the reader gets.
TEST_F(SharedSegmentTest, ANameInUseIsNeverTakenOver)
{
    const std::string name = Name("in use");
    SharedSegment first;
    bool ok = false;
    first.CreateWithName(Text(name), 16, false, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(first.Write("original", 8, 0), 8);

    SharedSegment second;
    second.CreateWithName(Text(name), 32, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(second.IsOpen());
    // A segment that isn't open reports header 0, and the flag pointer may be null.
    EXPECT_EQ(second.GetHeader(nullptr), 0);

    SharedSegment reader;
    reader.Open(Text(name), &ok);
    ASSERT_TRUE(ok);
    char text[9] = {};
    EXPECT_EQ(reader.Read(text, 8, 0), 8);
    EXPECT_STREQ(text, "original");
    int32_t flag = -1;
    // The result packs the flag above bit 31 and the size below it, so 16 alone also says that the
    // flag is 0.
    EXPECT_EQ(reader.GetHeader(&flag), 16) << "size 16, flag 0";
    EXPECT_EQ(flag, 0);
}

// The flag binds those who open the segment and not its creator, which has to fill in the data
// after creating it.
TEST_F(SharedSegmentTest, ASegmentCreatedReadOnlyIsReadOnlyForItsOpeners)
{
    const std::string name = Name("read only");
    SharedSegment creator;
    bool ok = false;
    creator.CreateWithName(Text(name), 100, true, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(creator.IsWritable()) << "the creator writes its own segment";
    ASSERT_EQ(creator.Write("data", 4, 0), 4);
    // Offset 8 lies behind the four bytes of text at 0, so the counter and the text can be checked
    // independently.
    EXPECT_EQ(creator.SetCounter(9, 8), 0);

    SharedSegment opener;
    opener.Open(Text(name), &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(opener.IsWritable());
    int32_t flag = 0;
    EXPECT_EQ(opener.GetHeader(&flag), (int64_t(1) << 32) | 100);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(opener.Write("xxxx", 4, 0), 0);
    EXPECT_EQ(opener.SetCounter(1, 8), 9) << "the value is read";
    // Getting 9 a second time also proves that the SetCounter before it didn't store its 1.
    EXPECT_EQ(opener.AddToCounter(1, 8), 9) << "but never changed";
    char text[5] = {};
    EXPECT_EQ(opener.Read(text, 4, 0), 4);
    EXPECT_STREQ(text, "data");
}

TEST_F(SharedSegmentTest, TheIndexListsLiveSegments)
{
    const std::string one = Name("listed one");
    const std::string two = Name("listed two");
    bool ok = false;
    SharedSegment first;
    first.CreateWithName(Text(one), 8, false, &ok);
    ASSERT_TRUE(ok);
    {
        // The inner block limits the creator's life. Its destruction at the closing brace is the
        // close whose effect on the index is checked right after.
        SharedSegment second;
        second.CreateWithName(Text(two), 8, false, &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(IsListed(one));
        EXPECT_TRUE(IsListed(two));
        SharedSegment opener;
        opener.Open(Text(two), &ok);
        ASSERT_TRUE(ok);
        opener.Close();
        EXPECT_TRUE(IsListed(two)) << "an opener's close leaves the entry";
    }
    EXPECT_FALSE(IsListed(two)) << "the creator's close removes it";
    EXPECT_TRUE(IsListed(one));

    // An entry left by a creator that died: the next opener removes it.
    const std::string ghost = Name("ghost");
    // Enters a name without making a segment, which leaves the index as a dead creator would.
    RegisterSharedSegment(Text(ghost));
    EXPECT_TRUE(IsListed(ghost));
    SharedSegment opener;
    opener.Open(Text(ghost), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsListed(ghost));

    first.Close();
    int32_t count = -1;
    // With the last segment closed, the list is null and the count 0. Starting from -1 shows that
    // the count was really written. The check needs the fixture's private folder, since entries of
    // other programs would show up here.
    EXPECT_EQ(ListSharedSegments(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(SharedSegmentTest, NamesMustBeUsable)
{
    // Starts out true, so the first refusal has to write false itself.
    bool ok = true;
    SharedSegment segment;
    segment.CreateWithName(Text(""), 8, false, &ok);
    EXPECT_FALSE(ok) << "empty";
    segment.CreateWithName(Text(std::string(252, 'n')), 8, false, &ok);
    EXPECT_FALSE(ok) << "252 characters";
    segment.CreateWithName(Text(Name("negative size")), -1, false, &ok);
    EXPECT_FALSE(ok);
    segment.Open(Text(Name("never made")), &ok);
    EXPECT_FALSE(ok);

    // The system's names hold 255 bytes: "kq.", the name, and "_mx" for the lock.
    const std::string pid = std::to_string(getpid());
    // The process id comes first to keep the name unique, and the filler brings it to 249
    // characters. With 3 before and 3 after, that is exactly 255; one more character makes 256 and
    // is refused.
    const std::string longest = pid + std::string(249 - pid.size(), 'n');
    segment.CreateWithName(Text(longest), 8, false, &ok);
    EXPECT_TRUE(ok) << "249 characters";
    EXPECT_EQ(Utf8(segment.GetName()), longest);
    SharedSegment other;
    other.CreateWithName(Text(longest + "n"), 8, false, &ok);
    EXPECT_FALSE(ok) << "250 characters";
}

// The loader goes from a segment's name to a new handle with a copy of the data. It is installed
// first and reset at the end, so later tests don't inherit it.
TEST_F(SharedSegmentTest, TheMemoryManagerLoadsASegmentIntoAHandle)
{
    InstallSharedSegmentLoader();
    const std::string name = Name("loaded");
    Handle source = gMemoryMgr->NewHandleFromData("handle bytes", 12);
    ASSERT_NE(source, nullptr);
    SharedSegment segment;
    bool ok = false;
    segment.CreateFromHandle(Text(name), source, false, &ok);
    // The source is disposed of before the segment is read, so the later comparison passes only if
    // the segment holds its own copy of the bytes.
    gMemoryMgr->DisposeHandle(source);
    ASSERT_TRUE(ok);
    EXPECT_EQ(segment.GetHeader(nullptr), 12);

    Handle loaded = gMemoryMgr->LoadHandleFromSegment(name.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(gMemoryMgr->GetLastError(), 0);
    ASSERT_EQ(gMemoryMgr->GetHandleSize(loaded), 12u);
    EXPECT_EQ(std::memcmp(*loaded, "handle bytes", 12), 0);
    // The loaded handle belongs to the caller.
    gMemoryMgr->DisposeHandle(loaded);

    EXPECT_EQ(gMemoryMgr->LoadHandleFromSegment(Name("not there").c_str()), nullptr);
    // A missing segment is told by both a null handle and the last error; the successful load
    // above left that error at 0.
    EXPECT_EQ(gMemoryMgr->GetLastError(), kMemErrNoSegment);
    ResetSegmentSource();
}

TEST_F(SharedSegmentTest, AHeaderClaimingMoreThanTheMappingIsRefused)
{
    struct Case {
        int32_t size;
        const char* why;
    };
    // Of the 16 mapped bytes, 8 are header and 8 are data, so a claimed size of 9 is the smallest
    // that must be refused.
    const Case cases[] = {{1000, "beyond the mapping"}, {9, "one byte beyond"}, {-1, "negative"}};
    for (const Case& c : cases) {
        const std::string name = Name("damaged");
        uint8_t header[8] = {};
        std::memcpy(header, &c.size, 4);
        // Made below the SharedSegment layer, which would write a correct header itself. It lives
        // for one turn of the loop, since the next turn creates the same name again.
        NativeSharedMemory forged;
        ASSERT_EQ(forged.Create(name.c_str(), 16, header, sizeof header, kSegmentLockTimeoutMs), kNativeShmOk);
        SharedSegment segment;
        bool ok = true;
        segment.Open(Text(name), &ok);
        EXPECT_FALSE(ok) << c.why;
        EXPECT_FALSE(segment.IsOpen()) << c.why;
    }
}

// The 64 bytes are divided up so that nothing overlaps: the common counter at 0, the child's ready
// mark at 4, the parent's text at 16 and the child's text at 32.
TEST_F(SharedSegmentTest, TwoProcessesSeeEachOthersWritesUnderTheLock)
{
    const std::string name = Name("two processes");
    SharedSegment creator;
    bool ok = false;
    creator.CreateWithName(Text(name), 64, false, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(creator.Write("from parent", 11, 16), 11);

    // The child opens the segment anew, reads the parent's text, writes its
    // own, then both count at once into one counter.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path. A normal return would run the destructors of
    // the parent's objects it inherited, creator among them, and carry on with the test program a
    // second time.
    if (child == 0) {
        SharedSegment opener;
        bool opened = false;
        opener.Open(Text(name), &opened);
        char text[12] = {};
        if (!opened || opener.Read(text, 11, 16) != 11 || std::strcmp(text, "from parent") != 0)
            _exit(1);
        if (opener.Write("from child", 10, 32) != 10)
            _exit(2);
        // Set after the text is written, so that the parent starts counting when the child is
        // about to do the same.
        opener.SetCounter(1, 4);   // ready
        for (int i = 0; i < 2000; ++i)
            opener.AddToCounter(1, 0);
        _exit(0);
    }
    // Waits for the child so that the two loops overlap. The limit ends the wait if the child
    // failed early, and its exit status then tells why.
    for (int i = 0; i < 100000 && creator.GetCounter(4) == 0; ++i)
        sched_yield();
    for (int i = 0; i < 2000; ++i)
        creator.AddToCounter(1, 0);
    int status = 0;
    // The child may still be counting when the parent's loop is done, so the text and the total
    // are read after it has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the parent's text was not seen; 2: the write failed";
    char text[11] = {};
    EXPECT_EQ(creator.Read(text, 10, 32), 10);
    EXPECT_STREQ(text, "from child");
    // 2000 from each process. An addition that isn't atomic across processes would lose some and
    // end lower.
    EXPECT_EQ(creator.GetCounter(0), 4000);
}

} // namespace
