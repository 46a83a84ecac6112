// A plug-in area drawn while its form is designed: the form editor asks the
// area's routine to draw it in the editor's window. Layer: plugins. One
// thread: the editor's process.
#pragma once

#include "plugins/ExternalWindows.h"

#include "framework/core/AreaEventRecord.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>

// The area event the editor sends (the area draws itself in the editor).
constexpr int16_t kEditorAreaDrawEvent = 4;
// Area data that asks for no clipping while the area draws.
constexpr int32_t kEditorAreaUnclipped = -2;

// The area's routine: the routine already stored with the area, else, for
// a chart area, the first plug-in's first command, else the routine of the
// area's name; 0 when none.
int16_t EditorAreaRoutine(const PluginAreaTarget& area, bool chartArea);

// Draws the area in the editor's current port: without a routine the event
// answers kAreaAnswerNoRoutine (4444) and nothing is called. With one the
// routine gets the drawing event (4) with the area's rectangle and name,
// the port clipped to the area within the update rectangle (null: the
// area alone) unless the area's data is kEditorAreaUnclipped; the clip is
// put back after, the area's data follows the call and the event comes
// back as the routine left it. Answers the event's message.
int32_t DrawPluginAreaInEditor(PluginAreaTarget& area, bool chartArea, const Rect* updateRect, AreaEventRecord* event);
