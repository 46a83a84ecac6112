// Helpers of the server's tests.
#include "server/tests/ServerTestSupport.h"

#include "server/tests/PgTestCluster.h"

#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/files/PseudoResManager.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMemory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <ucontext.h>

namespace {

// Supplies the server tests with a scratch server and with two cooperatively scheduled processes.
// Set-up creates the folder, then the resource manager, the store with its two files and finally
// the dispatcher; tear-down releases them in the opposite direction. The dispatcher reads its time
// through a pointer to the fixture's own field, so a test moves the clock by assigning that field.
// The process pair runs on ucontext stacks and switches inside the scheduler's yield hook, which
// is replaced for the length of a run.
uint32_t TestClock(void* context)
{
    return *static_cast<uint32_t*>(context);
}

// The foundation's requests go through the connection layer's channel, as
// in the program.
class ChannelRegistered : public testing::Environment {
public:
    void SetUp() override { RegisterRequestChannel(); }
};
// Runs during static initialization, so the environment is known before the tests start.
// GoogleTest takes ownership of the object, hence no delete.
const testing::Environment* const kChannel = testing::AddGlobalTestEnvironment(new ChannelRegistered);

} // namespace

int16_t LoadRequestDescriptions()
{
    std::ifstream in(KQ_EXTENSIONS_DIR "/ByteSwap.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return LoadByteSwapDescriptionsFromText(all.data(), int32_t(all.size()));
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string TextOf(Handle h)
{
    if (h == nullptr || *h == nullptr)
        return "<none>";
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// --- the fixture ---

void ServerTest::SetUp()
{
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. If it fails,
    // fFolder stays empty and TearDown removes nothing.
    char pattern[] = "/tmp/kq-server-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fFolder = std::string(pattern) + "/";
    std::filesystem::create_directory(fFolder + "server");
    std::filesystem::create_directory(fFolder + "client");

    CreatePseudoResManager();
    // These are globals that outlive a test, so they are put back to known values before the
    // server is built.
    ConnectionByteOrder = kConnectionSameOrder;
    ClientVersion = kDefaultClientVersion;
    AcceptedVersionRange[0] = kDefaultClientVersion;
    AcceptedVersionRange[1] = kDefaultClientVersion;
    gPseudoServerClockOffset = 0;

    fStore = std::make_unique<ServerResourceStore>();
    ASSERT_EQ(fStore->AddFile(PathOf("server/Structure").c_str(), FourCC("BAS5"),
                  &fStructureRef), 0);
    ASSERT_EQ(fStore->AddFile(PathOf("server/StructureData").c_str(), FourCC("AlDB"),
                  &fCompanionRef), 0);
    fDispatcher = std::make_unique<RequestDispatcher>(*fStore);
    // The clock keeps the address of fServerTime, so SetServerTime takes effect at the next
    // reading without telling the dispatcher.
    fDispatcher->SetClock(&TestClock, &fServerTime);
    fOtherClient = fDispatcher->ConnectClient();
}

void ServerTest::TearDown()
{
    fTransport.reset();
    fDispatcher.reset();
    fStore.reset();
    DisposePseudoResManager();
    ConnectionByteOrder = kConnectionSameOrder;
    ClientVersion = kDefaultClientVersion;
    AcceptedVersionRange[0] = kDefaultClientVersion;
    AcceptedVersionRange[1] = kDefaultClientVersion;
    if (!fFolder.empty())
        std::filesystem::remove_all(fFolder);
}

TbFSSpec ServerTest::SpecOf(const std::string& name) const
{
    // A missing file is accepted, so a spec can also name a file that is yet to be created.
    TbFSSpec spec = {};
    OSErr err = TbNativePathToFSSpec(PathOf(name).c_str(), &spec);
    EXPECT_TRUE(err == 0 || err == kTbFileNotFoundErr) << name << ": " << err;
    return spec;
}

void ServerTest::PutOnServer(int32_t ref, uint32_t type, int16_t id, const std::string& data)
{
    ASSERT_EQ(fStore->Put(ref, type, id, reinterpret_cast<const uint8_t*>(data.data()),
                  int32_t(data.size()), fServerTime), 0);
}

std::string ServerTest::GetFromServer(int32_t ref, uint32_t type, int16_t id)
{
    std::vector<uint8_t> data;
    uint32_t stamp;
    if (fStore->Get(ref, type, id, &data, &stamp) != 0)
        return "<none>";
    return std::string(data.begin(), data.end());
}

DispatchResult ServerTest::OtherClientRequest(int16_t code, const std::vector<uint8_t>& payload)
{
    DispatchResult result;
    fDispatcher->Dispatch(fOtherClient, code, payload.data(), int32_t(payload.size()), &result);
    return result;
}

// Builds 12 bytes: 4 for the reference, 4 for the type, 2 for the id and a zero word of 2. The
// writer swaps numbers when the wire order differs from the host's.
std::vector<uint8_t> ServerTest::Key(int32_t ref, uint32_t type, int16_t id) const
{
    WireWriter writer(fDispatcher->WireOrder() != HostByteOrder());
    writer.PutS32(ref);
    writer.PutU32(type);
    writer.PutS16(id);
    writer.PutS16(0);
    return writer.Bytes();
}

std::vector<uint8_t> ServerTest::PutPayload(int32_t ref, uint32_t type, int16_t id,
    const std::string& data) const
{
    std::vector<uint8_t> payload = Key(ref, type, id);
    // Cuts the 12-byte key to 10, dropping its closing zero word, so that the data begins right
    // after the id.
    payload.resize(10);
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

void ServerTest::ConnectClient()
{
    // The old transport is destroyed before the new one is constructed, so the two do not exist
    // side by side.
    fTransport.reset();
    fTransport = std::make_unique<InProcessTransport>(*fDispatcher);
    fTransport->Install();
}

void ServerTest::DisconnectClient()
{
    fTransport.reset();
}

// --- two processes ---

struct TwoProcesses::Process {
    std::function<void()> body;
    ucontext_t context;
    std::vector<char> stack;
    bool done = false;
};

namespace {

constexpr size_t kProcessStackSize = 512 * 1024;
ucontext_t sMainContext;
TwoProcesses* sRunning = nullptr;

} // namespace

TwoProcesses::TwoProcesses(std::function<void()> first, std::function<void()> second)
{
    fProcesses[0] = std::make_unique<Process>();
    fProcesses[1] = std::make_unique<Process>();
    fProcesses[0]->body = std::move(first);
    fProcesses[1]->body = std::move(second);
}

TwoProcesses::~TwoProcesses() = default;

// Entry point on a process's own stack. makecontext passes int-sized arguments, so the pointer
// arrives as two 32-bit halves: 0x7F1234567890 comes as low 0x34567890 and high 0x7F12. Returning
// from here continues in sMainContext through uc_link, back in Run's loop.
void TwoProcesses::Start(unsigned int low, unsigned int high)
{
    uintptr_t address = (uintptr_t(high) << 32) | uintptr_t(low);
    Process* process = reinterpret_cast<Process*>(address);
    process->body();
    process->done = true;
    sRunning->fCurrent = -1;
}

// Switches straight to the other process without passing through Run; a process that has not
// started yet begins in Start. A yield is counted even when the other has ended and control simply
// returns. Outside both processes fCurrent is -1 and nothing happens.
void TwoProcesses::Yield(void* context)
{
    TwoProcesses* self = static_cast<TwoProcesses*>(context);
    int32_t current = self->fCurrent;
    if (current < 0)
        return;
    ++self->fYields;
    int32_t other = 1 - current;
    if (self->fProcesses[other]->done)
        return;
    self->fCurrent = other;
    swapcontext(&self->fProcesses[current]->context, &self->fProcesses[other]->context);
    self->fCurrent = current;
}

void TwoProcesses::Run()
{
    SchedulerHooks saved = CurrentSchedulerHooks();
    // Starts from a copy, so hooks other than the yield and its context keep working during the
    // run.
    SchedulerHooks hooks = saved;
    hooks.yieldNow = &Yield;
    hooks.context = this;
    SetSchedulerHooks(hooks);
    sRunning = this;

    for (auto& process : fProcesses) {
        process->stack.resize(kProcessStackSize);
        // makecontext needs a context filled by getcontext, with stack and uc_link already set.
        // The stack vector must not be resized afterwards, since the context holds its address.
        getcontext(&process->context);
        process->context.uc_stack.ss_sp = process->stack.data();
        process->context.uc_stack.ss_size = process->stack.size();
        process->context.uc_link = &sMainContext;
        uintptr_t address = reinterpret_cast<uintptr_t>(process.get());
        makecontext(&process->context, reinterpret_cast<void (*)()>(&Start), 2,
            unsigned(address & 0xFFFFFFFFu), unsigned(address >> 32));
    }
    for (int32_t i = 0; i < 2; ++i) {
        // Control comes back here when either process ends, not necessarily process i. If process
        // 1 ends while 0 is suspended in a yield, the loop resumes 0 where it stopped; the second
        // round then finds 1 done.
        while (!fProcesses[i]->done) {
            fCurrent = i;
            swapcontext(&sMainContext, &fProcesses[i]->context);
        }
    }

    sRunning = nullptr;
    SetSchedulerHooks(saved);
}

std::string ServerTest::StoreLocation(const std::string& name)
{
    std::string why;
    const std::string location = kqtest::TestStoreLocation(PathOf(name), &why);
    // An empty location means that no store could be had, with the reason in why. GTEST_SKIP
    // contains a return without a value and cannot be used in a function returning a string, so
    // the skip is recorded by hand below.
    if (!location.empty())
        return location;
    // Recorded as a skip: the test's body does not run, and its set-up
    // goes on with the SQLite file.
    GTEST_MESSAGE_(why.c_str(), ::testing::TestPartResult::kSkip);
    return PathOf(name);
}
