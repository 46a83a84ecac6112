// Throw-away certificates made with the openssl command at test time, a
// scratch folder, and small helpers to drive the TCP component's entry
// point through the registry.
#pragma once

#include "net/NetComponents.h"

#include "platform/native/NativeSocket.h"
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A new empty folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kqtls-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (::mkdtemp(buffer.data()) != nullptr)
            fPath = buffer.data();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// Runs a program to its end (at most 60 s): its exit status, its output in
// *output when given; -1 when it could not run.
inline int32_t RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    NativeChildProcess process;
    NativeSpawnRequest request;
    request.arguments = arguments;
    request.pipeOutput = true;
    if (process.Start(request) != 0)
        return -1;
    std::string text;
    process.ReadToEnd(kNativeChildOutput, &text, 600000);
    int32_t status = -1;
    if (!process.WaitExit(60000, &status))
        return -1;
    if (output != nullptr)
        *output = text;
    return status;
}

// A self-signed certificate for 127.0.0.1 and its key: prefix + "cert.pem"
// and prefix + "key.pem".
inline bool MakeCertificate(const std::string& prefix, const char* commonName = "kq test")
{
    return RunProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
               "-keyout", prefix + "key.pem", "-out", prefix + "cert.pem", "-subj",
               std::string("/CN=") + commonName, "-addext", "subjectAltName=IP:127.0.0.1" })
        == 0;
}

// A loopback port nobody listens on now.
inline uint16_t FreeLoopbackPort()
{
    int32_t socket = NativeSocketListen(0x7F000001u, 0, 1);
    uint16_t port = NativeSocketLocalPort(socket);
    NativeSocketAbort(socket);
    return port;
}

inline NetParamBlock Block(int32_t selector)
{
    NetParamBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    block.selector = selector;
    return block;
}

// Polls the component until the block's operation ended (at most 10 s).
inline void Finish(NetParamBlock* block, int16_t component)
{
    for (int32_t i = 0; i < 5000 && block->result > 0; ++i) {
        (void)NetIdle(component);   // idles the component; the block tells when it is done
        NetParamBlock poll = Block(15);
        CallNetworkComponent(&poll, component);
        if (block->result > 0)
            NetWaitForTraffic(component, 2);
    }
}
