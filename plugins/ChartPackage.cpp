#include "plugins/ChartPackage.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartEntry.h"

#include "db/GraphWindows.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include "plugins/LanguageAnswers.h"
#include "plugins/PluginEntry.h"
#include "plugins/Plugins.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using plotwell::ChartEntryPoint;
using plotwell::kChartAreaEvent;
using plotwell::kChartFirstCommand;
using plotwell::kChartLastCommand;
using plotwell::kChartInitialise;
using plotwell::kChartRelease;

// The module's globals cell; the plug-in record keeps a copy of it as the
// package's data word, which the entry hands back on every call.
void* sGlobalsCell = nullptr;

// The plug-in table calls a package as it calls a library: a command gets
// its argument addresses and its result; the area event (item 1) gets the
// event's parameters.
void PlotwellEntry(int32_t selector, void* parameters, void** dataWord)
{
    if (selector == kChartAreaEvent) {
        // The area's four addresses come as the call's arguments.
        auto* call = static_cast<PluginCommandParameters*>(parameters);
        (void)ChartEntryPoint(selector, call != nullptr ? call->arguments : nullptr, dataWord, nullptr);   // the answer word is the start-up's only
        return;
    }
    if (selector < kChartFirstCommand || selector > kChartLastCommand)
        return;
    auto* call = static_cast<PluginCommandParameters*>(parameters);
    void** arguments = call != nullptr ? call->arguments : nullptr;
    auto* result = call != nullptr ? static_cast<int32_t*>(call->result) : nullptr;
    (void)ChartEntryPoint(selector, arguments, dataWord, result);   // commands answer in their result
}


// --- the language's command that sets a chart area's scales ---

constexpr int16_t kSelSetValueScale = 41;
constexpr int16_t kSelSetGridShown = 32;
constexpr int16_t kSelObjectAt = 64;
constexpr int16_t kSelGetOptions = 86;
constexpr int16_t kSelSetOptions = 87;
constexpr int16_t kSelGetType = 92;
constexpr int16_t kSelSetType = 93;
constexpr int16_t kSelSetLegendText = 95;
constexpr int16_t kSelSetXScale = 113;

// One call of the module: the area reference first, then the selector's
// arguments; the module is started on first use.
int32_t CallChart(int16_t selector, int32_t area, std::vector<void*> arguments)
{
    int32_t result = 0;
    arguments.insert(arguments.begin(), &area);
    RunChartModuleCommand(selector, arguments.data(), &result);
    return result;
}

// A command whose answer is in its arguments; the module keeps its error
// for the language (ChartLastError).
void RunChart(int16_t selector, int32_t area, std::vector<void*> arguments)
{
    (void)CallChart(selector, area, std::move(arguments));   // the error is the module's to keep
}

// A number array cell of the module's kinds, owning its block.
class NumberArray {
public:
    NumberArray(uint8_t type, int32_t elementSize, int32_t count)
    {
        ResetCell(&fCell);
        Handle block = TbNewHandleClear(elementSize * (count + 1));
        SetCellType(&fCell, type);
        SetCellLong(&fCell, kCellArrayLastOffset, block != nullptr ? count : 0);
        SetCellHandle(&fCell, kCellArrayBlockOffset, block);
    }
    ~NumberArray()
    {
        if (Handle block = CellHandle(&fCell, kCellArrayBlockOffset))
            TbDisposeHandle(block);
    }
    NumberArray(const NumberArray&) = delete;
    NumberArray& operator=(const NumberArray&) = delete;
    void Put(int32_t i, const void* bytes, size_t size)
    {
        Handle block = CellHandle(&fCell, kCellArrayBlockOffset);
        if (block != nullptr && int64_t(size) * (i + 1) <= TbGetHandleSize(block))
            std::memcpy(*block + size * size_t(i), bytes, size);
    }
    ValueCell* Cell() { return &fCell; }

private:
    ValueCell fCell;
};

double NumberOfCell(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellReal: return CellReal(cell, kCellValueOffset);
    case kCellLongint:
    case kCellTime: return double(CellLong(cell, kCellValueOffset));
    case kCellInteger: {
        int16_t value = 0;
        std::memcpy(&value, cell->bytes + kCellValueOffset, sizeof value);
        return value;
    }
    default: return 0.0;
    }
}

double RealArgument(const CommandFrame* frame, int16_t n)
{
    const ValueCell* value = ArgValue(frame, n);
    return value != nullptr ? NumberOfCell(value) : 0.0;
}

int32_t ArrayCountOf(const ValueCell* cell)
{
    return CellLong(cell, kCellArrayLastOffset);
}

} // namespace

void CmdChartTable(CommandFrame* frame)
{
    constexpr int16_t kErrNoTable = 5;
    constexpr int16_t kErrNotThisTable = 22;
    constexpr int16_t kErrValueFieldType = 28;
    constexpr int16_t kErrNothingToChart = 45;
    constexpr int16_t kErrLabelFieldType = 47;
    GraphRequest request;
    int16_t n = 1;
    request.table = TableReferenceArgument(frame, 1);
    if (request.table != 0)
        n = 2;
    else
        request.table = ProcessDefaultTable();
    if (request.table == 0) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    request.graphType = frame->argumentCount >= n ? int16_t(GetArgLong(frame, n)) : int16_t(0);
    for (int16_t i = int16_t(n + 1); i <= frame->argumentCount; ++i) {
        int16_t table = 0;
        int16_t field = 0;
        if (!FieldArgument(frame, i, &table, &field) || table != request.table) {
            RaiseCommandError(kErrNotThisTable);
            return;
        }
        const uint8_t type = FieldTypeOf(table, field);
        if (request.xField == 0) {
            if (type != 0 && type != 1 && type != 2 && type != 4 && type != 8 && type != 9 && type != 11) {
                RaiseCommandError(kErrLabelFieldType);
                return;
            }
            request.xField = field;
        } else {
            if (type != 1 && type != 8 && type != 9) {
                RaiseCommandError(kErrValueFieldType);
                return;
            }
            request.yFields.push_back(field);
        }
    }
    if (request.graphType != 0 && (request.xField == 0 || request.yFields.empty())) {
        RaiseCommandError(kErrNothingToChart);
        return;
    }
    ServiceDebugWindowIfOpen();
    GraphTable(request);
}

// Set chart scales: the value and X scales, the grid lines and the legend
// texts of the area's first chart.
void CmdSetChartScales(CommandFrame* frame)
{
    int32_t area = 0;
    if (!GetVarArgLong(frame, 1, &area) || area == 0)
        return;
    int32_t container = -1;
    int32_t index = 1;
    int32_t id = 0;
    RunChart(kSelObjectAt, area, { &container, &index, &id });
    if (id <= 0)
        return;
    const double xLow = RealArgument(frame, 2);
    const double xHigh = RealArgument(frame, 3);
    const double yLow = RealArgument(frame, 4);
    const double yHigh = RealArgument(frame, 5);
    const bool xy = frame->argumentCount >= 6 && GetArgBoolean(frame, 6);
    const bool grid = frame->argumentCount >= 7 && GetArgBoolean(frame, 7);
    const int16_t option = frame->argumentCount >= 8 ? int16_t(GetArgLong(frame, 8) & 0xFF) : int16_t(0);
    const int32_t kind = CallChart(kSelGetType, area, { &id });
    if ((kind == 4 || kind == 5) && xy) {
        int16_t to = 80;
        RunChart(kSelSetType, area, { &id, &to });
        if (kind == 4 && CallChart(kSelGetType, area, { &id }) == 8) {
            NumberArray options(kCellIntegerArray, 2, 3);
            const int16_t list[] = { 1, 1, 0 };
            for (int32_t i = 0; i < 3; ++i)
                options.Put(i + 1, &list[i], sizeof list[i]);
            RunChart(kSelSetOptions, area, { &id, options.Cell() });
        }
    } else if (kind == 8 && !xy) {
        NumberArray options(kCellIntegerArray, 2, 0);
        RunChart(kSelGetOptions, area, { &id, options.Cell() });
        int16_t to = ArrayCountOf(options.Cell()) >= 2 && plotwell::NumberArrayElement(options.Cell(), 2) != 0 ? 4 : 5;
        RunChart(kSelSetType, area, { &id, &to });
    }
    const auto setScale = [&](int16_t selector, double low, double high) {
        int16_t automatic = low == 0 && high == 0 ? 1 : 0;
        int16_t automaticSteps = 1;
        double steps = 1.0;
        RunChart(selector, area,
            { &id, &automatic, &automatic, &automaticSteps, &automaticSteps, &low, &high, &steps, &steps });
    };
    setScale(kSelSetValueScale, yLow, yHigh);
    if (xy)
        setScale(kSelSetXScale, xLow, xHigh);
    int16_t categoryAxis = 0;
    int16_t valueAxis = 2;
    int16_t major = 1;
    int16_t both = xy && grid ? 1 : 0;
    int16_t byOption = option != 0 ? 1 : 0;
    RunChart(kSelSetGridShown, area, { &id, &categoryAxis, &major, &both });
    RunChart(kSelSetGridShown, area, { &id, &valueAxis, &major, &byOption });
    for (int16_t n = 9; n <= frame->argumentCount && LastLanguageError == 0; ++n) {
        struct {
            Handle handle;
            int32_t length;
        } text = { GetArgTextHandle(frame, n), 0 };
        text.length = text.handle != nullptr ? TbGetHandleSize(text.handle) : 0;
        int16_t entry = int16_t(n - 8);
        RunChart(kSelSetLegendText, area, { &id, &entry, &text });
        if (text.handle != nullptr)
            TbDisposeHandle(text.handle);
    }
}

PluginEntryProc PackagesWithCharts::PackageEntry(int16_t packageId, void** globals)
{
    if (packageId != kChartPackageId)
        return fOthers.PackageEntry(packageId, globals);
    if (sGlobalsCell == nullptr) {
        int32_t result = -1;
        // A start-up that stops early (an old host, too little memory)
        // leaves the module registered and refusing its commands.
        (void)ChartEntryPoint(kChartInitialise, nullptr, &sGlobalsCell, &result);
    }
    if (sGlobalsCell == nullptr)
        return nullptr;   // no global record: the package is not offered
    *globals = sGlobalsCell;
    return &PlotwellEntry;
}

void PackagesWithCharts::RegisterExternalWindow(uint32_t key, uint32_t value, const unsigned char* name)
{
    fOthers.RegisterExternalWindow(key, value, name);
}

void RunChartModuleCommand(int16_t selector, void** arguments, int32_t* result)
{
    if (sGlobalsCell == nullptr) {
        int32_t started = -1;
        (void)ChartEntryPoint(kChartInitialise, nullptr, &sGlobalsCell, &started);   // an early stop leaves none
    }
    if (sGlobalsCell == nullptr)
        return;
    (void)ChartEntryPoint(selector, arguments, &sGlobalsCell, result);   // the module keeps its own error
}

void RunGraphWindowCommand(int16_t command, void** parameters, int16_t count, int32_t* result)
{
    constexpr int16_t kFromFields = 26;
    constexpr int16_t kFromArrays = 27;
    constexpr int16_t kOptions = 87;
    constexpr int16_t kValueLabels = 109;
    constexpr int16_t kByDialog = 500;
    if (parameters == nullptr || count < 1 || parameters[0] == nullptr || count > 8)
        return;
    int32_t area = int32_t(intptr_t(*static_cast<void* const*>(parameters[0])));
    const auto given = [&](int16_t i) { return i < count && parameters[i] != nullptr; };
    const auto word = [&](int16_t i) { return given(i) ? *static_cast<const int32_t*>(parameters[i]) : 0; };
    int16_t shorts[8] = {};
    int32_t id = 0;
    std::optional<NumberArray> array;
    std::vector<void*> arguments = { &area };
    const auto addShort = [&](int16_t i) {
        shorts[i] = int16_t(word(i));
        arguments.push_back(&shorts[i]);
    };
    switch (command) {
    case kFromArrays:   // type, placement, categories, series names, values
        addShort(1);
        addShort(2);
        for (int16_t i = 3; i <= 5; ++i)
            arguments.push_back(given(i) ? *static_cast<void* const*>(parameters[i]) : nullptr);
        break;
    case kFromFields: {   // type, placement, combine, table, x field, value fields
        for (int16_t i = 1; i <= 5; ++i)
            addShort(i);
        const auto* fields = given(6) ? *static_cast<const std::vector<int16_t>* const*>(parameters[6]) : nullptr;
        const int32_t n = fields != nullptr ? int32_t(fields->size()) : 0;
        array.emplace(kCellIntegerArray, 2, n);
        for (int32_t i = 0; i < n; ++i)
            array->Put(i + 1, &(*fields)[size_t(i)], sizeof(int16_t));
        arguments.push_back(array->Cell());
        break;
    }
    case kOptions: {   // chart id, options
        id = word(1);
        arguments.push_back(&id);
        const auto* options = given(2) ? static_cast<const std::vector<int32_t>*>(parameters[2]) : nullptr;
        const int32_t n = options != nullptr ? int32_t(options->size()) : 0;
        array.emplace(kCellLongintArray, 4, n);
        for (int32_t i = 0; i < n; ++i)
            array->Put(i + 1, &(*options)[size_t(i)], sizeof(int32_t));
        arguments.push_back(array->Cell());
        break;
    }
    case kValueLabels:   // chart id, position, content, orientation; no format text
        id = word(1);
        arguments.push_back(&id);
        for (int16_t i = 2; i <= 4; ++i)
            addShort(i);
        arguments.push_back(nullptr);
        break;
    case kByDialog:   // the creation dialog, its errors shown
        shorts[1] = 1;
        arguments.push_back(&shorts[1]);
        break;
    default:
        for (int16_t i = 1; i < count; ++i)
            addShort(i);
        break;
    }
    RunChartModuleCommand(command, arguments.data(), result);
    if ((command == kFromArrays || command == kFromFields) && result != nullptr && *result < 0)
        *result = 0;
}

void ReleaseChartModule()
{
    if (sGlobalsCell != nullptr)
        (void)ChartEntryPoint(kChartRelease, nullptr, &sGlobalsCell, nullptr);   // release never fails
}
