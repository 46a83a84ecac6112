// The program's own dialogs as plug-ins and the framework's dialog class
// reach them through the host entry point (with the window walk of 90,
// the front window a plug-in's window operations apply to): a call block names the
// operation by its selector (the absolute value), the dialog by the number
// this file gave it, variables and objects by name. A dialog made here is
// opened, run pass by pass (modal) or left open while its process goes on
// (modeless: its events go to the routine its owner registered, which
// hands each back through selector 385), its variables and arrays read and
// written by name, and closed. Every number, index, length and address in
// a block is outside input: a dialog number that is not one of the calling
// process's live dialogs, a missing address or a name without its end is
// refused (the operation does nothing, getters answer 0, empty or -1).
// One thread: the fiber of the process that calls.
//
// The block's fields as these operations use them:
//   param1        the dialog (200 and 201 answer a new one there)
//   shortText     a variable's or object's name, zero-terminated (at most
//                 80 characters); 203 writes the name of the object that
//                 ended the pass there
//   name          a text (Pascal) in or out; 201: the form's name (its
//                 window's title in shortText; none: the form's name)
//   table         the table of 225 and 235 (235: 0 or less for every
//                 table); 238 answers the selected item's table (-1 for a
//                 subtable field) and field, and in pointer the subtable
//                 field's field list (null for any other item), which the
//                 structure calls take back with table 0
//   param1        261: answers the dialog shown in the window at pointer
//                 (0: none); 408: the group code the windows leave; 90:
//                 answers the process that owns the window
//   param2        element numbers, counts, the preset dialog of 201, the
//                 on/off value of the object operations, the page of 233,
//                 answers of 234, 242, 398, 399, 516 and 360; the frame of
//                 215 and 216; the owner's value of 258 and 259; 397 the
//                 width; 408 the group code they take; 409 the period in
//                 ticks (0 stops the timer)
//   param3        second numbers (243: the count; 240, 219 and 594: the
//                 number; 397 the height; 409 the start tick)
//   wordValue     201: the mode (1 modal; 0, 2, 3 modeless); 385: done
//   switch1/2     flags: 203 and 385 accepted / finished; 381 finished
//                 (switch2); 590 the Boolean; 251 enterable; 340 by object
//                 name (else by variable); 408 gives the codes back
//   longValue     longs; 385: handled
//   realValue     reals; dateValue dates
//   pointer       addresses: the event of 360, 381 and 385, the routine of
//                 358, the picture handle of 213 and 246, the text handle
//                 of 241, 308 and 332 (copied; the caller keeps it), the
//                 handle 309 and 333 fill (null: a new handle answered
//                 there, the caller's to free), the handle of 16-bit
//                 'PICT' ids of 247 (param2 of them), the rectangle (top,
//                 left, bottom, right) of 222, 244 (null: none) and 393,
//                 the edited text 515 answers in a new handle (the
//                 caller's to free; switch1 whether an object is being
//                 edited), the window 261 looks
//                 for and 262 answers, the window 90 answers (given, or
//                 null: the front visible window not of the never-active
//                 class with param2 0, the front document window with 1)
//   param1-4      396 answers the form's minimum and maximum width, then
//                 minimum and maximum height (0 and 32000: no limits)
//   switch1       447 answers whether the variable's objects are enabled;
//                 407 whether the user accepted
// 237 answers the last drop on the dialog's objects (the drop ended a pass
// with the target's name): the source's variable or object name in name,
// its dialog in param3 (0: none of the caller's), the dragged row or
// element in longValue and the row dropped on in param4 (-1: the whole
// object), the target's name in shortText.
// 263 selects the row param2 of the list the variable holds (switch1
// whether it did). 244 draws the objects of that name again; 330 gives the objects showing
// the variable the text in name as their title; 338 and 339 set and read
// a time (longValue).
// 204 enables (param2 non-zero) or disables the objects showing the
// variable; 394 and 395 say whether the form follows its window's width
// and height (param2 non-zero) when 397 resizes it; 406 stores param2 and
// param3 (16 bits each) in the objects of that object name.
// 405 answers the form's name in name and the variable of the object that
// takes the typing in shortText (empty: none). 428 makes the object
// showing the variable in shortText (empty: the one that has it) take the
// typing with the characters param2 up to param3 (from 0, held to the
// text) selected: the next typed character replaces them.
// 260, 329, 252 and 253 keep values in the objects showing the variable
// (none: in the objects of that object name) for their owner: 260 the
// display byte param2 (the objects drawn again); 329 the text in name as
// the extra text of plain variable objects; 252 and 253 the first and the
// second setting of plain variable objects, of the kind param2 (1 and 11
// with realValue, 4 with dateValue, 5 with nothing; other kinds change
// nothing).
// 249 shows the text in name in the message alert; 250 asks it with OK
// and Cancel (param2 1 when accepted).
// 407 asks for a line in the question form: its pointer holds the address
// of a HostAskTexts table. Where a 32-bit block carried the four texts'
// addresses in param1 to param4, those fields cannot hold an address of
// this machine, so the addresses travel in a table of machine-width
// pointers instead; each text is a Pascal string in a buffer of 256 bytes
// (null: empty, the form's own title for the two buttons). The answer is
// written back into its buffer (at most 80 characters) only when the user
// accepted.
// Texts of any length (308, 309, 332, 333) are cut to a text's longest,
// 32767 characters. A frame of 215 (the dialog's variables made the
// process's current ones) is left with 216 on the same dialog, in the
// order frames were entered.
#pragma once

#include "framework/core/HostParamBlock.h"

#include <cstdint>

// The table of 407's texts (see above).
struct HostAskTexts {
    const unsigned char* prompt;
    unsigned char* answer;            // in: the text offered; out: the answer
    const unsigned char* okTitle;
    const unsigned char* cancelTitle;
};
static_assert(sizeof(HostAskTexts) == 32);

// The routine a modeless dialog's owner registers (selector 358): called
// with the dialog's number and the address of each event record routed to
// its window; non-zero when it took the event. It hands the event to the
// dialog with 385.
using HostModelessRoutine = int16_t (*)(int32_t dialog, const void* event);

// The routine a dialog's owner gives to be told of the form events of the
// dialog's objects (the layer's kDialogFormEvent...): with the dialog's
// number, the kind, the object's name (Pascal) and the address of the
// event record. 203 takes it at pointer, 358 at dataHandle (its pointer
// is the modeless routine); once given it is kept for the dialog's life
// (a null address keeps the one given before).
using HostDialogEventRoutine = void (*)(int32_t dialog, int16_t kind, const unsigned char* name, const void* event);

// Serves the selector when it is one of the dialog operations and, for
// those that name a dialog, param1 is one of the dialogs made here; false
// (the block untouched) otherwise.
bool ServeDialogHostCall(int16_t selector, HostParamBlock& block);

// Process n is being disposed of: the framework's dialogs over its
// numbered dialogs are forgotten (CloseDialogsOfProcess calls it before it
// frees the records).
void ForgetHostDialogsOfProcess(int16_t n);
// The dialogs made here and not yet closed (freed with their process too).
int32_t CountHostDialogs();
// The record of a dialog number of the calling process; null when the
// number names none.
struct DialogRecord;
DialogRecord* HostDialogRecord(int32_t dialog);
