// The composition root's wiring of the database client into the scheduler.
#include "app/kqclient/SchedulerDatabaseWiring.h"

#include "process/ProcessScheduler.h"
#include "db/Transactions.h"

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
}

void UnregisterSchedulerDatabase()
{
    ResetSchedulerDatabaseDelegate();
}
