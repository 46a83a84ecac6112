// The engine services the framework calls, answered by the engine bridge:
// StartBridge makes the one VEngine (published in gEngine) and StopBridge
// releases it; every other answer goes to the bridge in gEngine, and is the
// null services' answer while there is none. The program's composition
// root owns one VEngineBridge and installs it (SetEngineServices) before
// the framework starts, and uninstalls it after the framework has stopped.
#pragma once

#include "framework/core/VEngineServices.h"

#include <memory>

class VEngine;

class VEngineBridge final : public VEngineServices {
public:
    VEngineBridge();
    ~VEngineBridge() override;

    void StartBridge(VHostEntryPoint entryPoint) override;
    void StopBridge() override;
    bool HasHost() const override;

    VMacResFile* ResourceFile() const override;
    VResourceSource* Resources() const override;

    int32_t TextToTime(const VValueSingle& text) const override;
    void RealToText(double value, const VValueSingle& format, VValueSingle& out) const override;
    void GetDateWindow(int32_t* pivot, int32_t* baseCentury) const override;
    void* QueryValue(int32_t value) const override;

    int32_t CallHost(int16_t selector, HostParamBlock& block) const override;
    int16_t ShowTip(const VString& text, const VFrame* frame, const VPoint* point) const override;
    bool AppToolbarShown() const override;

    NativeMetafile* PictToEmf(Handle picture) const override;
    NativeWinMetafile* PictToWmf(Handle picture) const override;
    Handle EmfToPicture(void* metafile) const override;

private:
    std::unique_ptr<VEngine> fEngine;
};
