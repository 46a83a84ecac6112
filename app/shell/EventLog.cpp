// The event log on the native layer's syslog client. There is no message
// file here: each event's sentence is written out with its items.
#include "app/shell/EventLog.h"

#include "framework/core/StringLists.h"
#include "framework/core/VString.h"
#include "platform/native/NativeEventLog.h"

#include <cstring>

namespace {

constexpr int16_t kProgramNamesList = 33;
constexpr int16_t kEventSourceItem = 5;

} // namespace

void StartEventLog()
{
    unsigned char name[256] = {};
    GetListString(name, kProgramNamesList, kEventSourceItem);
    NativeEventLogOpen(name[0] != 0 ? MacTextToUtf8(std::string(reinterpret_cast<const char*>(name + 1), name[0]))
                                    : std::string("kqclient"));
}

void StopEventLog()
{
    NativeEventLogClose();
}

void LogEvent(uint32_t code, const std::vector<std::string>& items)
{
    if (!NativeEventLogIsOpen())
        return;
    std::string text;
    switch (code) {
    case kEventDatabaseOpened: text = "database opened:"; break;
    case kEventWebServerStarted: text = "web server started:"; break;
    case kEventWebServerStopped: text = "web server stopped:"; break;
    default: break;
    }
    for (const std::string& item : items) {
        if (!text.empty())
            text += ' ';
        text += MacTextToUtf8(item);
    }
    // A log that cannot be written loses the event, as syslog does.
    (void)NativeEventLogWrite(code, text);
}
