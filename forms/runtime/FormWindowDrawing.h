// The form window's port made current, and a painter on it, for drawing
// done outside the window's update: a control followed while it is
// pressed, the feedback of a drag over an object. The port in force before
// comes back when it goes.
#pragma once

#include "forms/runtime/VFormContext.h"

#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <memory>

class FormWindowDrawing {
public:
    explicit FormWindowDrawing(VFormContext& context)
    {
        fSaved = TbGetPort();
        WindowPtr window = context.FindFrame();
        GrafPtr port = window != nullptr ? TbGetWindowPort(window) : nullptr;
        NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
        if (dc != nullptr) {
            TbSetPort(port);
            fPainter = std::make_unique<VPainter>(dc, /*prepare=*/true);
        }
    }
    ~FormWindowDrawing() { TbSetPort(fSaved); }
    FormWindowDrawing(const FormWindowDrawing&) = delete;
    FormWindowDrawing& operator=(const FormWindowDrawing&) = delete;
    // Null when the window has no port to draw in.
    VPainter* Painter() const { return fPainter.get(); }

private:
    GrafPtr fSaved = nullptr;
    std::unique_ptr<VPainter> fPainter;
};
