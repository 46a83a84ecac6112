// The in-memory form: the form record (kind 17) with its page table and
// the chains of form object records the form loader fills from a stored
// form description and the form runtime draws and runs. This is the least
// data model the loader needs; it stands here, below the database layer,
// because it is plain data and the loader fills it. Every byte of a stored
// attribute block is carried in the record's block; what the loader
// derives from it (colours, bounds, flags, the title) sits beside it.
// A chain owns its records: DisposeFormChain frees a chain with every
// record's members, sub-lists and form part. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/TbPort.h"

// Kinds of form objects (the kind byte of a stored object).
enum class FormObjectKind : uint8_t {
    kField = 1,
    kRectangle = 2,
    kRoundRectangle = 3,
    kOval = 4,
    kStaticText = 5,
    kLine = 6,
    kActive = 9,
    kPicture = 10,
    kSubform = 11,
    kFormRecord = 17,
    kGroup = 18,
    kMatrix = 19,
    kGroupBox = 20,
    kListGrid = 22,
};

// The row-visibility byte of an object in a list form's row band: the
// object shows only on the rows the list marks (its highlighted rows), or
// only on the others.
constexpr uint8_t kRowVisibilityMarked = 1;
constexpr uint8_t kRowVisibilityUnmarked = 2;

// The stored attribute blocks' sizes by kind.
constexpr int32_t kFieldObjectBlockSize = 28;
constexpr int32_t kShapeBlockSize = 34;      // kinds 2, 3, 4, 6
constexpr int32_t kTextBlockSize = 28;       // kinds 5, 20
// Active objects: descriptions of version 14 on hold the variable name in
// 32 bytes at the block's end; those of version 13 had a 42-byte block
// with a name of at most 11 characters at 8 (read into the longer block).
constexpr int32_t kActiveBlockSize = 74;
constexpr int32_t kActiveShortNamesBlockSize = 42;
constexpr int32_t kPictureBlockSize = 8;
constexpr int32_t kSubformBlockSize = 48;
constexpr int32_t kGroupBlockSize = 8;
constexpr int32_t kMatrixBlockSize = 38;
constexpr int32_t kDisplayFormatBlockSize = 68;
// Kind 22: the bounds and the selection array's name (a Pascal string of
// at most 31 characters), both kept in big-endian order whatever the
// description's, then a 32-bit big-endian length and the list box object as a
// chunk file ('GDTL' and the grid's chunks; written big-endian, read in the
// order its headers say), or the grid's stream form alone (big-endian) in
// descriptions written before.
constexpr int32_t kListGridBlockSize = 40;
constexpr int32_t kListGridName = 8;
// The largest grid a stored list box may hold.
constexpr int32_t kListGridStreamMax = 1 << 20;

// Offsets inside the blocks. Every block with bounds starts with them
// (top, left, bottom, right, i16 each).
constexpr int32_t kBlockBounds = 0;
// Kind 1 (field): the field and table numbers, font, size and style, the
// entry byte (0: the object takes keystrokes), the boolean byte, the
// colour indexes and a last 16-bit value.
constexpr int32_t kFieldObjectNumber = 8;
constexpr int32_t kFieldObjectTable = 10;          // byte; 0 is the form's own table
constexpr int32_t kFieldObjectFont = 12;
constexpr int32_t kFieldObjectFontSize = 14;
constexpr int32_t kFieldObjectStyle = 16;
constexpr int32_t kFieldObjectEntryByte = 18;
constexpr int32_t kFieldObjectBoolean = 20;
constexpr int32_t kFieldObjectForeColor = 22;
constexpr int32_t kFieldObjectBackColor = 24;
constexpr int32_t kFieldObjectLastValue = 26;
// The last value is the field's print-frame word: 0 the frame is fixed
// (what does not fit is cut), 1 the frame grows when printed, as tall as
// the value needs (text fields).
constexpr int32_t kFieldObjectPrintFrame = kFieldObjectLastValue;
constexpr int16_t kPrintFrameGrows = 1;
// Kinds 2, 3, 4, 6: line width and height, the line's direction byte, the
// colour indexes.
constexpr int32_t kShapeLineWidth = 8;
constexpr int32_t kShapeLineHeight = 10;
constexpr int32_t kShapeDirection = 12;
// The fill flag shares the direction byte (shapes other than lines), the
// hairline byte follows, then the fill and frame patterns.
constexpr int32_t kShapeHairline = 13;
constexpr int32_t kShapeFillPattern = 14;
constexpr int32_t kShapeFramePattern = 22;
constexpr int32_t kShapeForeColor = 30;
constexpr int32_t kShapeBackColor = 32;
// Kinds 5, 20: font, size, style, colour indexes.
constexpr int32_t kTextFont = 8;
constexpr int32_t kTextFontSize = 10;
constexpr int32_t kTextStyle = 12;
constexpr int32_t kTextForeColor = 24;
constexpr int32_t kTextBackColor = 26;
// Kind 9 (active object): font, style, size (negative: relative), colour
// indexes, object type, the entry byte (non-zero: the object takes
// keystrokes) and its variable name (Pascal, at most 31 characters). A
// version 13 description held the name at kActiveShortName, at most 11
// characters; the loader moves it to kActiveName (the bytes at 8 to 19 are
// left zero).
constexpr int32_t kActiveShortName = 8;
constexpr int32_t kActiveShortNameMax = 11;
constexpr int32_t kActiveName = 42;
constexpr int32_t kActiveNameMax = 31;
constexpr int32_t kActiveFont = 20;
constexpr int32_t kActiveStyle = 22;
constexpr int32_t kActiveFontSize = 24;
constexpr int32_t kActiveForeColor = 28;
constexpr int32_t kActiveBackColor = 30;
constexpr int32_t kActiveType = 32;
constexpr int32_t kActiveEntryByte = 37;
// Kind 9: the keyboard shortcut that presses the object: its character
// (0: none), the key code of a function key (character 16) and the high
// byte of its modifiers word (the event modifier bits of Command, Shift,
// Option and Control; a byte, so that the block's byte order leaves it).
constexpr int32_t kActiveShortcutCharacter = 38;
constexpr int32_t kActiveShortcutKeyCode = 39;
constexpr int32_t kActiveShortcutModifiers = 40;
// Kind 11 (subform): what it shows (1 and above: a subtable field of the
// form's table; -n: the related table n; 0: nothing), its options word,
// highlight mode and border words, the actions of a double click on a row
// and on the empty area, and the name of its list form, a Pascal string
// (empty: the table's current list form).
constexpr int32_t kSubformTableRef = 8;
constexpr int32_t kSubformOptions = 10;
constexpr int32_t kSubformHighlight = 12;
constexpr int32_t kSubformBorder = 14;
constexpr int32_t kSubformDoubleClick = 16;
constexpr int32_t kSubformEmptyDoubleClick = 17;
constexpr int32_t kSubformName = 30;
// The subform's options word.
constexpr uint16_t kSubformRowsDeletable = 0x0100;
constexpr uint16_t kSubformVerticalBar = 0x0200;
constexpr uint16_t kSubformHorizontalBar = 0x0400;
constexpr uint16_t kSubformEnterable = 0x0800;
constexpr uint16_t kSubformRowsEnterable = 0x1000;
// Printing: the subform's frame grows to hold all its records, over as
// many pages as they need.
constexpr uint16_t kSubformPrintGrows = 0x2000;
// Kind 19 (matrix).
constexpr int32_t kMatrixForeColor = 30;
constexpr int32_t kMatrixBackColor = 32;
constexpr int32_t kMatrixFirstValue = 34;
constexpr int32_t kMatrixSecondValue = 36;
// The display-format block: two type bytes, each followed (two bytes on)
// by a 10-byte extended real.
constexpr int32_t kFormatFirstType = 10;
constexpr int32_t kFormatFirstReal = 12;
constexpr int32_t kFormatSecondType = 22;
constexpr int32_t kFormatSecondReal = 24;

// The resize flags: the object moves or grows with the window's width and
// height.
constexpr uint8_t kResizeMoveH = 0x01;
constexpr uint8_t kResizeGrowH = 0x02;
constexpr uint8_t kResizeMoveV = 0x04;
constexpr uint8_t kResizeGrowV = 0x08;
constexpr uint8_t kResizeFlagsMask = 0x0F;

// The drag-and-drop options of a field or an active object: its value may
// be dragged away, and something may be dropped on it.
constexpr uint8_t kDragOptionSource = 0x01;
constexpr uint8_t kDragOptionTarget = 0x02;
constexpr uint8_t kDragOptionsMask = 0x03;

// Object types of active objects the loader treats apart.
constexpr uint8_t kActiveTypeRadioButton = 6;
constexpr uint8_t kActiveTypeStoredAsZero = 15;
constexpr uint8_t kActiveTypeFlagged = 11;
constexpr uint8_t kActiveTypeMarked = 23;
// The display kind of a hierarchical list: its variable holds the list's
// reference. Besides the events of every active object it takes the
// double click, the selection change, the expand and the collapse.
constexpr uint8_t kActiveTypeHierarchicalList = 23;
// The same list shown as a pop-up.
constexpr uint8_t kActiveTypeHierarchicalPopup = 24;
constexpr uint64_t kHierListObjectEvents = (1ull << 13) | (1ull << 31) | (1ull << 43) | (1ull << 44);

// The record's object flags (kind 9).
constexpr uint8_t kObjectFlagFirst = 0x01;
constexpr uint8_t kObjectFlagSecond = 0x02;
constexpr uint8_t kObjectFlagThird = 0x04;

// The form record's enabled events at creation: bits 0 to 13, 16, 18 to
// 21, 23 and 25 to 28.
constexpr uint64_t kFormRecordInitialEvents = 0x3FFFull | (1ull << 16) | (0xFull << 18) | (1ull << 23)
    | (0xFull << 25);
// Field and active objects: bits 4 to 8, 19, 20 and 23; bits 1 and 3 as
// well for an object that takes keystrokes.
constexpr uint64_t kObjectInitialEvents = (0x1Full << 4) | (3ull << 19) | (1ull << 23);
constexpr uint64_t kObjectEntryEvents = (1ull << 1) | (1ull << 3);
constexpr int16_t kFormSizeLimitStart = 32767;

struct FormObject;

// A maximum or minimum of an object's entry: kind 1 a number, 4 a date, 11 a
// time (its seconds in number); any other kind, no limit.
constexpr int16_t kEntryLimitNumber = 1;
constexpr int16_t kEntryLimitDate = 4;
constexpr int16_t kEntryLimitTime = 11;
struct FormEntryLimit {
    int16_t kind = 0;
    double number = 0.0;
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;
};
// The extension word -7: the two lists, then each limit as its kind and four
// words (a number's 64 bits, the highest word first; a date's day, month and
// year and a zero word).
constexpr int32_t kEntryControlsWords = 12;
// The extension word -8: the border style word (0 none, 1 to 7), then the
// scroll-bar word (kObjectBar bits) of a field or a variable.
constexpr int16_t kBorderStyleLast = 7;
constexpr int16_t kObjectBarVertical = 0x0001;
constexpr int16_t kObjectBarHorizontal = 0x0002;

// One page's chain: its first and last object (both null when empty).
struct FormPageChain {
    FormObject* first = nullptr;
    FormObject* last = nullptr;
};

// How a form's window is sized, kept after the page lists of a stored
// description as the tag "FSET" and kFormSizeBlockSize bytes: the width
// and height settings (a size of 1 or more, or a margin of 0 or less round
// the objects), whether the minimum size is computed from the objects and
// the margin taken off it, whether the window may be resized, whether the
// width and the height have no limits, the minimum and maximum width and
// height, and the name of the object whose place gives the minimum width
// (Pascal, at most 31 characters, in 32 bytes; empty: none). All words in
// the structure's order.
constexpr char kFormSizeTag[5] = "FSET";   // the four characters, in any order of words
constexpr int32_t kFormSizeBlockSize = 50;
constexpr int32_t kFormSizeObjectNameMax = 31;
// The form method's events, kept after the size block (or after the page
// lists without one) as the tag "FEVT" and four words in the structure's
// order, the first holding codes 0 to 15 (bit n for code n), the last codes
// 48 to 63. Without the block the form takes kFormRecordInitialEvents.
constexpr char kFormEventsTag[5] = "FEVT";
constexpr int32_t kFormEventsBlockSize = 8;
struct FormSizeSettings {
    int16_t widthSetting = 0;
    int16_t heightSetting = 0;
    bool computedMinimum = false;
    bool resizable = true;
    int16_t computedMargin = 0;
    bool noWidthLimits = false;
    bool noHeightLimits = false;
    int16_t minWidth = 0;
    int16_t minHeight = 0;
    int16_t maxWidth = 32000;
    int16_t maxHeight = 32000;
    unsigned char sizeObject[32] = {};
};

// The form record's own part.
struct FormRecordPart {
    // Entry 0: the objects shown on every page; entries 1..pageCount.
    std::vector<FormPageChain> pages;
    int16_t pageCount = 0;
    // The inherited form: its table and name (empty: none).
    int16_t inheritedTable = 0;
    unsigned char inheritedName[32] = {};
    uint64_t enabledEvents = kFormRecordInitialEvents;
    int16_t widthLimit = kFormSizeLimitStart;
    int16_t heightLimit = kFormSizeLimitStart;
    // The form runtime's current settings when the form was made.
    int16_t firstDefault = 0;
    int16_t secondDefault = 0;
    int16_t width = 0;
    int16_t height = 0;
    // Read from the stored "FSET" block; the defaults without one.
    FormSizeSettings size;
};

struct FormObject {
    FormObject() = default;
    FormObject(const FormObject&) = delete;
    FormObject& operator=(const FormObject&) = delete;

    // --- common to every kind ---
    FormObject* next = nullptr;
    int32_t secondLink = 0;
    FormObjectKind kind = FormObjectKind::kField;
    // In a list form's row band: on which rows the object shows (the
    // kRowVisibility values; 0 and any other value: on every row). Stored
    // in the byte after the kind byte.
    uint8_t rowVisibility = 0;
    int16_t originTable = 0;
    int16_t originFormId = 0;
    uint8_t flags = 0;                 // bits 0 and 1 start clear
    unsigned char name[32] = {};

    // --- the kind's own part ---
    std::vector<uint8_t> block;        // the stored attribute block, as stored
    int32_t foreColor = 0;             // RGB from the block's colour indexes
    int32_t backColor = 0;
    Rect bounds = {};                  // normalised (shapes; adjusted for radio buttons)
    std::string title;                 // Mac text: kinds 1, 5, 9, 20
    // Kinds 1, 5, 9, 20: the font (mapped to the installed fonts), its size
    // (absolute; kind 9 keeps a relative size's sign in relativeSize) and
    // style.
    int16_t font = 0;
    int16_t fontSize = 0;
    uint8_t style = 0;
    // Extension words of kinds 1 and 9: the value after -2 (the object's
    // code id) and the display format (block, then a Pascal text).
    int16_t extensionValue = 0;
    bool hasFormat = false;
    std::vector<uint8_t> format;
    double formatReals[2] = {0.0, 0.0};
    // Kinds 1 and 9: the entry filter text (Mac text, at most 255
    // characters; empty: none), after the extension word -3.
    std::string entryFilter;
    // Kinds 1 and 9: how the object follows the window's size (the
    // kResize bits), after the extension word -4.
    uint8_t resizeFlags = 0;
    // Kinds 1 and 9: the entry controls, after the extension word -7: the
    // choice lists the value must be in and must not be in (-1: none), and
    // the maximum and the minimum (kEntryLimit kinds).
    int16_t requiredList = -1;
    int16_t excludedList = -1;
    FormEntryLimit maximum;
    FormEntryLimit minimum;
    // Kinds 1 and 9: the events the form enables for the object besides
    // the defaults (bit n for event n), after the extension word -5.
    uint64_t storedEvents = 0;
    uint64_t enabledEvents = 0;
    // Kinds 1 and 9: the stored choice list the object offers when it is
    // entered (its 'List' id; -1: none), after the extension word -6.
    int16_t choiceList = -1;
    // Kinds 1 and 9: the border the looks draw round the object (0 none,
    // 1 to 7) and the scroll bars its text shows, after the extension
    // word -8.
    uint8_t borderStyle = 0;
    bool verticalBar = false;
    bool horizontalBar = false;
    // Kinds 1 and 9: the help reference (a tip number, or a string list
    // and its item; all 0: none), after the extension word -9.
    int16_t helpTip = 0;
    int16_t helpList = 0;
    int16_t helpItem = 0;
    // Kinds 1 and 9: how the object takes part in drag and drop (the
    // kDragOption bits), after the extension word -10.
    uint8_t dragOptions = 0;
    // Kinds 1 and 9: the default value text a new record's field (or the
    // variable, when undefined) takes as the form opens (Mac text, at most
    // 255 characters; "#D", "#H" and "#N" stand for the date, the time and
    // the table's next sequence number), after the extension word -11.
    std::string defaultValue;
    // Kind 9.
    uint8_t objectType = 0;            // a stored 15 reads as 0
    uint8_t objectFlags = 0;
    bool relativeSize = false;
    bool radio = false;
    FormObject* nextRadio = nullptr;   // the group's chain of radio buttons
    // The outermost group the object was read in (from 1, in the order of
    // the form's groups); 0 outside groups.
    int16_t radioGroup = 0;
    int16_t lineHeight = 0;
    // Kind 6: 1 when the stored line ran against one of its axes.
    uint8_t direction = 0;
    // Kind 10.
    std::vector<uint8_t> picture;
    int32_t pictureNumber = 0;
    // Kind 18, when the form runtime keeps groups: the group's objects.
    FormObject* members = nullptr;
    // Kind 22 (a list box): its code id and the name of the record it
    // shows; stored list boxes keep their selection array's name in name
    // and their grid in the grid view's stream form, big-endian.
    int16_t codeId = 0;
    unsigned char recordName[32] = {};
    std::vector<uint8_t> gridStream;
    // Kind 17.
    std::unique_ptr<FormRecordPart> form;
};

// A record of the kind with the common fields cleared and the kind's
// defaults (a form record gets its part); null when memory is short.
FormObject* NewFormObjectRecord(FormObjectKind kind);
// Frees every record of the chain with its members and form part; *chain
// becomes null.
void DisposeFormChain(FormObject** chain);
// The last record of a chain (null for an empty one).
FormObject* LastInChain(FormObject* chain);

// The first object shown on the page: for a page above 0 the page-0
// objects (when any) are linked in front of the page's own and the first
// page-0 object is answered; for page 0 the chain ends after its last
// object. A record that is not a form record is answered itself; null for
// a page outside the table.
FormObject* GetFormPageObjects(FormObject* form, int16_t page);
