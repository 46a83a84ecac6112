// A ready set over loopback sockets: it reports the sockets that have
// bytes, by their tags, as long as they have them; a socket it forgot or
// that closed is reported no more; its own descriptor shows readiness to
// an ordinary wait.
#include "platform/native/NativeReadySet.h"

#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Connected loopback pairs: the writing ends and the accepted ones.
struct Pairs {
    std::vector<int32_t> writers;
    std::vector<int32_t> readers;

    explicit Pairs(int32_t count)
    {
        const int32_t listener = NativeSocketListen(0x7F000001u, 0, count);
        for (int32_t i = 0; i < count && listener >= 0; ++i) {
            const int32_t writer = NativeSocketOpenStream();
            int32_t connected = NativeSocketConnect(writer, 0x7F000001u, NativeSocketLocalPort(listener));
            int32_t reader = kNativeNoSocket;
            for (int32_t tries = 0; tries < 1000 && (reader < 0 || connected != 0); ++tries) {
                if (reader < 0)
                    reader = NativeSocketAccept(listener, nullptr, nullptr);
                if (connected != 0)
                    connected = NativeSocketConnect(writer, 0x7F000001u, NativeSocketLocalPort(listener));
                if (reader < 0)
                    NativeSocketWaitReadable(&listener, 1, 10);
            }
            writers.push_back(writer);
            readers.push_back(reader);
        }
        NativeSocketAbort(listener);
    }
    ~Pairs()
    {
        for (int32_t socket : writers)
            NativeSocketAbort(socket);
        for (int32_t socket : readers)
            NativeSocketAbort(socket);
    }
};

std::vector<void*> Ready(NativeReadySet& set, int32_t milliseconds)
{
    void* tags[8];
    const int32_t n = set.Wait(milliseconds, tags, 8);
    return std::vector<void*>(tags, tags + n);
}

TEST(NativeReadySetTest, ReportsTheSocketsWithBytesByTheirTags)
{
    NativeReadySet set;
    ASSERT_TRUE(set.IsOpen());
    Pairs pairs(3);
    ASSERT_EQ(pairs.readers.size(), 3u);
    int tags[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GE(pairs.readers[i], 0);
        ASSERT_TRUE(set.Watch(pairs.readers[i], &tags[i]));
    }
    EXPECT_TRUE(Ready(set, 0).empty()) << "nothing sent yet";
    int32_t waitOn = set.Descriptor();
    EXPECT_FALSE(NativeSocketWaitReadable(&waitOn, 1, 0));

    const char byte = 'k';
    ASSERT_EQ(NativeSocketWrite(pairs.writers[1], &byte, 1), 1);
    EXPECT_EQ(Ready(set, 5000), std::vector<void*> { &tags[1] });
    EXPECT_TRUE(NativeSocketWaitReadable(&waitOn, 1, 0)) << "the set's descriptor shows it";
    // Level-triggered: reported again until read.
    EXPECT_EQ(Ready(set, 0), std::vector<void*> { &tags[1] });
    char got = 0;
    ASSERT_EQ(NativeSocketRead(pairs.readers[1], &got, 1), 1);
    EXPECT_TRUE(Ready(set, 0).empty());

    // A new tag replaces the old one; a forgotten socket is not reported.
    ASSERT_TRUE(set.Watch(pairs.readers[1], &tags[2]));
    ASSERT_EQ(NativeSocketWrite(pairs.writers[1], &byte, 1), 1);
    EXPECT_EQ(Ready(set, 5000), std::vector<void*> { &tags[2] });
    set.Forget(pairs.readers[1]);
    EXPECT_TRUE(Ready(set, 0).empty());
}

} // namespace
