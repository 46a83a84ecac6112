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

#include <algorithm>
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
    // The fields are checked first: without a table, a field is of another
    // table (22); no table is said once the fields pass.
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
    if (request.table == 0) {
        RaiseCommandError(kErrNoTable);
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
    int16_t byOption = option;   // the byte as it was given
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

// --- the language's command that fills a chart area ---

namespace {

constexpr int16_t kSelNewDocument = 4;
constexpr int16_t kSelSetViewOption = 24;
constexpr int16_t kSelSetAreaModes = 25;
constexpr int16_t kSelFromArrays = 27;
constexpr int16_t kSelSelectObjects = 75;
constexpr int16_t kSelSetPreferences = 105;
constexpr int16_t kSelSetValueLabels = 109;
constexpr int16_t kPlacementVisiblePage = 2;
constexpr int32_t kNameElementSize = 32;

// The names of the series or categories, as a string array cell owning its
// block (elements of 31 characters).
class NameArray {
public:
    explicit NameArray(const std::vector<std::string>& names, int32_t elementSize = kNameElementSize)
    {
        ResetCell(&fCell);
        const int32_t count = int32_t(names.size());
        Handle block = TbNewHandleClear(kCellStringArrayHeader + elementSize * (count + 1));
        SetCellType(&fCell, kCellStringArray);
        SetCellLong(&fCell, kCellArrayLastOffset, block != nullptr ? count : 0);
        SetCellHandle(&fCell, kCellArrayBlockOffset, block);
        if (block == nullptr)
            return;
        const int16_t size = int16_t(elementSize);
        std::memcpy(*block, &size, sizeof size);
        for (int32_t i = 1; i <= count; ++i) {
            const std::string& name = names[size_t(i - 1)];
            uint8_t* element = reinterpret_cast<uint8_t*>(*block) + kCellStringArrayHeader + elementSize * i;
            element[0] = uint8_t(std::min<size_t>(name.size(), size_t(elementSize - 1)));
            std::memcpy(element + 1, name.data(), element[0]);
        }
    }
    ~NameArray()
    {
        if (Handle block = CellHandle(&fCell, kCellArrayBlockOffset))
            TbDisposeHandle(block);
    }
    NameArray(const NameArray&) = delete;
    NameArray& operator=(const NameArray&) = delete;
    ValueCell* Cell() { return &fCell; }

private:
    ValueCell fCell;
};

std::string VariableName(const uint8_t* argument)
{
    const uint8_t* name = argument + kArgVariableNameOffset;
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], kArgVariableNameSize - 1));
}

bool IsNumberCell(uint8_t type)
{
    return type == kCellReal || type == kCellInteger || type == kCellLongint;
}

bool IsNumberArrayCell(uint8_t type)
{
    return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
}

// Element i of a real, integer or longint array as a real.
double NumberArrayElement(const ValueCell* array, int32_t i)
{
    const Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (block == nullptr || i < 0 || i > ArrayCountOf(array))
        return 0.0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*block);
    const int32_t size = TbGetHandleSize(block);
    switch (CellType(array)) {
    case kCellRealArray: {
        double value = 0;
        if (int64_t(i + 1) * 8 <= size)
            std::memcpy(&value, bytes + 8 * i, sizeof value);
        return value;
    }
    case kCellIntegerArray: {
        int16_t value = 0;
        if (int64_t(i + 1) * 2 <= size)
            std::memcpy(&value, bytes + 2 * i, sizeof value);
        return value;
    }
    default: {
        int32_t value = 0;
        if (int64_t(i + 1) * 4 <= size)
            std::memcpy(&value, bytes + 4 * i, sizeof value);
        return value;
    }
    }
}

// The date of element i of a date array (day, month, year).
void DateArrayElement(const ValueCell* array, int32_t i, int16_t date[3])
{
    date[0] = date[1] = date[2] = 0;
    const Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (block != nullptr && i >= 0 && i <= ArrayCountOf(array) && int64_t(i + 1) * 6 <= TbGetHandleSize(block))
        std::memcpy(date, *block + 6 * i, 6);
}

// What the sources of a chart area give: the categories (a label array of
// the language, or the names of the value variables), the series' names
// and the values, series after series, as reals or as dates.
struct AreaSources {
    // A label array of numbers or dates, copied; of texts, its texts.
    std::optional<NumberArray> labelValues;
    std::vector<std::string> labelNames;
    std::vector<std::string> seriesNames;
    std::vector<double> numbers;
    std::vector<int16_t> dates;   // three words a date
    bool areDates = false;
};

constexpr int32_t kLongestLabel = 255;

// The label array's elements into the sources, as the module's own copy.
void CopyLabelArray(const ValueCell* array, AreaSources* sources)
{
    const uint8_t type = CellType(array);
    const int32_t count = std::max<int32_t>(ArrayCountOf(array), 0);
    const Handle block = CellHandle(array, kCellArrayBlockOffset);
    const int32_t size = block != nullptr ? TbGetHandleSize(block) : 0;
    const auto* bytes = block != nullptr ? reinterpret_cast<const uint8_t*>(*block) : nullptr;
    if (type == kCellTextArray || type == kCellStringArray) {
        int16_t elementSize = 0;
        if (type == kCellStringArray && size >= kCellStringArrayHeader)
            std::memcpy(&elementSize, bytes, sizeof elementSize);
        for (int32_t i = 1; i <= count; ++i) {
            std::string text;
            if (type == kCellTextArray && int64_t(i + 1) * kCellTextElementSize <= size) {
                int16_t length = 0;
                Handle characters = nullptr;
                std::memcpy(&length, bytes + kCellTextElementSize * i, sizeof length);
                std::memcpy(&characters, bytes + kCellTextElementSize * i + 2, sizeof characters);
                if (characters != nullptr && length > 0 && length <= TbGetHandleSize(characters))
                    text.assign(reinterpret_cast<const char*>(*characters), size_t(length));
            } else if (type == kCellStringArray && elementSize > 0
                && kCellStringArrayHeader + int64_t(elementSize) * (i + 1) <= size) {
                const uint8_t* element = bytes + kCellStringArrayHeader + elementSize * i;
                text.assign(reinterpret_cast<const char*>(element + 1), std::min<size_t>(element[0], elementSize - 1));
            }
            if (text.size() > size_t(kLongestLabel))
                text.resize(size_t(kLongestLabel));
            sources->labelNames.push_back(std::move(text));
        }
        return;
    }
    const int32_t elementSize = type == kCellRealArray ? 8 : type == kCellIntegerArray ? 2
        : type == kCellLongintArray ? 4 : 6;
    sources->labelValues.emplace(type, elementSize, count);
    for (int32_t i = 1; i <= count && int64_t(elementSize) * (i + 1) <= size; ++i)
        sources->labelValues->Put(i, bytes + elementSize * i, size_t(elementSize));
}

// Whether argument n is a variable (a field or table is not).
bool IsVariableArgument(const CommandFrame* frame, int16_t n)
{
    constexpr uint8_t kVariableToken = 9;
    const uint8_t* record = ArgRecord(frame, n);
    return record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == kVariableToken;
}

// Reads variable argument n into the variable cell; false (an error
// pending) when it is no variable or cannot be read.
const ValueCell* ReadSource(const CommandFrame* frame, int16_t n, const uint8_t** argument)
{
    *argument = nullptr;
    if (!IsVariableArgument(frame, n)) {
        RaiseCommandError(kErrArgNotAVariable);
        return nullptr;
    }
    *argument = GetVarArg(frame, n);
    if (*argument == nullptr || LastLanguageError != 0) {
        if (*argument != nullptr)
            ReleaseVariableValue(false);
        if (LastLanguageError == 0)
            RaiseCommandError(kErrArgNotAVariable);
        return nullptr;
    }
    return VariableValueCell();
}

// Numeric (or date) variables: one series named after the first variable,
// a category per value variable, named after it.
bool ReadVariableSources(const CommandFrame* frame, const std::string& first, AreaSources* sources)
{
    constexpr int16_t kErrWrongType = 4;
    sources->seriesNames.push_back(first);
    for (int16_t n = 4; n <= frame->argumentCount; ++n) {
        const uint8_t* argument = nullptr;
        const ValueCell* value = ReadSource(frame, n, &argument);
        if (value == nullptr)
            return false;
        const uint8_t type = CellType(value);
        if (n == 4)
            sources->areDates = type == kCellDate;
        const bool fits = sources->areDates ? type == kCellDate : IsNumberCell(type);
        if (fits) {
            sources->labelNames.push_back(VariableName(argument));
            if (sources->areDates) {
                for (int32_t k = 0; k < 3; ++k)
                    sources->dates.push_back(CellWord(value, kCellDateOffset + 2 * k));
            } else {
                sources->numbers.push_back(NumberOfCell(value));
            }
        }
        ReleaseVariableValue(false);
        if (!fits) {
            RaiseCommandError(kErrWrongType);
            return false;
        }
    }
    return true;
}

// Arrays: the label array's elements are the categories; each value array
// is a series named after its variable.
bool ReadArraySources(const CommandFrame* frame, AreaSources* sources)
{
    constexpr int16_t kErrWrongType = 4;
    for (int16_t n = 4; n <= frame->argumentCount; ++n) {
        const uint8_t* argument = nullptr;
        const ValueCell* value = ReadSource(frame, n, &argument);
        if (value == nullptr)
            return false;
        const uint8_t type = CellType(value);
        if (n == 4)
            sources->areDates = type == kCellDateArray;
        const bool array = IsArrayCellType(type);
        const bool fits = sources->areDates ? type == kCellDateArray : IsNumberArrayCell(type);
        if (array && fits) {
            sources->seriesNames.push_back(VariableName(argument));
            const int32_t count = std::max<int32_t>(ArrayCountOf(value), 0);
            for (int32_t i = 1; i <= count; ++i) {
                if (sources->areDates) {
                    int16_t date[3];
                    DateArrayElement(value, i, date);
                    sources->dates.insert(sources->dates.end(), date, date + 3);
                } else {
                    sources->numbers.push_back(NumberArrayElement(value, i));
                }
            }
        }
        ReleaseVariableValue(false);
        if (!array || !fits) {
            RaiseCommandError(array ? kErrWrongType : kErrArgNotAVariable);
            return false;
        }
    }
    return true;
}

} // namespace

void CmdFillChartArea(CommandFrame* frame)
{
    constexpr int16_t kErrNoArea = 59;
    int32_t area = 0;
    if (!GetVarArgLong(frame, 1, &area)) {
        if (LastLanguageError == 0)
            RaiseCommandError(kErrNoArea);
        return;
    }
    if (area == 0) {
        RaiseCommandError(kErrNoArea);
        return;
    }
    // The area is emptied: a new document that takes no input, without its
    // menu bar, chart button, tool buttons, scroll bars and rulers.
    RunChart(kSelNewDocument, area, {});
    int16_t zero = 0;
    int16_t one = 1;
    int16_t leave = -1;
    RunChart(kSelSetAreaModes, area, { &zero, &one });
    for (int16_t option : { 1, 2, 3, 6, 9 })
        RunChart(kSelSetViewOption, area, { &option, &zero });
    RunChart(kSelSetPreferences, area, { &leave, &zero, &leave, &leave });

    int16_t chartType = 0;
    int16_t variant = 0;
    MapGraphType(int16_t(GetArgLong(frame, 2)), &chartType, &variant);
    AreaSources sources;
    // A label source that is no variable (a field, say) gives no sources:
    // the area stays empty.
    if (frame->argumentCount < 3 || !IsVariableArgument(frame, 3))
        return;
    const uint8_t* first = nullptr;
    const ValueCell* decider = ReadSource(frame, 3, &first);
    if (decider == nullptr)
        return;
    const uint8_t firstType = CellType(decider);
    const std::string firstName = VariableName(first);
    bool read = true;
    if (IsNumberCell(firstType) || firstType == kCellDate) {
        ReleaseVariableValue(false);
        read = ReadVariableSources(frame, firstName, &sources);
    } else if ((firstType >= kCellRealArray && firstType <= kCellTextArray) || firstType == kCellStringArray) {
        CopyLabelArray(decider, &sources);
        ReleaseVariableValue(false);
        read = ReadArraySources(frame, &sources);
    } else {
        ReleaseVariableValue(false);
        return;   // no sources: the area stays empty
    }
    if (!read)
        return;
    const size_t count = sources.areDates ? sources.dates.size() / 3 : sources.numbers.size();
    if (count == 0)
        return;
    std::optional<NameArray> labelNames;
    ValueCell* labels = sources.labelValues ? sources.labelValues->Cell() : nullptr;
    if (labels == nullptr) {
        labelNames.emplace(sources.labelNames, kLongestLabel + 1);
        labels = labelNames->Cell();
    }
    NameArray seriesNames(sources.seriesNames);
    std::optional<NumberArray> values;
    if (sources.areDates) {
        values.emplace(kCellDateArray, 6, int32_t(count));
        for (size_t i = 0; i < count; ++i)
            values->Put(int32_t(i + 1), &sources.dates[3 * i], 6);
    } else {
        values.emplace(kCellRealArray, 8, int32_t(count));
        for (size_t i = 0; i < count; ++i)
            values->Put(int32_t(i + 1), &sources.numbers[i], sizeof(double));
    }
    int16_t placement = kPlacementVisiblePage;
    int32_t id = CallChart(kSelFromArrays, area, { &chartType, &placement, labels, seriesNames.Cell(), values->Cell() });
    if (id > 0 && variant != 0) {
        NumberArray options(kCellLongintArray, 4, 4);
        const int32_t list[] = { 0, variant, 100, 50 };
        for (int32_t i = 0; i < 4; ++i)
            options.Put(i + 1, &list[i], sizeof list[i]);
        RunChart(kSelSetOptions, area, { &id, options.Cell() });
    }
    if (id > 0 && chartType == kChartTypePie) {
        int16_t two = 2;
        RunChart(kSelSetValueLabels, area, { &id, &one, &two, &zero, nullptr });
    }
    // The new chart is shown without its selection.
    if (id > 0)
        RunChart(kSelSelectObjects, area, { &id, &zero });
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
