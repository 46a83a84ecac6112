// The application's look as the open structure sets it, and the looks' names
// for the program's reports.
#include "app/shell/StructureLooks.h"

#include "forms/appearance/VI_Manager.h"
#include "structure/OpenStructure.h"

int16_t ReadStructureLooks()
{
    VI_LookSettingsSource source;
    source.structureOpen = OpenStructure() != nullptr;
    ReadLookSettings(source);
    const VI_Manager* manager = LookManager();
    return manager != nullptr ? manager->applicationLook : int16_t(kLookNative);
}

const char* LookName(int16_t look)
{
    switch (look) {
    case 1: return "Mac OS";
    case 2: return "Windows 3.1";
    case 3: return "Windows 2000";
    case 4:
    case 5: return "Platinum";
    case 6: return "system";
    case 7: return "printer";
    default: return "unknown";
    }
}
