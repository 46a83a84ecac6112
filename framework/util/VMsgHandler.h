// The base of the tool-window toolkit's message targets (views, window
// descriptors, event handlers, application dialogs): four message hooks that
// answer false, and one word for the subclasses' message link.
#pragma once

#include "framework/core/VObject.h"

class VMsgHandler : public VObject {
public:
    VMsgHandler() = default;

    VMsgHandler(const VMsgHandler&) = delete;
    VMsgHandler& operator=(const VMsgHandler&) = delete;

    virtual bool HandleMessage(VMsgHandler* sender, int32_t code, int32_t value, void* data);
    // Passes the message on to HandleMessage2 unchanged.
    virtual bool Forward(VMsgHandler* sender, int32_t code, int32_t value, void* data);
    virtual bool HandleMessage2(VMsgHandler* sender, int32_t code, int32_t value, void* data);
    virtual bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender);

    int32_t MessageLink() const { return fMessageLink; }
    void SetMessageLink(int32_t link) { fMessageLink = link; }

private:
    int32_t fMessageLink = 0;
};
