// Engine services for the framework's own tests, which run without the
// engine bridge above them: the bridge's start takes the program's resource
// file, as the bridge does when its host names none; every other answer is
// the null services'.
#pragma once

#include "framework/core/VEngineServices.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/VMacResFile.h"

#include <memory>

namespace systemtest {

class ProgramFileServices : public VEngineServices {
public:
    ~ProgramFileServices() override
    {
        if (&EngineServices() == this)
            SetEngineServices(nullptr);
    }

    void StartBridge(VHostEntryPoint entryPoint) override
    {
        ++fStarts;
        fEntryPoint = entryPoint;
        const int16_t refNum = OpenProgramResourceFile();
        fFile.reset();
        if (refNum != -1)
            fFile = std::make_unique<VMacResFile>(refNum);
    }
    void StopBridge() override
    {
        ++fStops;
        fFile.reset();
    }
    VMacResFile* ResourceFile() const override { return fFile.get(); }
    VResourceSource* Resources() const override { return fFile.get(); }

    int32_t Starts() const { return fStarts; }
    int32_t Stops() const { return fStops; }
    VHostEntryPoint EntryPoint() const { return fEntryPoint; }

private:
    std::unique_ptr<VMacResFile> fFile;
    VHostEntryPoint fEntryPoint = nullptr;
    int32_t fStarts = 0;
    int32_t fStops = 0;
};

} // namespace systemtest
