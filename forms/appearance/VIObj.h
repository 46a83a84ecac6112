// The control description: what one control looks like (its copyable part,
// VIStruct), its geometry and text settings, and the drawing context that
// keeps the painter's state for one drawing. A description lives on its
// caller's stack or inside the object that draws; it is never stored past
// the drawing or tracking it serves. It never owns its title (the caller's
// text or titleBuffer) and owns the tab information in extra only while
// ownsExtra is set. Layer: forms/appearance, below the form runtime, which
// fills descriptions through VI_ObjectOwner.
//
// A description holds no character-set manager: titles reach it as Mac
// Roman Pascal text, converted by the form runtime, so there is no
// reference to take, copy or release. Of the operations forwarded to the
// look only those callers use are here (drawing, tracking, the draw rect,
// the button flag); colours, content rects, tabs and hooks are asked of
// the handler (FindHandler) directly.
#pragma once

#include "forms/appearance/VIObjDrawingContext.h"

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>

class VI_Handler;
class VI_ObjectOwner;
struct VI_FormObjectFacts;
class VOffscreenPainter;

// --- part codes: which drawing operation of a look draws the object ---
constexpr int16_t kPartBackground = 0;
constexpr int16_t kPartLine = 1;
constexpr int16_t kPartRectangle = 2;
constexpr int16_t kPartGroupBox = 3;
constexpr int16_t kPartPushButton = 4;
constexpr int16_t kPartRadioButton = 5;
constexpr int16_t kPartCheckBox = 6;
constexpr int16_t kPartBooleanPair = 7;
constexpr int16_t kPartAreaFrame = 8;
constexpr int16_t kPartOval = 9;
constexpr int16_t kPartRoundRect = 10;
constexpr int16_t kPartThermometer = 11;
constexpr int16_t kPartRuler = 12;
constexpr int16_t kPartDial = 13;
constexpr int16_t kPartPopupMenu = 14;
constexpr int16_t kPartBevelButton = 15;
constexpr int16_t kPartButtonGrid = 16;
constexpr int16_t kPartSplitter = 17;
constexpr int16_t kPartTabControl = 18;
constexpr int16_t kPartComboBox = 19;
constexpr int16_t kPartScrollBar = 20;

// --- control kinds (the subtype byte of active objects) ---
constexpr uint8_t kKindField = 0;
constexpr uint8_t kKindArea = 1;
constexpr uint8_t kKindPushButton = 2;
constexpr uint8_t kKindRadioButton = 3;
constexpr uint8_t kKindCheckBox = 4;
constexpr uint8_t kKindThermometer = 12;
constexpr uint8_t kKindRuler = 13;
constexpr uint8_t kKindDial = 14;
constexpr uint8_t kKindTabControl = 16;
constexpr uint8_t kKindBevelButton = 18;
constexpr uint8_t kKindStickyBevel = 19;
constexpr uint8_t kKindStickyBevelOther = 20;
constexpr uint8_t kKindDropDownList = 21;
constexpr uint8_t kKindButtonGrid = 22;
constexpr uint8_t kKindHierarchicalList = 23;
constexpr uint8_t kKindHierarchicalPopup = 24;
constexpr uint8_t kKindComboBox = 25;
constexpr uint8_t kKindPopupAsCombo = 26;
constexpr uint8_t kKindPushButtonOther = 28;
constexpr uint8_t kKindSplitter = 29;
constexpr uint8_t kKindNone = 255;

// --- flags ---
constexpr uint8_t kFlagEnabled = 0x02;
constexpr uint8_t kFlagFocused = 0x08;
constexpr uint8_t kFlagActive = 0x10;
constexpr uint8_t kFlagDefault = 0x20;
constexpr uint8_t kFlagThreeState = 0x80;
constexpr uint8_t kFlags2LongPressMenu = 0x01;
constexpr uint8_t kFlags2MenuAtOnce = 0x02;
constexpr uint8_t kFlags2HasFocus = 0x04;

// --- hilite states ---
constexpr int32_t kHiliteNormal = 0;
constexpr int32_t kHilitePressed = 1;
constexpr int32_t kHiliteTrackedOutside = 2;
constexpr int32_t kHiliteActivated = 3;
constexpr int32_t kHilitePopupPressed = 4;

// --- justification ---
constexpr int16_t kTitleJustifyRight = 9;
constexpr int16_t kTitleJustifyCentre = 11;

// --- tracking results ---
constexpr int16_t kAcceptedOutside = 0;
constexpr int16_t kAcceptedInside = 1;
constexpr int16_t kAcceptedPopupPart = 2;
constexpr int16_t kPressOrdinary = 1;
constexpr int16_t kPressLong = 2;

// The gauge settings a caller may hand over instead of a title to parse.
struct VI_GaugeSettings {
    double min = 0;
    double max = 0;
    double step = 0;
    double labelStep = 0;
    int16_t format = 0;
    unsigned char formatText[32] = {};   // Pascal string, at most 31 characters
};

// What to draw. Copied field by field (CopyFrom); the saved background is
// never copied (each description owns its own capture).
class VIStruct {
public:
    VIStruct() = default;
    VIStruct(const VIStruct&) = delete;
    VIStruct& operator=(const VIStruct&) = delete;
    virtual ~VIStruct() = default;

    void CopyFrom(const VIStruct& other);
    // Every field cleared, kind 255.
    void Clear();

    int16_t firstWord = 0;
    int16_t notDrawn = 0;
    int16_t partCode = 0;
    int16_t variant = 0;
    Rect bounds = {};
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    const unsigned char* title = nullptr;   // Pascal string or null
    int16_t justification = 0;
    int32_t value = 0;
    uint8_t kind = kKindNone;
    uint8_t lineOption = 0;
    // The result of tracking and the gauge settings share one word in the
    // stored form; they are kept apart here so that a tracked gauge never
    // reads a tracking result as settings.
    int32_t changed = 0;
    const VI_GaugeSettings* gaugeSettings = nullptr;
    int32_t foreColorCode = 0;
    int32_t backColorCode = 0;
    void* extra = nullptr;
    Rect savedBackgroundRect = {};
    double realValue = 0;
};

class VIObj : public VObject {
public:
    VIObj();
    VIObj(const VIObj& other);
    explicit VIObj(const VIStruct& desc);
    VIObj& operator=(const VIObj&) = delete;
    ~VIObj() override;

    // Clears every field of desc and the settings; kind 255.
    void Reset();
    // Describes a form object from what the form runtime read of it.
    void SetFromFormObject(const VI_FormObjectFacts& facts);
    // Stores the kind; with derivePart the part code follows from it.
    void SetControlKind(uint8_t kind, bool derivePart);
    // width, height and the four sides from desc.bounds.
    void UpdateGeometry();
    // The columns and rows of a button grid from its title ("3;2").
    void ParseGridSize(double* columns, double* rows) const;
    // A button grid's count of columns or rows as ParseGridSize reads it:
    // truncated, within 0 and 1000 (0 for what is no number).
    static int32_t GridCount(double parsed);
    int32_t GetTitleLength() const;
    // The title as a Pascal string (an empty one for a null title).
    const unsigned char* Title() const;
    // Copies text into titleBuffer and points the title at it.
    void SetTitleText(const unsigned char* pascal);
    void SetTitleCString(const char* text);
    // The font fields to the painter (when hasFont).
    void ApplyFont();

    // --- forwarding to the handler (its own, the given one, the current look) ---
    VI_Handler* FindHandler(VI_Handler* given) const;
    void DrawWithLook(VPainter& painter, VI_Handler* given = nullptr);
    bool Track(VPainter& painter, Point start, VI_Handler* given = nullptr);
    void AdoptDrawRect(VI_Handler* given = nullptr);
    void UpdateButtonFlag(VI_Handler* given = nullptr);

    // --- the drawing context ---
    void BeginDrawing(VPainter& painter);
    void EndDrawing(bool restoreColors);

    // The tab information, owned while ownsExtra is set (deleted with the
    // description).
    void AdoptTabInfo(class VI_TabInfoBlock* tabs);

    int32_t hiliteState = kHiliteNormal;
    int16_t width = 0;
    int16_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    VIStruct desc;
    VIObj_DrawingContext drawing;
    uint8_t ownsExtra = 0;
    uint8_t designMode = 0;
    int16_t resolveReferences = 0;
    unsigned char titleBuffer[256] = {};
    uint8_t optionByte = 0;
    uint8_t hasFont = 0;
    int16_t fontId = 0;
    int16_t fontSize = 0;
    int16_t fontStyle = 0;
    int16_t accepted = 0;
    int16_t pressKind = 0;
    uint8_t pictureOption = 0;
    VI_ObjectOwner* owner = nullptr;
    void* context = nullptr;
    VI_Handler* handler = nullptr;
    // The background captured before tracking (CaptureBackground).
    std::unique_ptr<VOffscreenPainter> savedBackground;
};

// The part a control kind draws with (SetControlKind's rule).
int16_t PartOfKind(uint8_t kind);
// The parameter separator of format texts: item 1 of string list 104
// (";" when the list is missing).
unsigned char ParameterSeparator();
