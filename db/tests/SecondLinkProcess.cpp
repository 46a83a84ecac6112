#include "db/tests/SecondLinkProcess.h"

#include "db/TableState.h"

namespace {

int16_t sCurrent = 1;
SecondLink* sLink = nullptr;
ConnectionRecord* sSecondRecord = nullptr;

// Process 2 uses its own record once it has one.
class SecondProcessShell : public NullConnectionShellDelegate {
public:
    ConnectionRecord* CurrentRecord() override { return sCurrent == 2 ? sSecondRecord : nullptr; }
};
SecondProcessShell sShell;

} // namespace

SecondLink::SecondLink(void* address)
{
    sLink = this;
    sCurrent = 1;
    SchedulerHooks scheduler;
    scheduler.currentProcess = [](void*) { return sCurrent; };
    scheduler.yieldNow = [](void*) {
        ++sLink->yields;
        // Runs once: what it does may yield again.
        std::function<void()> action = std::move(sLink->onYield);
        sLink->onYield = nullptr;
        if (action)
            action();
    };
    scheduler.processState = [](int16_t process, bool* ended, bool* active, void*) {
        *ended = false;
        *active = true;
        return process == 1 || (process == 2 && sLink->secondAlive);
    };
    SetSchedulerHooks(scheduler);
    SetConnectionShellDelegate(sShell);
    // The channel opens a link on the record of the running process; the
    // main record lends itself for the opening and gets its link back.
    const ConnectionRecord main = MainConnectionRecord();
    MainConnectionRecord().link = nullptr;
    ConnectToServer(address);
    if (GetClientError() == 0) {
        fRecord = MainConnectionRecord();
        fRecord.processNumber = 2;
    } else if (MainConnectionRecord().link != nullptr) {
        CloseServerConnection();
    }
    MainConnectionRecord() = main;
    sSecondRecord = &fRecord;
}

SecondLink::~SecondLink()
{
    // Process 2's locks go back over its own link before it closes.
    sCurrent = 2;
    ReleaseProcessTableStates(2);
    if (fRecord.link != nullptr)
        CloseServerConnection();
    sCurrent = 1;
    ResetConnectionShellDelegate();
    SetSchedulerHooks({});
    sSecondRecord = nullptr;
    sLink = nullptr;
}

int16_t SecondLink::Current()
{
    return sCurrent;
}

void SecondLink::SetCurrent(int16_t process)
{
    sCurrent = process;
}

void SecondLink::AsSecond(const std::function<void()>& body)
{
    const int16_t was = sCurrent;
    sCurrent = 2;
    body();
    sCurrent = was;
}
