// The built kqserver as the peer of the client/server tests: started on a
// free loopback port with the given options, stopped with SIGTERM, which
// must end it with status 0.
#pragma once

#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "platform/native/NativeSpawn.h"

#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

namespace kqtest {

// The built kqserver on a free loopback port.
class KqServer {
public:
    explicit KqServer(const std::vector<std::string>& options)
    {
        NativeSpawnRequest request;
        request.arguments = { KQ_SERVER_PROGRAM, "--port", "0" };
        request.arguments.insert(request.arguments.end(), options.begin(), options.end());
        request.pipeOutput = true;
        if (fProcess.Start(request) != 0)
            return;
        std::string line;
        char c = 0;
        while (line.size() < 200 && fProcess.Read(kNativeChildOutput, &c, 1, 10000) == 1 && c != '\n')
            line += c;
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) == 0)
            fPort = uint16_t(std::stoi(line.substr(prefix.size())));
    }
    ~KqServer()
    {
        if (!fStopped)
            (void)Stop();   // a destructor has no one to tell
    }

    uint16_t Port() const { return fPort; }
    int32_t ProcessId() const { return fProcess.ProcessId(); }
    // The signal to the server while it runs (see NativeChildProcess::Signal).
    bool Signal(int number) { return fProcess.Signal(number); }
    void Pause() { fProcess.Signal(SIGSTOP); }
    void Resume() { fProcess.Signal(SIGCONT); }
    // SIGTERM, then the exit status (-1 when it did not end in 10 s).
    int32_t Stop()
    {
        fStopped = true;
        fProcess.Signal(SIGCONT);
        fProcess.Signal(SIGTERM);
        int32_t status = -1;
        if (!fProcess.WaitExit(10000, &status))
            return -1;
        return status;
    }
    // What the server wrote on its error stream so far.
    std::string Log()
    {
        char buffer[512];
        int32_t n;
        while ((n = fProcess.Read(kNativeChildError, buffer, sizeof buffer, 200)) > 0)
            fLog.append(buffer, size_t(n));
        return fLog;
    }
    // Waits up to 5 s for the text to appear in the log (the server writes
    // a connection's line once it has read the client's close).
    bool LogShows(const std::string& text)
    {
        for (int32_t i = 0; i < 25; ++i) {
            if (Log().find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    NativeChildProcess fProcess;
    uint16_t fPort = 0;
    bool fStopped = false;
    std::string fLog;
};

// Resolves 127.0.0.1:port into *address (the caller frees it with
// NetFreeAddress), makes it the server's address and opens the main
// process's link with the version check; the error.
inline int16_t ConnectToKqServer(uint16_t port, void** address)
{
    std::string text = "127.0.0.1:" + std::to_string(port);
    unsigned char pascal[256];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    int16_t err = OpenServerSession(pascal, address, ConnectionComponent());
    if (err != 0)
        return err;
    SetServerAddress(*address);
    ConnectToServer(*address);
    return GetClientError();
}

} // namespace kqtest
