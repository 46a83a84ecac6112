// The composition root's wiring of the database client into the scheduler.
#include "app/kqclient/SchedulerDatabaseWiring.h"

#include "app/process/ProcessScheduler.h"
#include "db/Transactions.h"
#include "structure/SchedulerPresets.h"

namespace {

class DatabaseForScheduler final : public SchedulerDatabaseDelegate {
public:
    int16_t ExclusiveTransactionHolder() override { return ExclusiveTransactionOwner(); }
};

DatabaseForScheduler sDatabaseForScheduler;

} // namespace

void RegisterSchedulerDatabase()
{
    SetSchedulerDatabaseDelegate(sDatabaseForScheduler);
    // The structure's scheduler settings read the scheduler's time accounting.
    SchedulerAccountingHooks accounting = {};
    accounting.category = [](void*) { return CurrentTimedSectionCategory(); };
    accounting.nesting = [](void*) { return TimedSectionNesting(); };
    SetSchedulerAccountingHooks(accounting);
}

void UnregisterSchedulerDatabase()
{
    ResetSchedulerDatabaseDelegate();
    SetSchedulerAccountingHooks({});
}
