// The wizard's URL history: the newest first, no URL twice, no empty one,
// at most 15.
#include "web/wizard/SoapWizardWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SoapWizardWindowTest, TheHistoryKeepsTheFifteenNewestURLs)
{
    std::vector<std::string> history;
    for (int i = 1; i <= 15; ++i)
        AddUrlToHistory(&history, "http://h/" + std::to_string(i));
    ASSERT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "http://h/15");
    EXPECT_EQ(history.back(), "http://h/1");
    // One read again, or an empty one, changes nothing.
    AddUrlToHistory(&history, "http://h/3");
    AddUrlToHistory(&history, "");
    EXPECT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "http://h/15");
    // The sixteenth drops the oldest.
    AddUrlToHistory(&history, "file:///tmp/x.wsdl");
    ASSERT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "file:///tmp/x.wsdl");
    EXPECT_EQ(history.back(), "http://h/2");
}

} // namespace
