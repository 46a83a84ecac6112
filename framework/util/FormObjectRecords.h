// The form runtime's object records as far as the utility layer sets them up
// and frees them: chains of form-object records (each a fixed block linked to
// the next through its first field, owning an object and, by type, further
// handles, objects, a picture or nested chains) and a form object's attribute
// block with its defaults. A chain is freed whole: nothing it owns is left
// behind, and the variable that held it is cleared.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

class VObject;
struct FormObjectRecord;

// Record types whose holdings the disposal knows.
constexpr uint8_t kFormObjectWithObject = 1;      // a handle and an object
constexpr uint8_t kFormObjectWithHandle = 5;      // a handle
constexpr uint8_t kFormObjectWithHandles = 9;     // up to three handles and an object
constexpr uint8_t kFormObjectPicture = 10;        // a picture
constexpr uint8_t kFormObjectPage = 17;           // sub-pages
constexpr uint8_t kFormObjectSubform = 18;        // a nested chain
constexpr uint8_t kFormObjectWithHandleB = 20;    // a handle

// One sub-page of a page record: its chain and its page object.
struct FormPageEntry {
    FormObjectRecord* chain;
    VObject* pageObject;
};

struct FormObjectRecord {
    FormObjectRecord* next;
    uint8_t flags[6];
    Rect firstRect;
    int32_t firstValues[2];
    Rect secondRect;
    int32_t secondValues[2];
    uint8_t type;
    VObject* object;                  // the record's own object
    Handle handles[3];                // types 1, 5 and 20: the first; 9: up to three
    VObject* typeObject;              // types 1 and 9
    Handle picture;                   // type 10
    FormObjectRecord* nested;         // type 18
    FormPageEntry* pages;             // type 17: a fixed block of entries
    int16_t lastPageIndex;            // type 17: the entry count minus one
    uint8_t lastFlag;
};

// A cleared record of the type (a fixed block) with its flags set up by
// InitFormObjectFlags; null when memory is short.
FormObjectRecord* NewFormObjectRecord(uint8_t type);
// Flags 1, 1, 0, 1, 1, 1; the two rectangles, the four 32-bit values after
// them and the last flag byte cleared.
void InitFormObjectFlags(FormObjectRecord* record);

// Frees every record of the chain with what it holds: a page record's page
// objects and sub-page chains first, then the handles, objects and picture
// of its type, the nested chain of a subform record when disposeSubforms is
// set (otherwise its owner keeps it), the record's own object, the record.
// The debugger is told about the chain first. *chain becomes null.
void DisposeFormObjectChain(FormObjectRecord** chain, bool disposeSubforms);
// The same, subforms included.
void DisposeFormObjects(FormObjectRecord** chain);

// --- a form object's attribute block ---
// In the block's order: s16 -1, two flag bytes 0, s16 -1, two flag bytes 0,
// s16 -1; two 12-byte groups whose first bytes are 5; a flag byte 1 and a
// flag byte 0; a 32-byte Pascal name, empty; two flag bytes 0; a last name
// byte (an empty name).
constexpr int32_t kFormAttrsFirstWord = 0;
constexpr int32_t kFormAttrsFirstFlags = 2;
constexpr int32_t kFormAttrsSecondWord = 4;
constexpr int32_t kFormAttrsSecondFlags = 6;
constexpr int32_t kFormAttrsThirdWord = 8;
constexpr int32_t kFormAttrsFirstGroup = 10;
constexpr int32_t kFormAttrsSecondGroup = 22;
constexpr int32_t kFormAttrsGroupSize = 12;
constexpr int32_t kFormAttrsOnFlag = 34;
constexpr int32_t kFormAttrsOffFlag = 35;
constexpr int32_t kFormAttrsName = 36;
constexpr int32_t kFormAttrsNameSize = 32;
constexpr int32_t kFormAttrsLastFlags = 68;
constexpr int32_t kFormAttrsLastName = 70;
constexpr int32_t kFormAttrsSize = 71;
constexpr uint8_t kFormAttrsGroupDefault = 5;

// A new attribute block with the defaults (zero elsewhere); null when memory
// is short, the error in LastToolboxError.
Handle NewFormObjectAttrs();
// Disposes the block and clears the variable when it still holds the
// defaults. The 1-flag only needs to be non-zero; the second flag byte after
// the first word, the flag byte after the 1-flag and the second flag byte
// after the name are not compared; nor are the groups past their first byte.
void DisposeFormObjectAttrsIfDefault(Handle* attrs);
