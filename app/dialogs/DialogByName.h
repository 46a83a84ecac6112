// More of the dialog-by-name layer (DialogLayer.h): where a modeless
// dialog's window was left, kept in the preferences file under the form's
// name; the bracket of variable changes drawn once; the owner's event
// routine of a modeless dialog; one event handed to a dialog. One thread:
// the fiber of the process that opened the dialog.
#pragma once

#include "platform/toolbox/TbEvents.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct DialogRecord;
struct Rect;

// The resource type of a kept window place: 8 bytes, the window's global
// rectangle as top, left, bottom, right (16 bits each, this machine's byte
// order), named like the form.
constexpr uint32_t kDialogPositionType = 0x78303031;   // 'x001'

// The place the kept bytes hold: exactly 8 of them, a rectangle that is
// not empty and whose sides lie within -32000 to 32000; false otherwise
// (*position untouched).
bool DecodeDialogPosition(const uint8_t* data, size_t size, Rect* position);
// The place kept for the form (Pascal name); false when none is kept (or
// its bytes do not decode).
bool ReadDialogPosition(const unsigned char* formName, Rect* position);
// Keeps where the modeless dialog's window stands now (a modal dialog's
// place is never kept); *position (when given) gets it.
void SaveDialogWindowPosition(DialogRecord* record, Rect* position);
// Keeps the rectangle as the place of the modeless dialog's form.
void SaveDialogPositionRect(DialogRecord* record, const Rect* position);

// A bracket of variable changes: the dialog is drawn at the end.
// EndDialogUpdate always draws; EndNestedDialogUpdate only when the
// outermost bracket ends (the nesting left is answered; it never goes
// below 0).
DialogRecord* BeginDialogUpdate(DialogRecord* record);
void EndDialogUpdate(DialogRecord* record);
int16_t EndNestedDialogUpdate(DialogRecord* record);

// The messages to a dialog's owner (its formEventCallback, with the
// kDialogFormMessage... kinds), none on a record without a form: run the
// form's method once; ask for the current edit (the typed entry keeps its
// variable up to date, so the answer is the name of the entry's variable,
// 32-byte Pascal, empty when no entry has the focus; always true); and two
// with a value. A record without a form keeps message 35's value in
// pendingValue.
void TriggerDialogFormMethod(DialogRecord* record);
bool SendDialogEvent34(DialogRecord* record, unsigned char name[32]);
void SendDialogEvent35(DialogRecord* record, int32_t value);
void SendDialogEvent36(DialogRecord* record, int32_t value);

// The routine a modeless dialog's owner gives: the events routed to the
// dialog go to it (it dispatches them itself). Null record: nothing, null
// answered; a modal dialog or one whose form is not open takes none.
DialogRecord* RegisterModelessDialog(DialogRecord* record,
    std::function<bool(DialogRecord*, const TbEventRecord&)> handler);
void UnregisterModelessDialog(DialogRecord* record);

// Hands the event to the dialog (DispatchDialogEvent); *finished tells
// whether the dialog finished. False when the event was not the dialog's.
bool DispatchDialogEventOnce(DialogRecord* record, const TbEventRecord& event, bool* finished);
