// The plug-in areas of a dialog's form: what the host keeps of each area
// and hands the area's routine with every event, and what serves an area
// for the dialog (the controls layer's VPlugIn, a frame tree living in the
// area). The dialog class binds its routine to an area by name before the
// form opens; the host then sends the area's events to that routine: the
// initialisation (16) with the area's facts, after which the routine keeps
// the view it made in the area's record, and the other events, which go to
// that view. One thread: the process that shows the dialog.
#pragma once

#include "framework/core/AreaEventRecord.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class VDialKQ;
class VFrame;
struct TbWindowRecord;

// The area data a host is given when the dialog binds an area to an
// editor of its own.
constexpr int32_t kPlugInAreaEditorData = 6642;
// The extended initialisation event, which a dialog's area routine treats
// as the initialisation.
constexpr int16_t kPlugInAreaInitExtended = 602;

// What the host tells of an area when a view is made for it.
struct PlugInAreaParams {
    // The area's window (its framework window is found or made for it).
    TbWindowRecord* window = nullptr;
    // The area's rectangle in the window.
    Rect bounds{};
    // The area's number and page; -1 when the area has none.
    int16_t number = -1;
    int16_t page = -1;
    // The area's text (Mac Roman), kept when the area has a number.
    std::string text;
};

// The view that serves one plug-in area of a dialog.
class DialogPlugInView {
public:
    virtual ~DialogPlugInView();
    // Handles one event of the area, whose rectangle in its window the
    // host shows now; the answer is left in the record.
    virtual void HandleAreaEvent(AreaEventRecord& event, const Rect& area) = 0;
    // The dialog that holds the view in its list (null: none).
    virtual VDialKQ* Dialog() const = 0;
    // The framework frame the view is, which tracks a drag over the area
    // itself (null: none).
    virtual VFrame* HostedFrame() { return nullptr; }
};

// The host's record of one area: the view its routine keeps there, the
// area's window and rectangle (window coordinates) as the host shows them
// now, and the area data bound with it.
struct DialogAreaRecord {
    DialogPlugInView* plugIn = nullptr;
    TbWindowRecord* window = nullptr;
    Rect bounds{};
    int32_t areaData = 0;
};

// An area's routine: the area's record and name (Pascal), the area's facts
// (given with the initialisation only, else null) and the event.
using DialogAreaRoutine = void (*)(DialogAreaRecord* area, const unsigned char* areaName,
    const PlugInAreaParams* params, AreaEventRecord* event);
