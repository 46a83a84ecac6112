// The built kqserver as a child process on a free loopback port, for the
// tests that cross the wire: started with "--port 0" and the given
// options, its port read from its first line, stopped with SIGTERM.
#pragma once

#include "platform/native/NativeSpawn.h"

#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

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
            (void)Stop();
    }

    uint16_t Port() const { return fPort; }
    void Pause() { ::kill(fProcess.ProcessId(), SIGSTOP); }
    void Resume() { ::kill(fProcess.ProcessId(), SIGCONT); }
    // SIGTERM, then the exit status (-1 when it did not end in 10 s).
    int32_t Stop()
    {
        fStopped = true;
        ::kill(fProcess.ProcessId(), SIGCONT);
        ::kill(fProcess.ProcessId(), SIGTERM);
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
