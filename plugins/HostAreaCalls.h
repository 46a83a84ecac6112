// The host entry point's operations on plug-in areas: external windows
// opened, retitled and closed by a plug-in (67, 66, 68), change watches made,
// removed and resynchronised (500, 501, 502, 503, 539), the watches checked
// on request (65), and wrapped text drawn into the current port (534). An
// area is named by its area reference (its private data) in `pointer`;
// addresses (the notification routine, the text) travel in `dataHandle`.
// Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

void HostOpenExternalWindowCall(HostParamBlock& block);
void HostRetitleExternalWindowCall(HostParamBlock& block);
void HostCloseExternalWindowCall(HostParamBlock& block);
void HostBroadcastAreasCall(HostParamBlock& block);
void HostWatchVariableCall(HostParamBlock& block);
void HostWatchFieldCall(HostParamBlock& block);
void HostWatchSelectionCall(HostParamBlock& block);
void HostRemoveWatchCall(HostParamBlock& block);
void HostResynchroniseWatchCall(HostParamBlock& block);
void HostDrawWrappedTextCall(HostParamBlock& block);
// Selector 538: the text of dataHandle (dataLength bytes, at most 32767 of
// them) measured as DrawWrappedText breaks it at width param1 in the
// current port's font: table = the widest line, field = the lines' height,
// position = the number of lines (all 0 without a text or a port).
void HostMeasureWrappedTextCall(HostParamBlock& block);
