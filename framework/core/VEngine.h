// The engine bridge: the framework's one object through which it asks the
// application side (the engine) for what it needs, by calling the host
// entry point with a selector and a HostParamBlock. This is the part of the
// bridge the foundation uses: the engine's object list, the framework's
// current resource file, the text and date conversions of the text forms,
// the process calls of the tasks and the repeated host call that gives the
// scheduler a turn. Without an entry point every call answers as for an
// unknown selector (error -1) and the conversions give their neutral values.
#pragma once

#include "framework/core/HostParamBlock.h"
#include "framework/core/VObject.h"

#include <memory>

template <typename T>
class VChainListOf;
class VMacResFile;
class VValueSingle;
struct NativeMetafile;
struct NativeWinMetafile;

// Selectors of the host entry point used by the bridge.
constexpr int16_t kHostSelectorFormatValue = -47;
constexpr int16_t kHostSelectorEngineInfo = -56;
constexpr int16_t kHostSelectorPauseProcess = -87;
constexpr int16_t kHostSelectorResumeProcess = -88;
constexpr int16_t kHostSelectorDelayProcess = -89;
constexpr int16_t kHostSelectorCurrentProcess = -91;
constexpr int16_t kHostSelectorSetWindowProcess = -92;
constexpr int16_t kHostSelectorCheckTimeSlice = -93;
constexpr int16_t kHostSelectorYieldNow = -122;
constexpr int16_t kHostSelectorNewProcess = -158;
constexpr int16_t kHostSelectorTextToValue = 61;
constexpr int16_t kHostSelectorCenturySettings = 531;

// Request kinds of the conversion selectors (param1).
constexpr int32_t kHostRequestReal = 1;
constexpr int32_t kHostRequestTime = 11;

// The stack size of a task's process when none is given.
constexpr int32_t kDefaultTaskStackSize = 16000;

// The body of a process the engine starts.
using VProcessProcedure = void (*)();

class VEngine : public VObject {
public:
    // Stores the entry point (also in gHostEntryPoint), creates the object
    // list and takes the framework's current resource file (RefreshEngineInfo).
    explicit VEngine(VHostEntryPoint entryPoint);
    ~VEngine() override;

    VEngine(const VEngine&) = delete;
    VEngine& operator=(const VEngine&) = delete;

    VHostEntryPoint HostEntryPoint() const { return fEntryPoint; }
    // One call of the entry point; without one, the block's error becomes
    // kHostErrUnknownSelector and 0 is answered.
    int32_t CallHost(int16_t selector, HostParamBlock& block) const;

    // Asks the engine for its information (selector -56) and takes the
    // resource file it reports; when it reports none, the program's own
    // resource file (opened when needed, with the framework's converter).
    void RefreshEngineInfo();
    // The framework's current resource file; null when none could be had.
    VMacResFile* GetResourceFile() const { return fResourceFile.get(); }
    VChainListOf<VObject*>* GetObjectList() const { return fObjects.get(); }

    // --- conversions of the text forms ---
    // Seconds of a time text (selector 61); 0 when the engine gives none.
    int32_t TextToTime(const VValueSingle& text) const;
    // The value laid into the format text (selector -47), assigned to out;
    // out is left alone when the engine answers an error.
    void RealToText(double value, const VValueSingle& format, VValueSingle& out) const;
    // The century window (selector 531): pivot 0 means none is set; both
    // 0 when the engine answers an error.
    void GetDateWindow(int32_t* pivot, int32_t* baseCentury) const;
    // The engine query behind VSystem::EngineCall; this side defines no
    // query, so the answer is null.
    void* QueryValue(int32_t value) const;

    // --- processes (0 as a process means the current one) ---
    int32_t GetCurrentProcess() const;
    void PauseProcess(int32_t process) const;
    void ResumeProcess(int32_t process) const;
    void DelayProcess(int32_t ticks, int32_t process) const;
    // Attaches a toolbox window to a process.
    void SetWindowProcess(void* window, int32_t process) const;
    // Starts a process with the procedure as its body; its number, or 0
    // when the engine started none.
    int32_t NewProcess(VProcessProcedure procedure, const VString& name, int32_t stackSize,
        bool hidden) const;
    // count >= 1: that many time-slice checks (selector -93); below 1: one
    // immediate yield (selector -122). Each call has a block of its own.
    void CallHostRepeated(int32_t count) const;

    // --- picture conversions (VEngineConversions.h) ---
    // The host's conversion of a QuickDraw picture (toolbox handle, header
    // words in machine order) to an enhanced metafile or a Windows
    // metafile; null when the host makes none. The caller owns the result.
    NativeMetafile* ConvertPictToEmf(Handle picture) const;
    NativeWinMetafile* ConvertPictToWmf(Handle picture) const;
    // A new QuickDraw picture handle made of picture data of a data kind (1:
    // the toolbox picture handle; 2: the enhanced metafile), followed by six
    // zero bytes counted in its size word; null for any other kind, without
    // data, or when the conversion cannot be made.
    Handle ConvertPictureData(int32_t dataKind, void* data) const;

private:
    VHostEntryPoint fEntryPoint;
    std::unique_ptr<VChainListOf<VObject*>> fObjects;
    std::unique_ptr<VMacResFile> fResourceFile;
};

// The one engine bridge; null outside the framework's start-up and shutdown.
extern VEngine* gEngine;

// The framework's current resource file: the engine bridge's, or null.
VMacResFile* FrameworkResourceFile();
