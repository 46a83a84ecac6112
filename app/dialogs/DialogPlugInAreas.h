// The plug-in areas of a dialog's form. A dialog binds a routine to an
// area's variable by name (the variable named like it followed by "#"
// then holds the binding's number, for the routine's address does not fit
// a long integer); when the form opens, each plug-in area whose variable
// is bound gets its own area record and the initialisation event (16)
// with its facts, and from then on the dialog's events that concern it: a
// drawing (6) each time the form is drawn, a press in it (1), which makes
// it the area that takes the keys, the keys (3) while it takes them (an
// area that leaves a key unhandled, 112, lets the dialog handle it; 110
// and 111 send the typing on to the dialog's entries), the wheel over it
// (39) and an idle event (0) each turn of the dialog's loop. When the form
// goes the area gets its end (17, the closing that cannot be refused).
// Coordinates are the dialog window's. One thread: the fiber of the
// process that opened the dialog.
#pragma once

#include "framework/ui/VDialKQPlugIn.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VFormObject;
class VFrame;
struct DialogRecord;
struct DragDescription;
struct FormObject;
struct TbEventRecord;

// The longest area variable a binding serves ("#" and the name fill 31
// characters).
constexpr size_t kAreaVariableMax = 30;

// What a dialog keeps of its plug-in areas.
struct DialogPlugInAreas {
    struct Binding {
        std::string variable;
        DialogAreaRoutine routine = nullptr;
        bool secondaryPresses = false;
    };
    struct Area {
        const FormObject* object = nullptr;
        DialogAreaRoutine routine = nullptr;
        bool secondaryPresses = false;   // hears of the secondary button's presses
        unsigned char name[32] = {};
        DialogAreaRecord record;
    };
    // A binding's number is its place, from 1.
    std::vector<Binding> bindings;
    std::map<const FormObject*, int32_t> areaData;
    std::vector<std::unique_ptr<Area>> areas;
    Area* keys = nullptr;   // the area that takes the keys
};

// Binds the routine to the area showing the variable: the variable
// "name#" holds the binding's number. With area data other than 0 and a
// form loaded, the area showing the variable keeps the data: true only
// then. A name longer than kAreaVariableMax, or no routine, binds nothing.
// An area bound with secondaryPresses hears of the secondary button's
// presses too (the press's message kAreaSecondaryButton); others never do.
bool BindDialogPlugInArea(DialogRecord* record, const std::string& areaVariable, DialogAreaRoutine routine,
    int32_t areaData, bool secondaryPresses = false);
// The area data of the area showing the variable; 0 when none does.
int32_t GetDialogAreaData(DialogRecord* record, const std::string& variable);
// The first plug-in area showing the variable, the last page first; null
// when no form is loaded or none shows it.
VFormObject* FindDialogPlugInArea(DialogRecord* record, const std::string& variable);

// --- the layer's side ---
// The form just opened in its window: the bound areas are initialised.
void InitDialogPlugInAreas(DialogRecord* record);
// The form was drawn: the areas draw.
void DrawDialogPlugInAreas(DialogRecord* record);
// A press at the point (window coordinates): true when an area took it.
// The press's message tells the button (a secondary button's press goes
// to the areas alone).
constexpr int32_t kAreaMainButton = 1;
constexpr int32_t kAreaSecondaryButton = 2;
bool ClickDialogPlugInArea(DialogRecord* record, int16_t h, int16_t v, const TbEventRecord& event);
// A key: true when the area that takes the keys handled it.
bool KeyDialogPlugInArea(DialogRecord* record, const TbEventRecord& event);
// The wheel at the point (window coordinates): true when an area took it.
bool WheelDialogPlugInArea(DialogRecord* record, int16_t h, int16_t v, const TbEventRecord& event);
void IdleDialogPlugInAreas(DialogRecord* record);
// The form goes: each area hears its end.
void CloseDialogPlugInAreas(DialogRecord* record);

// --- drags over the areas (the form runtime's drag asks) ---
// Whether the object is an area the dialog runs (bound, initialised).
bool DialogRunsArea(DialogRecord* record, const FormObject* object);
// The frame the area's view is (null: none).
VFrame* DialogAreaHostedFrame(DialogRecord* record, const FormObject* object);
// Sends the drag event (80 to 84) to the area, the description going with
// it (the event's message says there is one; where is the description's
// mouse); the area's answer (modifiers), 0 when the dialog runs no such
// area.
int16_t SendDialogAreaDragEvent(DialogRecord* record, const FormObject* object, int16_t what,
    DragDescription& description);
