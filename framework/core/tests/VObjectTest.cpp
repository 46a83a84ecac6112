/*
 * Tests what an object class gets from its base when it overrides nothing, and when a counted
 * object deletes itself. Debug warnings travel through a hook into one shared list, which a scoped
 * guard empties and then fills while it lives, so the guard has to exist before the calls whose
 * warnings are counted.
 */
#include "framework/core/VObject.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VObjectTest_local {

namespace {

std::vector<std::string> sMessages;

void Capture(const unsigned char* message, void*)
{
    // The first byte holds the length and the text follows it, so the length is passed on instead
    // of looking for a terminator: 3, 'a', 'b', 'c' becomes "abc".
    sMessages.emplace_back(reinterpret_cast<const char*>(message + 1), message[0]);
}

class DebugCapture {
public:
    DebugCapture()
    {
        sMessages.clear();
        TbSetDebugHooks({Capture, nullptr});
    }
    // Runs even when an ASSERT leaves the test early, so later tests do not report into this list.
    ~DebugCapture() { TbSetDebugHooks({}); }
};

class Plain : public VObject {
public:
    int fValue = 5;
};

TEST(VObjectTest, DefaultCopyAssignAndCompareWarn)
{
    DebugCapture capture;
    Plain a;
    Plain b(a);
    b = a;
    // The answer is false although both objects hold 5: the inherited comparison does not look at
    // fValue.
    EXPECT_FALSE(a == b);
    ASSERT_EQ(sMessages.size(), 3u);
    EXPECT_EQ(sMessages[0],
        "Warning !!!\nUse of default copy construcutor\nPlease fix this situation as soon as possible");
    EXPECT_EQ(sMessages[1], "Warning !!!\nUse of default = operator\nPlease fix this situation as soon as possible");
    EXPECT_EQ(sMessages[2], "Warning !!!\nUse of default == operator\nPlease fix this situation as soon as possible");
    EXPECT_EQ(b.fValue, 5) << "the copied object stays usable";
}

TEST(VObjectTest, QueryInfoAnswersOneWithZero)
{
    Plain p;
    int32_t out = 77;
    EXPECT_TRUE(p.QueryInfo(12, &out));
    EXPECT_EQ(out, 0);
}

TEST(VObjectTest, ClassWithoutStreamingAnswersMinusTwoThroughEveryPath)
{
    Plain p;
    Handle h = TbNewHandle(8);
    EXPECT_EQ(p.ReadFromHandle(h, 0), kErrNotStreamable);
    EXPECT_EQ(TbGetHandleState(h) & kTbHandleLocked, 0) << "the stream was closed again";
    Handle written = nullptr;
    EXPECT_EQ(p.WriteToHandle(&written, 0), kErrNotStreamable);
    char bytes[4] = {};
    EXPECT_EQ(p.ReadFromPtrStream(bytes, 4, 0), kErrNotStreamable);
    TbDisposeHandle(h);
    if (written != nullptr)
        TbDisposeHandle(written);
}

class Counted : public IRefCountable {
public:
    explicit Counted(int* deaths)
        : fDeaths(deaths)
    {
    }
    ~Counted() override
    {
        fCountAtDeath = RefCount();
        ++*fDeaths;
        // The member dies with the object, so the count is kept in a static that can be read after
        // the delete.
        sLastCountAtDeath = fCountAtDeath;
    }
    static int32_t sLastCountAtDeath;

private:
    int* fDeaths;
    int32_t fCountAtDeath = 0;
};
int32_t Counted::sLastCountAtDeath = 0;

TEST(VObjectTest, ReleaseDeletesAtLastReference)
{
    int deaths = 0;
    auto* c = new Counted(&deaths);
    // The count starts at 1. Retain makes it 2, the first Release answers 1, and the second
    // answers 0 and deletes the object.
    c->Retain();
    EXPECT_EQ(c->Release(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(c->Release(), 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Counted::sLastCountAtDeath, 1) << "the destructor runs with the count still at 1";
}

} // namespace

} // namespace VObjectTest_local
