// The settings dialog at a page, and the page paths the program names.
#include "language/commands/SettingsPageCommands.h"

#include "language/commands/CommandDialogs.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "structure/VSecurityManager.h"

#include "framework/core/StringLists.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Shown when the program's list has no text for the refusal.
constexpr const char* kSettingsRefusedText = "Only the Designer and the Administrator can change the settings.";
constexpr int16_t kFirstSettingsPage = 1;
// A path resource: the page word, then the Pascal path.
constexpr int32_t kPagePathOffset = 2;

} // namespace

int16_t FindPathResourceNumber(const char* query)
{
    const std::string wanted = query != nullptr ? query : "";
    const bool whole = !wanted.empty() && wanted[0] == '/';
    const int16_t count = TbCountResources(kPagePathResourceType);
    for (int16_t index = 1; index <= count; ++index) {
        Handle resource = TbGetIndexedResource(kPagePathResourceType, index);
        if (resource == nullptr || *resource == nullptr)
            continue;
        const int32_t size = TbGetHandleSize(resource);
        if (size <= kPagePathOffset)
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(*resource);
        int16_t page = 0;   // in host order, as the resource loader leaves it
        std::memcpy(&page, bytes, sizeof page);
        const int32_t length = std::min<int32_t>(bytes[kPagePathOffset], size - kPagePathOffset - 1);
        std::string path(reinterpret_cast<const char*>(bytes + kPagePathOffset + 1), size_t(length));
        // The path ends at its first zero byte, as a C string would.
        path.resize(std::strlen(path.c_str()));
        if (!whole) {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                path.erase(0, slash + 1);
        }
        if (path == wanted)
            return page;
    }
    return 0;
}

void CmdOpenSettingsAtPage(CommandFrame* frame)
{
    const bool privileged = gSecurityManager != nullptr && gSecurityManager->IsPrivilegedUser();
    if (!privileged) {
        unsigned char text[256] = {};
        GetListString(text, kSettingsRefusedList, kSettingsRefusedItem);
        const std::string message =
            text[0] != 0 ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : kSettingsRefusedText;
        CurrentCommandDialogs().ShowAlert(message, std::string());
        SetOKStatus(0);
        return;
    }
    unsigned char path[256] = {};
    GetArgPString(frame, 1, path);
    const std::string query(reinterpret_cast<const char*>(path + 1), path[0]);
    int16_t page = FindPathResourceNumber(query.c_str());
    if (page == 0)
        page = kFirstSettingsPage;
    SetOKStatus(CurrentCommandDialogs().OpenSettingsAtPage(page) ? 1 : 0);
}

void RegisterSettingsPageCommands()
{
    RegisterCommand(kCommandOpenSettingsAtPage, CmdOpenSettingsAtPage);
}
