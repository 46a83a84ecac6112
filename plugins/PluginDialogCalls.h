// The host entry point's operations on the program's own dialogs (forms
// opened by name, run modal or modeless, their variables and arrays by
// name) belong to the dialog layer, which this library does not reach: the
// program hands it in as a delegate. The entry point asks the delegate
// first for every selector; what the delegate does not serve (the null
// delegate serves nothing) goes on to the entry point's own operations.
// Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

#include <cstdint>

class PluginDialogDelegate {
public:
    virtual ~PluginDialogDelegate() = default;
    // Serves the selector (its absolute value): false, the block
    // untouched, when it is not one of the dialog operations it serves.
    virtual bool ServeDialogCall(int16_t selector, HostParamBlock& block) = 0;
};

class NullPluginDialogDelegate final : public PluginDialogDelegate {
public:
    bool ServeDialogCall(int16_t, HostParamBlock&) override { return false; }
};

void SetPluginDialogDelegate(PluginDialogDelegate& delegate);
void ResetPluginDialogDelegate();

// Through the delegate set.
bool ServePluginDialogCall(int16_t selector, HostParamBlock& block);
