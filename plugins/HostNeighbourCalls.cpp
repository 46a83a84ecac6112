#include "plugins/HostNeighbourCalls.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/commands/DataSessionCommands.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

NullPluginWebServerDelegate sNullWeb;
PluginWebServerDelegate* sWeb = &sNullWeb;
NullPluginQuickReportDelegate sNullReports;
PluginQuickReportDelegate* sReports = &sNullReports;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kWebSlotListed = (RegisterDelegateSlot("PluginWebServerDelegate",
    [](const void*) { return sWeb != &sNullWeb; }, nullptr), true);
const bool kReportsSlotListed = (RegisterDelegateSlot("PluginQuickReportDelegate",
    [](const void*) { return sReports != &sNullReports; }, nullptr), true);

constexpr int16_t kNoService = kHostErrUnknownSelector;
constexpr int16_t kNoMemory = -108;
constexpr int16_t kBadTable = 4001;
constexpr int16_t kBadField = 4003;
constexpr int32_t kNoTimeoutTicks = 2147483646;
constexpr int32_t kTicksPerSecond = 60;

// The word a plug-in keeps with the web server (175, read back by 174).
int16_t sWebSettingWord = 0;

} // namespace

void SetPluginWebServerDelegate(PluginWebServerDelegate& delegate)
{
    sWeb = &delegate;
}

void ResetPluginWebServerDelegate()
{
    sWeb = &sNullWeb;
}

bool IsPluginWebServerDelegateSet()
{
    return sWeb != &sNullWeb;
}

void SetPluginQuickReportDelegate(PluginQuickReportDelegate& delegate)
{
    sReports = &delegate;
}

void ResetPluginQuickReportDelegate()
{
    DisposeReportAreaBlocks();
    sReports = &sNullReports;
}

bool IsPluginQuickReportDelegateSet()
{
    return sReports != &sNullReports;
}

// --- the web server ---

// 170: the connection provider's record at the block's pointer (null
// removes it); -1 when no web server takes it.
void HostWebProviderCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet()
        || !sWeb->InstallConnectionProvider(static_cast<const PluginWebConnectionProvider*>(block.pointer)))
        block.error = kNoService;
}

// 171: the reply filter's record at the block's pointer (null removes the
// filter); -1 when no web server takes it.
void HostWebReplyFilterCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet()
        || !sWeb->InstallReplyFilter(static_cast<const PluginWebReplyFilter*>(block.pointer)))
        block.error = kNoService;
}

// A start that leaves the server stopped answers -1 (the plug-in would
// otherwise take a failed start for a running server).
void HostStartWebServerCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet() || !sWeb->Start())
        block.error = kNoService;
}

void HostStopWebServerCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet()) {
        block.error = kNoService;
        return;
    }
    sWeb->Stop();
}

// The setting word is kept for the plug-in that set it: no part of this
// web server reads one (its settings are the structure's resources).
void HostWebServerPortCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet()) {
        block.error = kNoService;
        return;
    }
    block.param2 = sWeb->Port();
    block.param1 = sWebSettingWord;
}

void HostSetWebSettingCall(HostParamBlock& block)
{
    if (block.param1 < INT16_MIN || block.param1 > INT16_MAX) {
        block.error = kNoService;
        return;
    }
    sWebSettingWord = int16_t(block.param1);
}

// The context numbers of a web process are the web layer's own and it
// hands none out: outside and inside a web process the plug-in gets none
// (0, 0 and an empty text).
void HostWebContextCall(HostParamBlock& block)
{
    block.param1 = 0;
    block.param2 = 0;
    block.name[0] = 0;
}

// The time-out in seconds (0: none); a new one when param1 is not -1, in
// seconds, 0 or less for none, as the language's command sets it.
void HostWebTimeoutCall(HostParamBlock& block)
{
    if (!IsPluginWebServerDelegateSet()) {
        block.error = kNoService;
        return;
    }
    const int32_t ticks = sWeb->TimeoutTicks();
    block.param2 = ticks <= 0 || ticks >= kNoTimeoutTicks ? 0 : ticks / kTicksPerSecond;
    if (block.param1 == -1)
        return;
    const int64_t wanted = int64_t(block.param1) * kTicksPerSecond;
    sWeb->SetTimeoutTicks(wanted <= 0 || wanted > kNoTimeoutTicks ? kNoTimeoutTicks : int32_t(wanted));
}

// --- quick-report area blocks ---

namespace {

constexpr uint32_t kAreaCode = 0x2052514E;   // ' RQN' as stored

// The blocks made and the report each carries.
std::map<Handle, void*> sAreaBlocks;

Handle MakeAreaBlock(void* report)
{
    Handle block = TbNewHandleClear(kQuickReportAreaBlockSize);
    if (block == nullptr)
        return nullptr;
    std::memcpy(*block + 4, &kAreaCode, 4);
    std::memcpy(*block + 8, &report, sizeof report);
    sAreaBlocks[block] = report;
    return block;
}

// The report of the block in `pointer`: a live block the host made that
// still carries its zero word, its code and its report; null otherwise.
void* ReportOfBlock(const HostParamBlock& block)
{
    auto* handle = static_cast<Handle>(block.pointer);
    const auto found = handle != nullptr ? sAreaBlocks.find(handle) : sAreaBlocks.end();
    if (found == sAreaBlocks.end())
        return nullptr;
    // A block the plug-in disposed of itself takes its report with it.
    if (!TbIsLiveHandle(handle)) {
        sReports->DeleteReport(found->second);
        sAreaBlocks.erase(found);
        return nullptr;
    }
    if (*handle == nullptr || TbGetHandleSize(handle) < kQuickReportAreaBlockSize)
        return nullptr;
    uint32_t zero = 1;
    uint32_t code = 0;
    void* report = nullptr;
    std::memcpy(&zero, *handle, 4);
    std::memcpy(&code, *handle + 4, 4);
    std::memcpy(&report, *handle + 8, sizeof report);
    return zero == 0 && code == kAreaCode && report == found->second ? report : nullptr;
}

// A table number of the structure; 0 takes the process's default table
// where `defaultAllowed`.
bool TableArgument(HostParamBlock& block, bool defaultAllowed, int16_t* table)
{
    *table = block.table == 0 && defaultAllowed ? ProcessDefaultTable() : block.table;
    if (*table < 1 || *table > StructureTableCount()) {
        block.error = kBadTable;
        return false;
    }
    return true;
}

} // namespace

int32_t CountReportAreaBlocks()
{
    return int32_t(sAreaBlocks.size());
}

void DisposeReportAreaBlocks()
{
    for (const auto& [handle, report] : sAreaBlocks) {
        sReports->DeleteReport(report);
        if (TbIsLiveHandle(handle))
            TbDisposeHandle(handle);
    }
    sAreaBlocks.clear();
}

void HostNewReportAreaCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    int16_t table = 0;
    if (!IsPluginQuickReportDelegateSet()) {
        block.error = kNoService;
        return;
    }
    if (!TableArgument(block, /*defaultAllowed=*/false, &table))
        return;
    void* report = sReports->NewReport(table, nullptr);
    if (report == nullptr) {
        block.error = kNoMemory;
        return;
    }
    block.pointer = MakeAreaBlock(report);
    if (block.pointer == nullptr) {
        sReports->DeleteReport(report);
        block.error = kNoMemory;
    }
}

// The document's bytes in `pointer` (param1 of them, within the handle);
// the new block replaces it there.
void HostLoadReportAreaCall(HostParamBlock& block)
{
    auto* source = static_cast<Handle>(block.pointer);
    int16_t table = 0;
    if (!IsPluginQuickReportDelegateSet() || source == nullptr || !TbIsLiveHandle(source) || *source == nullptr
        || block.param1 <= 0 || block.param1 > TbGetHandleSize(source)) {
        block.error = kNoService;
        return;
    }
    if (!TableArgument(block, /*defaultAllowed=*/false, &table))
        return;
    const std::vector<uint8_t> document(*source, *source + block.param1);
    void* report = sReports->NewReport(table, &document);
    if (report == nullptr) {
        block.error = kNoService;   // no report document
        return;
    }
    block.pointer = MakeAreaBlock(report);
    if (block.pointer == nullptr) {
        sReports->DeleteReport(report);
        block.error = kNoMemory;
    }
}

void HostDisposeReportAreaCall(HostParamBlock& block)
{
    void* report = ReportOfBlock(block);
    if (report == nullptr) {
        block.error = kNoService;
        return;
    }
    auto* handle = static_cast<Handle>(block.pointer);
    sAreaBlocks.erase(handle);
    sReports->DeleteReport(report);
    TbDisposeHandle(handle);
    block.pointer = nullptr;
}

void HostAddReportColumnCall(HostParamBlock& block)
{
    void* report = ReportOfBlock(block);
    int16_t table = 0;
    if (report == nullptr) {
        block.error = kNoService;
        return;
    }
    if (!TableArgument(block, /*defaultAllowed=*/false, &table))
        return;
    if (block.field < 1 || block.field > StructureFieldCount(StructureTableDefinition(table))) {
        block.error = kBadField;
        return;
    }
    sReports->AddFieldColumn(report, table, block.field);
}

// The text comes back in a new handle in `dataHandle` (its size in
// `dataLength`), param1 1: a handle does not fit param1's 32 bits here.
// param1 0 and no handle when the report did not run.
void HostRunReportAreaCall(HostParamBlock& block)
{
    block.param1 = 0;
    block.dataHandle = nullptr;
    block.dataLength = 0;
    void* report = ReportOfBlock(block);
    int16_t table = 0;
    if (report == nullptr) {
        block.error = kNoService;
        return;
    }
    if (!TableArgument(block, /*defaultAllowed=*/true, &table))
        return;
    std::string text;
    if (!sReports->RunToText(report, table, &text))
        return;
    Handle result = TbNewHandle(int32_t(std::max<size_t>(text.size(), 1)));
    if (result == nullptr) {
        block.error = kNoMemory;
        return;
    }
    TbSetHandleSize(result, int32_t(text.size()));
    if (!text.empty())
        std::memcpy(*result, text.data(), text.size());
    block.dataHandle = result;
    block.dataLength = int32_t(text.size());
    block.param1 = 1;
}

void HostReportSettingCall(HostParamBlock& block)
{
    void* report = ReportOfBlock(block);
    const std::string title(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
    if (report == nullptr
        || !sReports->ChangeSetting(report, uint32_t(block.param1), block.param2, block.param3, block.param4, title))
        block.error = kNoService;
}

// The document travels in `pointer` (its whole handle; none: the editor
// starts empty and a new handle comes back there when the user accepts).
void HostQuickReportEditorCall(HostParamBlock& block)
{
    constexpr int16_t kCancelled = -1;
    auto* handle = static_cast<Handle>(block.pointer);
    int16_t table = 0;
    if (!IsPluginQuickReportDelegateSet() || (handle != nullptr && (!TbIsLiveHandle(handle)))) {
        block.error = kNoService;
        return;
    }
    if (!TableArgument(block, /*defaultAllowed=*/true, &table))
        return;
    std::vector<uint8_t> document;
    if (handle != nullptr && *handle != nullptr)
        document.assign(*handle, *handle + TbGetHandleSize(handle));
    if (!sReports->RunEditor(table, &document)) {
        block.error = kCancelled;
        return;
    }
    if (document.empty()) {
        block.error = kNoMemory;
        return;
    }
    if (handle == nullptr) {
        handle = TbNewHandle(int32_t(document.size()));
        if (handle == nullptr) {
            block.error = kNoMemory;
            return;
        }
        block.pointer = handle;
    } else {
        TbSetHandleSize(handle, int32_t(document.size()));
        if (TbGetHandleSize(handle) != int32_t(document.size())) {
            block.error = kNoMemory;
            return;
        }
    }
    std::memcpy(*handle, document.data(), document.size());
}
