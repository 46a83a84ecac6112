// The web server's menu items in the built kqclient on the sample as it
// ships, its server started by --web-port on a port the system chooses:
// the Run menu's Test Web Server, chosen by scripted keys on the
// headless frame, opens the root page of the loopback host with the port in
// the browser (a script of the test, KQ_WEB_BROWSER, that notes its
// arguments); Stop Web Server stops it, the test item is then dimmed,
// Start Web Server starts it again on a new port, and the test item opens
// that one.
#include "app/kqclient/tests/WebServerFixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace web_wiring_menu_test {

class WebWiringMenuTest : public webserver::WebServerFixture {
protected:
    // The noted text once it holds the needle (a minute at most), watching
    // its folder for the browser's writes.
    static std::string WaitForNote(const std::string& path, const std::string& needle)
    {
        const int watcher = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watcher >= 0)
            (void)inotify_add_watch(watcher, std::filesystem::path(path).parent_path().c_str(),
                IN_CLOSE_WRITE | IN_MOVED_TO);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string text;
        for (;;) {
            std::ifstream in(path);
            std::stringstream lines;
            lines << in.rdbuf();
            text = lines.str();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (text.find(needle) != std::string::npos || left <= 0 || watcher < 0)
                break;
            pollfd wait = {watcher, POLLIN, 0};
            if (::poll(&wait, 1, int(left)) > 0) {
                char events[4096];
                while (::read(watcher, events, sizeof events) > 0) {
                }
            }
        }
        if (watcher >= 0)
            ::close(watcher);
        return text;
    }

    // The port of the newest "listens on port" line from the offset on.
    int ListeningPort(size_t from)
    {
        const std::string marker = "kqclient: web server listens on port ";
        if (!ReadUntil(&fClient, marker, &fOutput, from))
            return 0;
        const size_t at = fOutput.find(marker, from) + marker.size();
        if (!ReadUntil(&fClient, "\n", &fOutput, at))
            return 0;
        return std::stoi(fOutput.substr(at));
    }
};

// Native virtual keys: 121 F10, 39 Right, 40 Down, 13 Return, 27 Escape.
// F10 opens the application menu; the Run menu is the fifth of the bar,
// and Down goes from its first item past the two lines to items 6 and 7.
// F10 waits until the program is idle: the sample's start-up method starts
// a list in a process of its own, whose bar may show until its window has
// settled, and the keys are meant for the User environment's bar.
std::string ChooseRunItem(int downs)
{
    std::string script = "idle\nkey 121\n";
    // A Right more: the first opens File's Open submenu on the way.
    for (int i = 0; i < 5; ++i)
        script += "key 39\n";
    for (int i = 0; i < downs; ++i)
        script += "key 40\n";
    return script + "key 13 13\n";
}

TEST_F(WebWiringMenuTest, TheRecordsMenuTestsStopsAndStartsTheWebServer)
{
    const std::string noted = fFolder + "/notes/opened";
    std::filesystem::create_directories(fFolder + "/notes");
    const std::string browser = fFolder + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$#\" >> '" + noted + "'\n";
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
    // The client takes the browser from its environment, which it inherits.
    ASSERT_EQ(::setenv("KQ_WEB_BROWSER", browser.c_str(), 1), 0);
    const bool started = StartWithWebServer();
    (void)::unsetenv("KQ_WEB_BROWSER");
    ASSERT_TRUE(started);

    const std::string first = "http://127.0.0.1:" + std::to_string(fPort) + "/|1\n";
    SendInput(ChooseRunItem(4));
    EXPECT_NE(WaitForNote(noted, first).find(first), std::string::npos) << fOutput;

    // Stop: the toggle's text says Start again and the test item is dimmed
    // (Return on it chooses nothing; Escape closes the menu).
    SendInput(ChooseRunItem(3));
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: web server stopped\n", &fOutput)) << fOutput;
    const size_t stopped = fOutput.find("kqclient: web server stopped\n");
    SendInput(ChooseRunItem(4) + "key 27 27\n");
    EXPECT_NE(Curl("/").status, 200) << "the stopped server still answers";

    // Start again: a new port, and the test item opens it.
    SendInput(ChooseRunItem(3));
    fPort = ListeningPort(stopped);
    ASSERT_GT(fPort, 0) << fOutput;
    EXPECT_EQ(fOutput.find("menu command 1703/7", stopped), std::string::npos) << "the dimmed item was chosen\n"
                                                                                << fOutput;
    const std::string second = "http://127.0.0.1:" + std::to_string(fPort) + "/|1\n";
    SendInput(ChooseRunItem(4));
    const std::string text = WaitForNote(noted, second);
    EXPECT_NE(text.find(second), std::string::npos) << text << "\n" << fOutput;
    EXPECT_EQ(text, first + second) << "the dimmed item opened nothing\n" << fOutput;
}

} // namespace web_wiring_menu_test
