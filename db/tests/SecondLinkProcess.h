// A second language process with a link of its own to the test's kqserver:
// process 1 keeps the main link, process 2 gets another, so what one link
// leaves on the server can be read through the other. While it lives the
// scheduler's current process is Current() (1 at first), and a yield runs
// the test's yield action once.
#pragma once

#include "net/RequestChannel.h"

#include "framework/core/SchedulerHooks.h"

#include <functional>

class SecondLink {
public:
    explicit SecondLink(void* address);
    ~SecondLink();
    SecondLink(const SecondLink&) = delete;
    SecondLink& operator=(const SecondLink&) = delete;

    bool Opened() const { return fRecord.link != nullptr; }
    static int16_t Current();
    static void SetCurrent(int16_t process);
    // Runs body as process 2 and comes back to the process that ran before.
    void AsSecond(const std::function<void()>& body);
    // What the next yield does (once; it is cleared before it runs).
    std::function<void()> onYield;
    int32_t yields = 0;
    // Processes the scheduler reports alive.
    bool secondAlive = true;

private:
    ConnectionRecord fRecord;
};
