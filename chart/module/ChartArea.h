// The record of one chart area (an area in a form, an area filling a window
// the host opened, an offscreen area, a print area, or an area shown in a
// window of its own) and the list of live areas. An area lives in one locked
// block made by ChartNewHandle; its handle is its identity inside the
// module, and the language sees it by the 32-bit reference it got at birth.
// A handle or reference is used only after it is found in the list of live
// areas (IsLiveArea), never dereferenced before. Layer: chart.
#pragma once

#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct TbWindowRecord;

namespace plotwell {

// Kinds of area.
constexpr uint8_t kAreaEditable = 0;
constexpr uint8_t kAreaCompact = 1;
constexpr uint8_t kAreaOwnWindow = 2;
constexpr uint8_t kAreaPrint = 3;
constexpr uint8_t kAreaOffscreen = 4;

constexpr int32_t kAreaDocumentSettingsSize = 762;
constexpr int16_t kAreaMenuStateCount = kChartMenuCount + 1;

// Smaller than this (not a window area, preference bit 0x10): compact.
constexpr int16_t kCompactAreaWidth = 300;
constexpr int16_t kCompactAreaHeight = 150;
constexpr uint8_t kPreferenceCompactAreas = 0x10;

struct ChartMenuState {
    uint32_t enabled;
    uint32_t allowed;
    uint32_t checked;
};

struct ChartArea {
    Handle nextArea;
    uint8_t started;
    uint8_t windowArea;
    uint8_t active;
    uint8_t wasActive;
    uint8_t offscreen;
    uint8_t openWindowRequest;
    uint8_t kind;
    uint8_t savedKind;
    uint16_t pageNumber;
    int16_t tableNumber;
    int16_t fieldNumber;
    GrafPtr hostWindowPort;
    TbWindowRecord* ownWindow;
    int16_t scrollBarWidth;
    void* verticalScrollBar;
    void* horizontalScrollBar;
    Rect frameRect;
    TbWindowRecord* commandWindow;
    int32_t printRemaining;
    int32_t printOffset;
    unsigned char name[256];
    Rect windowBounds;
    Rect formRect;
    Rect contentRect;
    uint8_t toolEnabled[kChartToolCount];
    Rect toolRects[kChartToolCount + 1];
    uint8_t undoKind;
    uint8_t undoState;
    Handle undoObjects;
    uint8_t undoExtra[8];
    uint8_t undoExtra2[8];
    uint8_t expandBoxShown;
    uint8_t menuMaskActive;
    uint8_t selectionChanged;
    uint8_t menusStale;
    uint32_t changedParts;
    ChartMenuState menuStates[kAreaMenuStateCount];
    uint8_t linksStale;
    uint8_t pastePlacement;
    int32_t lastPasteOffset[2];
    uint8_t commandWindowDroppable;
    // The view: its pen width, origins, zoom and transform.
    ChartViewport viewport;
    // From here through printRecord in the stored documents: the display,
    // tool, grid and default-attribute settings (their own units give them
    // their fields).
    uint8_t documentSettings[kAreaDocumentSettingsSize];
    Handle printRecord;
    uint8_t askToSave;
    int16_t keyboardScript;
    uint16_t lastAction;
    uint32_t actionMask;
    unsigned char menuMethod[32];
    Handle objectInEdit;
    Handle selection;
    Handle links;
    Handle objects;
    Handle viewPositions;
    int16_t documentFile;
    int16_t documentVolume;
    uint8_t documentDirty;
    uint8_t saveToFieldPending;
    uint8_t pictureRecording;
    int16_t drawingDepth;
    uint8_t hitTestSolid;
    uint8_t hitTestWidePens;
    int16_t outlineCounter;
    uint32_t currentColors[3];
    int16_t menuMarks[4];
    int16_t menuTitleBounds[8][2];
    Handle savedMenuBar;
    Handle hiddenWindows;
    int16_t frontWindowKind;
    uint8_t menusEnabled;
    uint8_t inBackground;
    GrafPtr menuPort;
    int16_t menuIds[32];
    uint8_t scrollBarsStale;
    uint8_t templateFlags[2];
    uint8_t toolHover[kChartToolCount];
    uint8_t zoomHover;
    // The tool chosen (0 the selection arrow .. 6) and whether it stays
    // chosen after one use.
    int8_t currentTool;
    uint8_t stickyTool;
    uint8_t temporaryCommandWindow;
    uint8_t inCommand;
    void* deferredInvalid;
    // The number the language knows the area by (see ChartGlobals).
    int32_t reference;
    // The area's preferences: pages across first (1) or down first (0), an
    // alert before a two-dimensional chart changes its type, and the type
    // of new charts (0 none).
    uint8_t printDirection;
    uint8_t changeAlert;
    int16_t defaultChartType;
    // The file the document was read from or saved into (a native path,
    // empty for an untitled document). Files are read and written whole,
    // so the path stands for the open document file.
    char documentPath[1024];
    // The tip: the help text of the button under the mouse, the text shown
    // once the mouse rests (empty: none), the chart part it describes (0
    // none), the port rectangle the mouse rests in, the chart described,
    // the tick the pending text was set at, and the flag that keeps the
    // next busy phase from showing the watch.
    unsigned char tipCurrent[256];
    unsigned char tipPending[256];
    int16_t tipPart[2];
    Rect tipRect;
    Handle tipChart;
    uint32_t tipStart;
    uint8_t suppressWatch;
    // What the area writes into its bound field: 0 a picture with the
    // document attached, 1 the picture only, 2 the document only.
    uint8_t fieldFormat;
};

inline ChartArea* AreaOf(Handle area)
{
    return reinterpret_cast<ChartArea*>(*area);
}

// The init event's part that the record needs: its `when` word (-1 a
// window area; else its low 16 bits name the bound table) and modifiers
// word (0 a print area).
struct ChartAreaInit {
    int32_t when;
    int16_t modifiers;
};

// Makes the area of an init event (null in *out when none is made).
void CreateArea(const unsigned char* name, const ChartAreaInit& init, const Rect& rect, Handle* out);
// Appends the area at the end of the list of live areas.
void LinkArea(Handle area);
void UnlinkArea(Handle area);
// Closes the area's document and windows and takes it out of the list;
// the current area is none afterwards. The block stays the caller's.
void DisposeAreaContents(Handle area);
// Frees the document's page of objects.
void CloseAreaObjects(ChartArea& record);

// The invisible window a command draws in while its area is not shown.
constexpr Rect kCommandWindowRect = { 31000, 31000, 32000, 32000 };
TbWindowRecord* NewCommandWindow();

// The offscreen area of the command that makes one (and of the module's
// default area): 0 and the handle in *out, or the error and null.
[[nodiscard]] int16_t NewOffscreenArea(Handle* out);

bool IsLiveArea(Handle area);
// The live area the language's reference names; null when none.
Handle LiveAreaOfReference(int32_t reference);
// Makes a live area current (true); otherwise no area is current (false).
bool SelectArea(Handle area);
// The module's default offscreen area, made on first use (null when it
// cannot be made).
Handle DefaultArea();

} // namespace plotwell
