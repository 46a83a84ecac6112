// A fixture for the tests that drive the real kqclient in its SDL window on
// an X server of the test's own (Xvfb on a display number it picks), from
// outside as a user would: tools such as xdotool run on that display, the
// client logs in as a sample user against the served sample, and each
// dialog it shows while a test waits for a line of its output is answered
// with Return.
#pragma once

#include "app/kqclient/tests/ServedSampleTest.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sdlwindow {

// The program's path when a PATH folder holds it; empty when none does.
inline std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        size_t colon = folders.find(':', from);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string candidate = folders.substr(from, colon - from) + "/" + name;
        if (colon > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return {};
}

// An X server of its own: Xvfb tells the display number it chose.
class OwnXServer {
public:
    OwnXServer() = default;
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    ~OwnXServer()
    {
        if (fServer.ProcessId() > 0) {
            fServer.Signal(SIGTERM);
            int32_t status = 0;
            // An X server that does not end at once is reaped later.
            (void)fServer.WaitExit(10000, &status);
        }
    }

    bool Start()
    {
        NativeSpawnRequest request;
        request.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        request.pipeOutput = true;
        if (fServer.Start(request) != 0)
            return false;
        std::string line;
        char buffer[64];
        for (int waited = 0; line.find('\n') == std::string::npos && waited < 30;) {
            const int32_t n = fServer.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                return false;
            if (n == 0)
                ++waited;
            line.append(buffer, size_t(n));
        }
        if (line.find('\n') == std::string::npos)
            return false;
        fDisplay = ":" + line.substr(0, line.find('\n'));
        return true;
    }
    const std::string& Display() const { return fDisplay; }

private:
    NativeChildProcess fServer;
    std::string fDisplay;
};

class SdlWindowTest : public ServedSampleTest {
protected:
    // Runs a program with its arguments on the test's display; true when it
    // ended well (its output in *output).
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        std::vector<std::string> environment = {"DISPLAY=" + fX.Display(), "PATH=" + std::string(std::getenv("PATH"))};
        NativeSpawnRequest request;
        request.arguments = {program};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = &environment;
        request.pipeOutput = true;
        NativeChildProcess tool;
        if (tool.Start(request) != 0)
            return false;
        std::string text;
        char buffer[256];
        int32_t n;
        while ((n = tool.Read(kNativeChildOutput, buffer, sizeof buffer, 30000)) > 0)
            text.append(buffer, size_t(n));
        int32_t status = -1;
        const bool ended = tool.WaitExit(30000, &status);
        if (output != nullptr)
            *output = text;
        return ended && status == 0;
    }
    bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        return Run(fXdotool, arguments, output);
    }

    // Starts kqclient in its SDL window on the test's display as fUser.
    bool StartInWindow(NativeChildProcess* client)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && text.rfind("TMPDIR=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0
                && text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("KQ_HEADLESS", 0) != 0)
                environment.push_back(text);
        }
        std::filesystem::create_directories(fFolder + "/tmp");
        environment.push_back("DISPLAY=" + fX.Display());
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        environment.push_back("TMPDIR=" + fFolder + "/tmp");
        // The sample's checks that ask questions run, as in the headless runs
        // (the sample as it ships has none: its test leaves the file out).
        if (fSampleChecks)
            std::ofstream(fFolder + "/tmp/kq-sample-checks") << "on";
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--verbose", "--server", "127.0.0.1:" + std::to_string(fServer->Port()),
            "--user", fUser, "--password-stdin"};
        request.arguments.insert(request.arguments.end(), fWindowOptions.begin(), fWindowOptions.end());
        request.environment = &environment;
        // Files the session writes where it stands (a chart saved at its
        // close, the dialogs answered by Return) stay in the test's folder.
        request.folder = fFolder;
        request.pipeInput = true;
        request.pipeOutput = true;
        // The reports are on the error stream.
        request.joinError = true;
        if (client->Start(request) != 0)
            return false;
        const std::string input = "alice-pw\n";
        // A password that does not arrive shows as a refused log-in.
        (void)client->Write(input.data(), int32_t(input.size()), 5000);
        client->CloseInput();
        return true;
    }

    // Reads the client's output until it holds the line "kqclient: LINE"
    // (from the offset on); each dialog shown meanwhile is answered with
    // Return. False when the output ends first or nothing comes for a minute.
    bool AnswerDialogsUntil(NativeChildProcess* client, const std::string& line, std::string* output, size_t from = 0)
    {
        char buffer[4096];
        int32_t waited = 0;
        while (output->find("kqclient: " + line + "\n", from) == std::string::npos) {
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++waited >= 60))
                return false;
            output->append(buffer, size_t(n));
            for (size_t at = output->find("kqclient: dialog shown: ", fAnswered); at != std::string::npos;
                 at = output->find("kqclient: dialog shown: ", fAnswered)) {
                const size_t end = output->find('\n', at);
                if (end == std::string::npos)
                    break;
                fAnswered = end;
                if (!FocusWindow(client) || !Xdotool({"key", "Return"}))
                    return false;
            }
        }
        return true;
    }

    // Gives the client's window the keyboard (found by its process once).
    bool FocusWindow(NativeChildProcess* client)
    {
        if (fWindow.empty()) {
            std::string found;
            if (!Xdotool({"search", "--sync", "--pid", std::to_string(client->ProcessId())}, &found))
                return false;
            fWindow = found.substr(0, found.find('\n'));
        }
        return Xdotool({"windowfocus", "--sync", fWindow});
    }

    // Starts the client in its window and opens the orders' chart form:
    // Ctrl+K closes the customer list, Ctrl+U opens the chart, whose form
    // then waits for input; the output so far in *output, where the chart's
    // opening starts in it in *chartFrom.
    void OpenOrdersChart(NativeChildProcess* client, std::string* output, size_t* chartFrom)
    {
        ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
        ASSERT_TRUE(StartInWindow(client));
        ASSERT_TRUE(AnswerDialogsUntil(client, "form ready: Customers", output)) << *output;
        ASSERT_TRUE(FocusWindow(client));
        size_t from = output->size();
        ASSERT_TRUE(Xdotool({"key", "ctrl+k"}));
        ASSERT_TRUE(AnswerDialogsUntil(client, "method Close list ran (error 0)", output, from)) << *output;
        *chartFrom = output->size();
        ASSERT_TRUE(Xdotool({"key", "ctrl+u"}));
        ASSERT_TRUE(AnswerDialogsUntil(client, "form ready: Customers", output, *chartFrom)) << *output;
    }

    OwnXServer fX;
    std::string fXdotool;
    std::string fWindow;
    size_t fAnswered = 0;
    // Set before the client starts: options after the user's.
    std::vector<std::string> fWindowOptions;
    // Set before the client starts: the tests' order book asks its checks.
    bool fSampleChecks = true;
    // Set before the client starts: the user who logs in (the password sent
    // is "alice-pw").
    std::string fUser = "Alice";
};

} // namespace sdlwindow
