#include "app/kqclient/ChartHostWiring.h"

#include "app/shell/WindowServices.h"

#include "db/DatabaseHostDelegate.h"
#include "db/TableState.h"

#include "language/commands/DataSessionCommands.h"

#include "platform/toolbox/TbTypes.h"

#include "plugins/ChartPackage.h"
#include "plugins/DatabaseHostAnswers.h"
#include "plugins/ExternalWindows.h"

#include "protocol/VStructure.h"

#include "structure/SecurityHooks.h"

#include <cstdint>
#include <vector>

namespace {

// A graph window's size from the structure: at least 40 pixels, at most
// the largest window the toolbox makes.
constexpr int16_t kSmallestGraphWindow = 40;
constexpr int16_t kLargestGraphWindow = 4096;

int16_t BigEndianShort(const std::vector<uint8_t>& bytes, size_t at)
{
    return int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]));
}

// The database layer's graph windows as the chart module answers them.
class ChartGraphWindows final : public NullDatabaseHostDelegate {
public:
    bool Fills(Slot slot) const override { return IsDatabaseHostChartSlot(slot); }

    void CallChart(int16_t command, void** parameters, int16_t count, int32_t* result) override
    {
        RunGraphWindowCommand(command, parameters, count, result);
    }

    void ScreenBounds(Rect* bounds) override { GetScreenBounds(bounds, /*wholeDesktop=*/false); }

    // The 'WNDX' resource of the default table (its number the id): the
    // window's height, then its width, high byte first.
    bool TableWindowSize(int16_t* width, int16_t* height) override
    {
        const int16_t table = ProcessDefaultTable();
        std::vector<uint8_t> bytes;
        if (table < 1 || !SecurityStructureResource(FourCC("WNDX"), table, &bytes) || bytes.size() < 4)
            return false;
        const int16_t v = BigEndianShort(bytes, 0);
        const int16_t h = BigEndianShort(bytes, 2);
        if (v < kSmallestGraphWindow || h < kSmallestGraphWindow || v > kLargestGraphWindow
            || h > kLargestGraphWindow)
            return false;
        *width = h;
        *height = v;
        return true;
    }

    // Each window of an area already open moves the next one a step.
    int16_t WindowStagger() override { return CountExternalWindows(); }

    // A table hidden in the structure's directory is not graphed.
    bool IsTableVisible(int16_t table) override
    {
        const VStructure* structure = DatabaseStructure();
        const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
        return entry != nullptr && !entry->invisible;
    }

    // The module's creation dialog runs to its end inside its command (500):
    // no state waits for the window, and the wizard has ended when the
    // window's loop would start.
    void PrepareWizard(void*) override {}
    bool RunWizard(int32_t, void*) override { return true; }
};

ChartGraphWindows sGraphWindows;

} // namespace

void RegisterChartHostWiring()
{
    SetDatabaseHostCharts(&sGraphWindows);
}

void UnregisterChartHostWiring()
{
    SetDatabaseHostCharts(nullptr);
}
