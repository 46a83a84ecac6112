// The host entry point's operations on the program's own dialogs (forms
// opened by name, run modal or modeless, their variables and arrays by
// name) belong to the dialog layer, which this library does not reach: the
// program hands it in as a delegate. The entry point asks the delegate
// first for every selector; what the delegate does not serve (the null
// delegate serves nothing) goes on to the entry point's own operations.
// Three operations are the language's own run inside a dialog's variables
// (the delegate makes them the current ones around the call): 205 and 206
// read and write the variable named in shortText through the variable
// record at pointer, as 19 and 20 do; 553 sorts the dialog's arrays as 518
// does. A project method a plug-in runs (118) is a call out of the dialog
// whose variables the plug-in entered (215): it runs over the process's own
// variables, as the method would anywhere else. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

#include <cstdint>

class PluginDialogDelegate {
public:
    virtual ~PluginDialogDelegate() = default;
    // Serves the selector (its absolute value): false, the block
    // untouched, when it is not one of the dialog operations it serves.
    virtual bool ServeDialogCall(int16_t selector, HostParamBlock& block) = 0;
    // Runs the operation on the block with the variables of the calling
    // process's dialog numbered so as the current ones; false (nothing
    // run) when the number names none of its dialogs.
    virtual bool RunInDialogVariables(int32_t dialog, void (*operation)(HostParamBlock& block),
        HostParamBlock& block) = 0;
    // Runs the operation, a call into the process's own code, with the
    // process's own variables current when a dialog's are (and the
    // dialog's current again afterwards).
    virtual void RunOutOfDialogVariables(void (*operation)(HostParamBlock& block), HostParamBlock& block)
    {
        operation(block);
    }
};

class NullPluginDialogDelegate final : public PluginDialogDelegate {
public:
    bool ServeDialogCall(int16_t, HostParamBlock&) override { return false; }
    bool RunInDialogVariables(int32_t, void (*)(HostParamBlock&), HostParamBlock&) override { return false; }
};

void SetPluginDialogDelegate(PluginDialogDelegate& delegate);
void ResetPluginDialogDelegate();

// Through the delegate set.
bool ServePluginDialogCall(int16_t selector, HostParamBlock& block);
void RunOutOfPluginDialogVariables(void (*operation)(HostParamBlock& block), HostParamBlock& block);
