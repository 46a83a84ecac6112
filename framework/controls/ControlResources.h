// The description resources of the framework's controls, read from their
// bytes: push buttons 'XBUT' with their icon sets 'XIC#', check boxes and
// radio buttons 'XCHK', edit boxes 'XEDT', text boxes 'XTXT', key
// indicators 'XKLI' and icon controls 'XICO'. The resource loader has put
// the numbers into the machine's byte order already. Every reader checks
// each field against the length it is given and answers false for a
// resource too short for its fixed part ('XMBU' and 'XCCH' included); a title is a Pascal string in a
// 32-byte slot, its length byte cut to the slot; an icon control's pairs
// stop at the end of the bytes.
#pragma once

#include <cstdint>
#include <vector>

class VResourceFile;

constexpr uint32_t kControlResourceButton = 0x58425554;     // 'XBUT'
constexpr uint32_t kControlResourceIconSet = 0x58494323;    // 'XIC#'
constexpr uint32_t kControlResourceCheck = 0x5843484B;      // 'XCHK'
constexpr uint32_t kControlResourceEditBox = 0x58454454;    // 'XEDT'
constexpr uint32_t kControlResourceTextBox = 0x58545854;    // 'XTXT'
constexpr uint32_t kControlResourceKeyLight = 0x584B4C49;   // 'XKLI'
constexpr uint32_t kControlResourceIcon = 0x5849434F;       // 'XICO'
constexpr uint32_t kControlResourceMenuButton = 0x584D4255; // 'XMBU'
constexpr uint32_t kControlResourceChooser = 0x58434348;    // 'XCCH'
constexpr uint32_t kControlResourceDropDown = 0x58445250;   // 'XDRP'

// The place every description starts with.
struct ControlPlace {
    int32_t command = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Flags of 'XBUT'.
constexpr uint8_t kButtonFlagAutoRepeat = 0x80;
constexpr uint8_t kButtonFlagToggle = 0x40;
constexpr uint8_t kButtonFlagDefault = 0x20;
constexpr uint8_t kButtonFlagNoFrame = 0x10;
constexpr uint8_t kButtonFlagIconSet = 0x08;
// Flags of 'XDRP'.
constexpr uint8_t kDropDownFlagEditable = 0x80;
constexpr uint8_t kDropDownFlagSorted = 0x10;
// Flag of 'XCHK'.
constexpr uint8_t kCheckFlagAllowMixed = 0x80;

struct ControlDescription {
    ControlPlace place;
    unsigned char title[256] = {};   // Pascal string, at most 31 characters
    int16_t iconId = 0;              // 'XBUT'
    uint8_t flags = 0;               // 'XBUT', 'XCHK'
    int16_t columnWidth = 0;         // 'XTXT'
    int16_t filterKind = 0;          // 'XEDT'
    uint32_t menuKind = 0;           // 'XMBU'
    int16_t menuId = 0;              // 'XMBU', 'XCCH'
    uint32_t choiceKind = 0;         // 'XDRP'
    uint8_t maximumRows = 0;         // 'XDRP'
    // 'XDRP': the items, Pascal strings of at most 65 characters.
    std::vector<std::vector<unsigned char>> items;
    // 'XICO': pairs of a value and the id of the icon shown for it.
    std::vector<int16_t> values;
    std::vector<int16_t> iconIds;
};

// Reads the bytes of a description of the type; false when the type is
// unknown or the bytes are too short for its fixed part.
bool ReadControlDescription(uint32_t type, const uint8_t* bytes, int64_t size, ControlDescription* out);
// The four icon ids of an 'XIC#' set: icon, pressed, mixed, disabled.
bool ReadIconSet(const uint8_t* bytes, int64_t size, int16_t ids[4]);

// Fetches the resource of the type and id from the file, copies its bytes
// while it is locked and releases it. False when the file is null, the id
// 0 or the resource missing.
bool LoadControlResourceBytes(VResourceFile* file, uint32_t type, int16_t id, std::vector<uint8_t>* out);
