// A plug-in library for the tests of plug-in loading: it answers the
// initialisation call with its interface version, keeps a small record as
// its data word, and reports each command call in the parameters given.
#include "plugins/PluginEntry.h"

#include <cstdint>

namespace {

struct TestPluginData {
    int32_t initCalls = 0;
    int32_t commandCalls = 0;
    PluginHostEntry host = nullptr;
};

TestPluginData sData;

} // namespace

// The parameters of a command call: what the plug-in saw.
struct TestPluginReport {
    int32_t selector;
    int32_t initCalls;
    int32_t commandCalls;
    int32_t hostSet;
    void* dataWord;
};

extern "C" __attribute__((visibility("default"))) void VexoPack(int32_t selector, void* parameters,
    void** dataWord)
{
    if (selector == kPluginSelectorInit) {
        auto* init = static_cast<PluginInitRecord*>(parameters);
        ++sData.initCalls;
        sData.host = init->hostEntry;
        init->pluginVersion = (init->constantA == kPluginInitConstantA && init->constantB == kPluginInitConstantB)
            ? 0x650
            : 0;
        *dataWord = &sData;
        return;
    }
    if (selector == kPluginSelectorDeinit) {
        *dataWord = nullptr;
        return;
    }
    ++sData.commandCalls;
    if (parameters != nullptr) {
        auto* report = static_cast<TestPluginReport*>(parameters);
        report->selector = selector;
        report->initCalls = sData.initCalls;
        report->commandCalls = sData.commandCalls;
        report->hostSet = sData.host != nullptr ? 1 : 0;
        report->dataWord = *dataWord;
    }
}

// Resources of this plug-in are stored as the host reads them.
extern "C" __attribute__((visibility("default"))) bool SwapRsrcProc(int32_t, uint32_t, uint32_t, void*)
{
    return false;
}
