// The layer's entry into the server progress exchange of the request channel.
#include "db/ProgressExchange.h"

#include "db/DatabaseClientHooks.h"
#include "db/TableState.h"

#include "net/ServerProgress.h"

#include "platform/toolbox/TbResources.h"

bool RunDatabaseProgressExchange(int16_t titleItem, int32_t maximum)
{
    unsigned char title[256] = {};
    TbGetIndString(title, kProgressTitleList, titleItem);
    const int16_t process = CurrentDatabaseProcess().process;
    DbAdjustBusyCount(process, false);
    const bool completed = RunServerProgressExchange(titleItem, maximum, title);
    DbAdjustBusyCount(process, true);
    return completed;
}
