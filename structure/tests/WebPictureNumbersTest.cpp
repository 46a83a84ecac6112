// The program's picture numbers: never 0 nor negative, consecutive, and
// started from the toolbox's random number and tick count.
#include "structure/WebPictureNumbers.h"

#include <gtest/gtest.h>

#include "platform/toolbox/TbRandom.h"

namespace {

class WebPictureNumbersTest : public testing::Test {
protected:
    void TearDown() override { SetLastPictureNumber(0); }
};

} // namespace

TEST_F(WebPictureNumbersTest, TheFirstNumberIsPositiveAndTheNextFollowByOne)
{
    // Seeds whose first random number is negative and positive: the start
    // is made positive either way.
    for (int32_t seed : {1, 2, 12345, 987654321, 2147483646}) {
        SetLastPictureNumber(0);
        TbSetRandomSeed(seed);
        const int32_t first = NextPictureNumber(nullptr);
        EXPECT_GT(first, 0) << "seed " << seed;
        EXPECT_EQ(NextPictureNumber(nullptr), first == INT32_MAX ? 1 : first + 1) << "seed " << seed;
    }
}

TEST_F(WebPictureNumbersTest, CountingPastTheLargestNumberGoesOnAtOne)
{
    struct Case {
        int32_t last;
        int32_t next;
    };
    const Case cases[] = {
        {INT32_MAX - 1, INT32_MAX},
        {INT32_MAX, 1},
        {1, 2},
        {41, 42},
    };
    for (const Case& c : cases) {
        SetLastPictureNumber(c.last);
        EXPECT_EQ(NextPictureNumber(nullptr), c.next) << "after " << c.last;
    }
    SetLastPictureNumber(INT32_MAX - 2);
    int32_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        const int32_t n = NextPictureNumber(nullptr);
        EXPECT_GT(n, 0);
        EXPECT_NE(n, previous);
        previous = n;
    }
    EXPECT_EQ(previous, 3);
}
