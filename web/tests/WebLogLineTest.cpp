// The web log's line in the Common Log Format.
#include "web/WebServer.h"
#include "web/WebHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(WebLogLineTest, FieldsAreWrittenWithTwoDigitsAndTheZone)
{
    WebLogRecord record;
    record.clientAddress = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
    record.user = "john_smith";
    int64_t seconds = 0;
    ASSERT_TRUE(ParseHTTPDate("Tue, 07 Mar 2023 09:05:03 GMT", &seconds));
    record.seconds = seconds;
    record.hoursFromGMT = 0;
    record.requestLine = "GET /index.html HTTP/1.0";
    record.status = 200;
    record.bytes = 1234;
    EXPECT_EQ(WebLogLine(record),
        "192.168.1.20 - john_smith [07/Mar/2023:09:05:03 +0000] \"GET /index.html HTTP/1.0\" 200 1234\n");
    record.hoursFromGMT = -5;
    record.user.clear();
    EXPECT_EQ(WebLogLine(record),
        "192.168.1.20 - - [07/Mar/2023:04:05:03 -0500] \"GET /index.html HTTP/1.0\" 200 1234\n");
}

} // namespace
