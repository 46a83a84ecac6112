// What the host keeps for the plug-ins in each process: two 256-byte
// buffers (24, 25), a switch byte (57), a rectangle (121), a window
// (561), a table bit set (537); and the host's 16-bit setting (164). A
// record is made at a process's first such call and dropped once the
// process has ended. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

void HostFirstBufferCall(HostParamBlock& block);
void HostSecondBufferCall(HostParamBlock& block);
void HostProcessSwitchCall(HostParamBlock& block);
void HostProcessRectangleCall(HostParamBlock& block);
void HostProcessWindowCall(HostParamBlock& block);
void HostTableBitCall(HostParamBlock& block);
void HostSettingHalfWordCall(HostParamBlock& block);
// The records kept, once those of ended processes are dropped.
int32_t CountPluginProcessStates();
