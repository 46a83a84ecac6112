// What set-up reads of a form object to describe it (VIObj::SetFrom):
// the form runtime fills this record from its runtime object and its
// description, and the rules of turning an object into a control
// description stay here, beside the looks that read the result. Texts are
// Pascal strings the caller keeps alive while the description is used.
#pragma once

#include <cstdint>

class VI_Handler;
class VI_ObjectOwner;
class VI_TabInfoBlock;
struct Rect;

// The form description's object types.
constexpr uint8_t kFormObjectField = 1;
constexpr uint8_t kFormObjectRectangle = 2;
constexpr uint8_t kFormObjectRoundRect = 3;
constexpr uint8_t kFormObjectOval = 4;
constexpr uint8_t kFormObjectText = 5;
constexpr uint8_t kFormObjectLine = 6;
constexpr uint8_t kFormObjectActive = 9;
constexpr uint8_t kFormObjectSubform = 11;
constexpr uint8_t kFormObjectGroup = 18;
constexpr uint8_t kFormObjectMatrix = 19;
constexpr uint8_t kFormObjectGroupBox = 20;
constexpr uint8_t kFormObjectListBox = 22;

struct VI_FormObjectFacts {
    uint8_t type = 0;
    uint8_t subtype = 0;              // the control kind of an active object
    const Rect* bounds = nullptr;     // the object's rectangle (local)
    bool disabled = false;
    bool focused = false;
    bool threeState = false;
    bool booleanField = false;        // a field of data type boolean
    bool hasProperties = false;       // the field's runtime properties exist
    bool enterable = false;           // ... and say it is enterable
    int16_t variant = 0;
    int32_t foreColorCode = -1;
    int32_t backColorCode = -2;
    const unsigned char* title = nullptr;   // title or label
    int16_t justification = 0;
    int32_t valueLong = 0;
    double valueReal = 0;
    bool valueIsReal = false;         // the value cell's kind is a real
    bool valueBool = false;
    // Pop-up menus, drop-down lists and combo boxes: the text of the
    // chosen element (element 0 for a combo box, the hierarchical list's
    // chosen item for kind 24); null when there is none (an index of 0 or
    // beyond the array).
    const unsigned char* choiceText = nullptr;
    VI_TabInfoBlock* tabs = nullptr;  // kind 16: built by the runtime; the description owns it
    uint8_t lineOption = 0;
    int16_t fontId = 0;
    int16_t fontSize = 0;
    int16_t fontStyle = 0;
    uint8_t optionByte = 0;
    uint8_t pictureOption = 0;
    VI_Handler* handler = nullptr;
    // Subforms: the scroll bars shown and their width.
    bool verticalScrollBar = false;
    bool horizontalScrollBar = false;
    int16_t scrollBarWidth = 16;
    VI_ObjectOwner* owner = nullptr;
    void* context = nullptr;
};
