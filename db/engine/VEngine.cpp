/*
 * Talks to the host engine through one entry point: a method fills a zeroed HostParamBlock, passes
 * it with a selector to CallHost, and reads the results from the same block once its error field
 * is 0. RefreshEngineInfo loads the cached flags, names and resource files, and runs at
 * construction and again whenever the entry point changes. The value, process and message methods
 * are thin requests on top of this. The extra resource file is held by the object in gEngine but
 * opened and closed by two free functions.
 */
#include "db/engine/VEngine.h"

#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VStr.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/VDesignResFile.h"
#include "framework/files/VMacResFile.h"

#include <cstring>

VEngine* gEngine = nullptr;

namespace {

// The longest text the conversion selectors read from shortText.
constexpr int32_t kShortTextChars = 80;

// Zeroing the block means unset parameters reach the host as 0, and error reads as success unless
// the call stores something else.
HostParamBlock ClearedBlock()
{
    HostParamBlock block;
    std::memset(&block, 0, sizeof block);
    return block;
}

// The text of a value as a Mac Roman Pascal string of at most max characters.
void ValueToPString(const VValueSingle& value, unsigned char* out, int32_t max)
{
    VStr<255> text;
    value.GetText(text, nullptr, -1);
    // ToPString keeps one byte back when it converts.
    text.ToPString(out, max + 1, kCharSetMacRoman);
}

} // namespace

// --- life ---

VEngine::VEngine(VHostEntryPoint entryPoint)
    : fEntryPoint(entryPoint)
    , structureName(std::make_unique<VStr<255>>())
    , dataName(std::make_unique<VStr<255>>())
{
    // The entry point and both name strings have to exist before RefreshEngineInfo runs, since it
    // calls the host and writes through those pointers.
    gHostEntryPoint = entryPoint;
    fObjects = std::make_unique<VChainListOf<VObject*>>();
    RefreshEngineInfo();
}

VEngine::~VEngine()
{
    fObjects.reset();
    fResourceFile.reset();
    // An extra resource file still open goes without telling the engine.
    extraResourceFile.reset();
    designResFile.reset();
    // Only the instance that gEngine refers to clears it, so destroying another one leaves the
    // current engine reachable.
    if (gEngine == this)
        gEngine = nullptr;
}

int32_t VEngine::CallHost(int16_t selector, HostParamBlock& block) const
{
    // Without an entry point the block gets an error code, so callers take their ordinary failure
    // path; TextToTime, for example, then returns 0.
    if (fEntryPoint == nullptr) {
        block.error = kHostErrUnknownSelector;
        return 0;
    }
    return fEntryPoint(selector, &block);
}

// Swapping the entry replaces the resource file objects too, so pointers to the earlier ones must
// not be kept across this call.
void VEngine::SetHostEntryPoint(VHostEntryPoint entryPoint)
{
    fEntryPoint = entryPoint;
    gHostEntryPoint = entryPoint;
    RefreshEngineInfo();
}

void VEngine::RefreshEngineInfo()
{
    HostParamBlock block = ClearedBlock();
    CallHost(kHostSelectorEngineInfo, block);
    if (block.error == 0) {
        // The switches are single bits of param1: 0x0C000000 has bits 27 and 26 set, which turns
        // compiled and useProgramFolder on and noProgress off.
        const uint32_t flags = uint32_t(block.param1);
        compiled = (flags >> 27) & 1;
        useProgramFolder = (flags >> 26) & 1;
        noProgress = (flags >> 25) & 1;
        clientVersion = uint32_t(block.param2);
        structureName->FromMacPString(block.name);
        // The length byte comes from the host. Cutting it to 80 keeps the conversion inside
        // shortText instead of running into the fields behind it.
        if (block.shortText[0] > kShortTextChars)
            block.shortText[0] = kShortTextChars;
        dataName->FromMacPString(block.shortText);
    }
    int16_t refNum = -1;
    // Only the low 16 bits carry the file reference, and it must be positive as a signed value:
    // 0x00010005 gives 5, while 0x8001 is negative and leads to the program's own resource file.
    if (block.error == 0 && int16_t(block.longValue & 0xFFFF) > 0)
        refNum = int16_t(block.longValue & 0xFFFF);
    else
        refNum = OpenProgramResourceFile();
    fResourceFile.reset();
    // When neither source yields a file, refNum is -1 and fResourceFile stays null.
    if (refNum != -1)
        fResourceFile = std::make_unique<VMacResFile>(refNum);
    designResFile.reset();
    designResFile = std::make_unique<VDesignResFile>();
    if (fObjects != nullptr)
        fObjects->RemoveAll(/*keep=*/true);
}

const VString& VEngine::StructureName() const
{
    return *structureName;
}

const VString& VEngine::DataName() const
{
    return *dataName;
}

void VEngine::SetExtraResourceFile(std::unique_ptr<VMacResFile> file)
{
    // The assignment destroys the file held before, so a pointer from an earlier ExtraResourceFile
    // call ends here; passing null just drops it.
    extraResourceFile = std::move(file);
}

// --- conversions ---

int32_t VEngine::TextToTime(const VValueSingle& text) const
{
    HostParamBlock block = ClearedBlock();
    block.param1 = kHostRequestTime;
    ValueToPString(text, block.shortText, kShortTextChars);
    CallHost(kHostSelectorTextToValue, block);
    return block.error == 0 ? block.longValue : 0;
}

void VEngine::RealToText(double value, const VValueSingle& format, VValueSingle& out) const
{
    HostParamBlock block = ClearedBlock();
    block.param1 = kHostRequestReal;
    block.realValue = value;
    ValueToPString(format, block.shortText, kShortTextChars);
    CallHost(kHostSelectorFormatValue, block);
    // On a host error, out keeps the value it had.
    if (block.error != 0)
        return;
    if (block.shortText[0] > kShortTextChars)
        block.shortText[0] = kShortTextChars;
    VStr<255> text;
    text.FromMacPString(block.shortText);
    out.FromVString(text);
}

void VEngine::GetDateWindow(int32_t* pivot, int32_t* baseCentury) const
{
    HostParamBlock block = ClearedBlock();
    CallHost(kHostSelectorCenturySettings, block);
    const bool ok = block.error == 0;
    // Either pointer may be null when the caller wants one number only; a failed request stores 0
    // in those given.
    if (pivot != nullptr)
        *pivot = ok ? block.param1 : 0;
    if (baseCentury != nullptr)
        *baseCentury = ok ? block.param2 : 0;
}

void* VEngine::QueryValue(int32_t value) const
{
    return nullptr;
}

// --- processes ---

int32_t VEngine::GetCurrentProcess() const
{
    HostParamBlock block = ClearedBlock();
    CallHost(kHostSelectorCurrentProcess, block);
    return block.error == 0 ? block.param1 : 0;
}

void VEngine::PauseProcess(int32_t process) const
{
    HostParamBlock block = ClearedBlock();
    block.param1 = process;
    CallHost(kHostSelectorPauseProcess, block);
}

void VEngine::ResumeProcess(int32_t process) const
{
    HostParamBlock block = ClearedBlock();
    // Process 0 stands for the current one and costs an additional host call to look up;
    // PauseProcess passes its number on unchanged.
    block.param1 = process != 0 ? process : GetCurrentProcess();
    CallHost(kHostSelectorResumeProcess, block);
}

void VEngine::DelayProcess(int32_t ticks, int32_t process) const
{
    HostParamBlock block = ClearedBlock();
    block.param1 = process != 0 ? process : GetCurrentProcess();
    block.param2 = ticks;
    CallHost(kHostSelectorDelayProcess, block);
}

void VEngine::SetWindowProcess(void* window, int32_t process) const
{
    HostParamBlock block = ClearedBlock();
    block.pointer = window;
    block.param1 = process;
    CallHost(kHostSelectorSetWindowProcess, block);
}

int32_t VEngine::NewProcess(VProcessProcedure procedure, const VString& name, int32_t stackSize,
    bool hidden) const
{
    if (procedure == nullptr)
        return 0;
    HostParamBlock block = ClearedBlock();
    block.pointer = reinterpret_cast<void*>(procedure);
    block.param3 = -stackSize;
    // The whole name (up to 255 characters) goes in the block's name field:
    // the 82-byte short text cannot hold it without running into the
    // fields behind it.
    VStr<256> processName;
    if (hidden)
        processName.AppendUniChar('$');
    processName.CopyChars(name);
    // The size of 256 counts the length byte, which leaves room for 255 characters.
    processName.ToPString(block.name, 256, kCharSetMacRoman);
    CallHost(kHostSelectorNewProcess, block);
    return block.error == 0 ? block.param1 : 0;
}

void VEngine::CallHostRepeated(int32_t count) const
{
    // A count of 0 or less makes a single yield request; a count of 3 makes three time-slice
    // checks, each with a fresh block so nothing carries over from the previous call.
    if (count < 1) {
        HostParamBlock block = ClearedBlock();
        CallHost(kHostSelectorYieldNow, block);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        HostParamBlock block = ClearedBlock();
        CallHost(kHostSelectorCheckTimeSlice, block);
    }
}

// --- resource files and the application's string lists ---

VMacResFile* HostOpenResourceFileObject()
{
    HostParamBlock block = NewClearedHostBlock();
    block.switch1 = 1;
    CallHostEntry(kSelResourceFileObject, block);
    if (block.param1 == 0 || gEngine == nullptr)
        return nullptr;
    gEngine->SetExtraResourceFile(std::make_unique<VMacResFile>(int16_t(block.param1)));
    return gEngine->ExtraResourceFile();
}

void HostCloseResourceFileObject()
{
    // The file object goes first, and only then is the host told, with switch1 at 0, to close its
    // side.
    if (gEngine != nullptr)
        gEngine->SetExtraResourceFile(nullptr);
    HostParamBlock block = NewClearedHostBlock();
    block.switch1 = 0;
    CallHostEntry(kSelResourceFileObject, block);
}

void VEngine::ShowMessageFromList(VMacResFile* file, int16_t list, int16_t item) const
{
    VStr<255> text;
    text.LoadFromSTRList(file, list, item, nullptr);
    if (text.GetLength() > 0)
        ShowMessage(text);
}

bool VEngine::AskOkCancelFromList(VMacResFile* file, int16_t list, int16_t item) const
{
    VStr<255> text;
    text.LoadFromSTRList(file, list, item, nullptr);
    // An empty or missing list item returns false without asking, the same answer as a cancel.
    return text.GetLength() > 0 && AskOkCancel(text);
}

// Item of the application's string list 3 that names a variable to set.
constexpr int16_t kListedVariablesList = 3;

bool VEngine::SetListedVariable(int16_t item, const VValueSingle& value) const
{
    VStr<255> entry;
    entry.LoadFromSTRList(GetResourceFile(), kListedVariablesList, item, nullptr);
    const int32_t colon = entry.FindUniChar(':', 1, /*backwards=*/false);
    // Only the part before the first colon names the variable: in "Total:5" the colon is at
    // position 6, so characters 1 to 5, "Total", remain. An entry without a colon is used whole.
    if (colon > 0)
        entry.KeepRange(1, colon - 1);
    if (entry.GetLength() == 0)
        return false;
    return SetVariable(value, entry, kVariableKindName, /*replace=*/true);
}

