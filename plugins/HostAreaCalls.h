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
// The current input form redrawn (46: the process's windows; 511: its
// plug-in areas named `name`; 512: its objects of field `field` of
// `table`, 4001 and 4003 for numbers that name none): the form runtime
// hands plug-ins no walk over a form's objects, so the form's whole window
// content is redrawn each time, as the rule has it for a form outside the
// object-list mode. Nothing without an input form.
void HostRedrawFormCall(HostParamBlock& block);
void HostRedrawFieldObjectsCall(HostParamBlock& block);
// The first seven standard commands (the edit actions 17 to 23: undo, cut,
// copy, paste, clear, select all, show clipboard) of the menus shown now
// enabled or disabled by bits 0 to 6 of param1 (307); an action no fixed
// item carries is passed over, the other commands stay as they are.
void HostStandardMenuItemsCall(HostParamBlock& block);
