// How a frame asks its drag-and-drop properties whether it is a drop
// target: the properties and the drag belong to the drag-and-drop classes,
// which register these questions. Until then no properties give margins and
// no drag is accepted, so no frame is a drop target.
#pragma once

#include <cstdint>

class VDragDropDragger;
class VDragDropProperties;

struct VFrameDragHooks {
    // The four margins (left, top, extra width, extra height) of the
    // properties' test rectangle; false when the properties are switched
    // off.
    bool (*dropMargins)(void* context, const VDragDropProperties& properties, int32_t margins[4]) = nullptr;
    // Whether the properties accept what the drag carries.
    bool (*acceptsDrag)(void* context, const VDragDropProperties& properties, VDragDropDragger* drag) = nullptr;
    void* context = nullptr;
};

// An empty table removes the questions.
void SetFrameDragHooks(const VFrameDragHooks& hooks);
const VFrameDragHooks& GetFrameDragHooks();
