// Opening a URL in the built kqclient against the built kqserver serving
// the sample: with a file "kq-open-url-check" in its temporary folder the
// start-up's "OpenUrlCheck" opens two URLs and one text that begins with
// '-'. The browser is a script of the test (KQ_WEB_BROWSER) that notes
// each argument it gets: the first URL's path comes encoded, the second
// as it stands, and the third never reaches it.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace open_url_test {

class OpenUrlTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    OpenUrlTest() { RunOnlyChecks({"OpenUrlCheck"}); }
};

TEST_F(OpenUrlTest, TheBrowserGetsThePreparedUrlAsItsOneArgument)
{
    std::ofstream(fFolder + "/kq-open-url-check") << "open url\n";
    const std::string noted = fFolder + "/opened";
    const std::string browser = fFolder + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$#\" >> '" + noted + "'\n";
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
    int32_t status = -1;
    const std::string output =
        RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder, "KQ_WEB_BROWSER=" + browser});
    EXPECT_EQ(status, 0) << output;
    // The browsers run by themselves: their notes are waited for (a minute
    // at most).
    std::string text;
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(noted);
        std::stringstream lines;
        lines << in.rdbuf();
        text = lines.str();
        if (std::count(text.begin(), text.end(), '\n') >= 2)
            break;
        ::usleep(100000);
    }
    EXPECT_NE(text.find("http://127.0.0.1/order%20book/%3Clist%3E?x=1&y=%222%22|1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("http://127.0.0.1/as it stands|1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not an option"), std::string::npos) << text;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace open_url_test
