// The web process commands in the built kqclient against the built
// kqserver serving the sample. The program has no web server, so no
// process serves a web request: with a file "kq-web-commands-check" in its
// temporary folder the start-up's "WebCommandsCheck" finds the questions
// false, the request's arrays, header and cache statistics empty, the
// replies refused with OK 0, and the changes of a reply doing nothing.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace web_process_commands_test {

class WebProcessCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    WebProcessCommandsTest() { RunOnlyChecks({"WebCommandsCheck"}); }
};

TEST_F(WebProcessCommandsTest, OutsideAWebProcessTheCommandsFindNoRequest)
{
    std::ofstream(fFolder + "/kq-web-commands-check") << "web commands\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"vWebContextual = False", "vWebSecured = False", "vWebFileOK = 0", "vWebHtmlOK = 0",
             "vWebForm = 0 0", "vWebHeaderFields = 0", "vWebHeader = ", "vWebCache = 0 0 0", "vWebAfter = went on"})
        EXPECT_NE(output.find(std::string("kqclient: variable ") + line + "\n"), std::string::npos) << line << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace web_process_commands_test
