// The host entry point's selectors whose service this program does not
// have: each answers as an absent service (error -1, no handle made, the
// results a failure gives), and the route names why. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

// Error -1 and nothing else written.
void HostAbsentServiceCall(HostParamBlock& block);
// Error -1 and a null handle in `pointer`.
void HostAbsentHandleCall(HostParamBlock& block);
// Error -1 and param1 0 (no converted or edited picture).
void HostAbsentPictureCall(HostParamBlock& block);
// 130: no copy of the print settings: the handle and both resolutions 0.
void HostNoPrintSettingsCopyCall(HostParamBlock& block);
// 346: no structure file made: both references -1, error -1.
void HostNoStructureFileCall(HostParamBlock& block);
// 445: no frame-window entry: field 0, error -1.
void HostNoFrameWindowEntryCall(HostParamBlock& block);
// 300: no control tracked: part code 0, error -1.
void HostNoControlTrackingCall(HostParamBlock& block);
// 563: no print-settings text: an empty name, error -1.
void HostNoPrintSettingsTextCall(HostParamBlock& block);
