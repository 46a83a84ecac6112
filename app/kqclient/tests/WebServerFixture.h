// The real kqclient on the sample as it ships, with its web server on a
// port the system chooses: the port and the web folder it prints, curl for
// the requests, and the program's orderly end after each test.
#pragma once

#include "app/kqclient/tests/ServedSampleTest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace webserver {

class WebServerFixture : public ServedSampleTest {
protected:
    WebServerFixture() { fShippedSample = true; }

    // Starts the client with its web server on a port the system chooses
    // (with the environment's further entries); false (a failure added)
    // when it does not listen.
    bool StartWithWebServer(const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> arguments = {"--web-port", "0"};
        arguments.insert(arguments.end(), fClientArguments.begin(), fClientArguments.end());
        std::vector<std::string> entries = {"KQ_HEADLESS_INPUT=" + fFolder + "/input"};
        entries.insert(entries.end(), environment.begin(), environment.end());
        if (StartClient("Designer", "design-pw", &fClient, arguments, entries) != 0) {
            ADD_FAILURE() << "kqclient did not start";
            return false;
        }
        const std::string marker = "kqclient: web server listens on port ";
        if (!ReadUntil(&fClient, marker, &fOutput) || !ReadUntil(&fClient, "\n", &fOutput, fOutput.find(marker))) {
            ADD_FAILURE() << "the web server did not start\n" << fOutput;
            return false;
        }
        const size_t at = fOutput.find(marker) + marker.size();
        const size_t end = fOutput.find('\n', at);
        const std::string line = fOutput.substr(at, end - at);
        fPort = std::stoi(line);
        const std::string folderMark = ", web folder ";
        fWebFolder = line.substr(line.find(folderMark) + folderMark.size());
        // The menus take keys (the quit's among them) once the session is
        // ready, which follows the server's start.
        if (!ReadUntil(&fClient, "kqclient: ready\n", &fOutput, end)) {
            ADD_FAILURE() << "the session did not get ready\n" << fOutput;
            return false;
        }
        return fPort > 0 && std::filesystem::is_directory(fWebFolder);
    }

    void TearDown() override
    {
        if (fPort != 0) {
            SendInput("keydown 17\nkey 81 113\nkeyup 17\n");
            int32_t status = -1;
            fOutput += ReadToEnd(&fClient, &status);
            EXPECT_EQ(status, 0) << fOutput;
            EXPECT_EQ(fOutput.find("language error"), std::string::npos) << fOutput;
        }
        ServedSampleTest::TearDown();
    }

    // Runs a program to its end; its output.
    static std::string Run(const std::vector<std::string>& arguments, int32_t* status = nullptr)
    {
        NativeChildProcess child;
        NativeSpawnRequest request;
        request.arguments = arguments;
        request.pipeOutput = true;
        request.joinError = true;
        if (child.Start(request) != 0)
            return "<not started>";
        std::string output;
        EXPECT_TRUE(child.ReadToEnd(kNativeChildOutput, &output, 600000)) << output;
        int32_t exit = -1;
        EXPECT_TRUE(child.WaitExit(60000, &exit));
        if (status != nullptr)
            *status = exit;
        return output;
    }

    struct Reply {
        int status = 0;
        std::string head;
        std::string body;
    };

    // curl with the arguments, the path as it is; the reply's status,
    // header and body.
    Reply Curl(const std::string& path, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"curl", "-s", "-i", "--max-time", "60", "--path-as-is"};
        if (!fSendHost)
            arguments.insert(arguments.end(), {"-H", "Host:"});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("http://127.0.0.1:" + std::to_string(fPort) + path);
        const std::string output = Run(arguments);
        Reply reply;
        const size_t end = output.find("\r\n\r\n");
        reply.head = output.substr(0, end);
        reply.body = end == std::string::npos ? "" : output.substr(end + 4);
        if (output.rfind("HTTP/", 0) == 0)
            reply.status = std::stoi(output.substr(9, 3));
        return reply;
    }

    static std::string Field(const Reply& reply, const std::string& name)
    {
        const size_t at = reply.head.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return "";
        const size_t start = at + name.size() + 4;
        return reply.head.substr(start, reply.head.find("\r\n", start) - start);
    }

    void WriteFile(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(fWebFolder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Every request with a Host header, as browsers send them; without one,
    // a session's pages carry the session in every link.
    bool fSendHost = true;
    // More options of the client, after --web-port.
    std::vector<std::string> fClientArguments;
    NativeChildProcess fClient;
    std::string fOutput;
    int fPort = 0;
    std::string fWebFolder;
};

} // namespace webserver
