// Helpers of the server's tests: a scratch folder, a pseudo resource manager,
// a server (store and dispatcher) with a settable clock, the client's
// channel bound to it through the in-process transport, another client that
// talks to the dispatcher directly, the layout descriptions of the request
// payloads, and two cooperative processes for tests of waiting.
#pragma once

#include "server/tests/InProcessTransport.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"

#include "platform/toolbox/TbFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Server seconds at the start of every test: 2026 on the 1904 scale.
constexpr uint32_t kTestServerEpoch = 3850000000u;

// The request layouts of ByteSwap.txt that the server cache uses (39, 66,
// 95, 138) besides the pseudo file's (1, 2, 4); loads them, answers 0.
int16_t LoadRequestDescriptions();

std::vector<uint8_t> Bytes(const std::string& text);
std::string TextOf(Handle h);

class ServerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return fFolder + name; }
    // Where the test's records go: the SQLite file of the name in the
    // folder, or a new PostgreSQL database (KQ_TEST_STORE=postgresql; the
    // test is skipped, with the reason, when PostgreSQL cannot start).
    std::string StoreLocation(const std::string& name);
    TbFSSpec SpecOf(const std::string& name) const;

    // The server's clock.
    void SetServerTime(uint32_t seconds) { fServerTime = seconds; }
    uint32_t ServerTime() const { return fServerTime; }

    // Writes a resource into a server file as the server would, with the
    // server's present time as its stamp.
    void PutOnServer(int32_t ref, uint32_t type, int16_t id, const std::string& data);
    std::string GetFromServer(int32_t ref, uint32_t type, int16_t id);

    // A request of another client, numbers in the wire order.
    DispatchResult OtherClientRequest(int16_t code, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> Key(int32_t ref, uint32_t type, int16_t id) const;
    std::vector<uint8_t> PutPayload(int32_t ref, uint32_t type, int16_t id,
        const std::string& data) const;

    // The client's channel, installed; a new one replaces the old.
    void ConnectClient();
    void DisconnectClient();

    std::string fFolder;
    uint32_t fServerTime = kTestServerEpoch;
    std::unique_ptr<ServerResourceStore> fStore;
    std::unique_ptr<RequestDispatcher> fDispatcher;
    std::unique_ptr<InProcessTransport> fTransport;
    int16_t fOtherClient = 0;
    int32_t fStructureRef = 0;
    int32_t fCompanionRef = 0;
};

// Two cooperative processes on stacks of their own: each runs until it
// yields (through the pseudo layer's and the channel's yield hooks), then
// the other runs. Run() returns when both have ended.
class TwoProcesses {
public:
    TwoProcesses(std::function<void()> first, std::function<void()> second);
    ~TwoProcesses();
    TwoProcesses(const TwoProcesses&) = delete;
    TwoProcesses& operator=(const TwoProcesses&) = delete;

    void Run();
    int32_t CountYields() const { return fYields; }

private:
    struct Process;
    static void Yield(void* context);
    static void Start(unsigned int low, unsigned int high);

    std::unique_ptr<Process> fProcesses[2];
    int32_t fCurrent = -1;
    int32_t fYields = 0;
};
