// Printer sharing between processes for plug-ins.
#include "plugins/HostPrinterCalls.h"

#include "language/commands/PrintCommands.h"

#include "process/ProcessScheduler.h"
#include "framework/core/SchedulerHooks.h"

namespace {

// Process number of the holder, 0 when free. It is no count: one release undoes repeated takes by
// the same process.
int16_t sHolder = 0;

// The holder, forgotten when its process is gone.
int16_t Holder()
{
    if (sHolder != 0 && !IsProcessInUse(sHolder))
        sHolder = 0;
    return sHolder;
}

} // namespace

void HostTakePrinterCall(HostParamBlock& block)
{
    const int16_t current = SchedulerCurrentProcess();
    // Read before the wait: if process 5 calls while 3 holds the printer, param1 is 3 although 5
    // holds it on return.
    block.param1 = Holder();
    // Other processes run while the holder keeps the printer.
    while (Holder() != 0 && Holder() != current)
        YieldNow();
    sHolder = current;
}

void HostTryPrinterCall(HostParamBlock& block)
{
    const int16_t holder = Holder();
    block.param1 = holder;
    // So param1 0 means the caller has just become the holder; another process's number means
    // nothing was taken.
    if (holder == 0)
        sHolder = SchedulerCurrentProcess();
}

void HostReleasePrinterCall(HostParamBlock&)
{
    // A call from a process that is not the holder changes nothing and sets no error.
    if (Holder() == SchedulerCurrentProcess())
        sHolder = 0;
}

void HostPrintJobRunsCall(HostParamBlock& block)
{
    block.param1 = OpenPrintJobProcess() != 0 ? 1 : 0;
}

void HostDrawingToPrinterCall(HostParamBlock& block)
{
    const int16_t job = OpenPrintJobProcess();
    block.param1 = job != 0 && job == SchedulerCurrentProcess() ? 1 : 0;
}

void HostTakePrinterForJobCall(HostParamBlock& block)
{
    HostTakePrinterCall(block);
    block.param2 = 0;
}

void HostTryPrinterForJobCall(HostParamBlock& block)
{
    HostTryPrinterCall(block);
    block.param2 = 0;
}

void HostEndPrinterJobCall(HostParamBlock& block)
{
    // Both ways of taking share one holder, so this ends either.
    HostReleasePrinterCall(block);
}
