// The chart module's one global record. The host owns a cell that holds its
// handle between calls; every entry call reads the cell and keeps the record
// in gChart until the next call (the block is locked for its life, so the
// pointer stays valid). Fields keep their order, meanings and widths;
// handles and ports are the machine's width. Layer: chart.
#pragma once

#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

constexpr int16_t kChartMenuCount = 25;
// From this host version on, methods are called by id and each process
// keeps its own last error.
constexpr int16_t kHostVersionWithMethodIds = 1104;
constexpr int16_t kChartToolCount = 7;

// What set off the work in progress (actionSource).
constexpr int16_t kChartActionNone = 0;
constexpr int16_t kChartActionKey = 1;
constexpr int16_t kChartActionCommand = 2;
constexpr int16_t kChartActionFrameClick = 3;
constexpr int16_t kChartActionObjectClick = 4;

struct ChartToolPrototype {
    uint8_t kind;
    uint8_t unused;
    Handle data;   // owned when kind is 1
};

struct ChartGlobals {
    uint8_t idleDone;
    uint8_t hasColorQuickDraw;
    uint8_t useColor;
    uint8_t useMouseRegion;
    Rect screenBounds;
    int16_t hostVersion;
    uint8_t hostFlag;
    uint8_t commandsEnabled;
    int16_t dateOrder;
    int16_t decimalPoint;
    int16_t listCharacters[6];
    Handle palette;
    uint8_t preferences[20];
    uint8_t defaultTextStyle[14];
    uint8_t templateFlags[2];
    ChartToolPrototype toolPrototypes[kChartToolCount];
    Handle menus[kChartMenuCount];
    uint32_t menuEnableFlags[kChartMenuCount];
    uint8_t menuMultiCheck[kChartMenuCount];
    int16_t applicationFont;
    Handle paletteMenuStub;
    uint32_t standardColors[7];
    uint32_t pictureTypes[2];
    Handle defaultArea;
    GrafPtr hostPort;
    int16_t scriptCount;
    int16_t offscreenDepth;
    int16_t normalDepth;
    GrafPtr modulePort;
    int16_t callDepth;
    Handle currentArea;
    Handle activeArea;
    Handle firstArea;
    Handle errorTable;
    int16_t lastError;
    int16_t scrapCount;
    Handle scrapObjects;
    Handle scrapText;
    Handle scrapTextRuns;
    unsigned char errorMethod[32];
    unsigned char eventMethod[32];
    int16_t untitledCount;
    int16_t busyCount;
    int16_t actionSource;
    uint8_t doubleClickFlag;
    uint8_t tripleClickFlag;
    uint32_t lastClickTime;
    Point lastClickPoint;
    int16_t fontNumber;
    int16_t fontSize;
    int16_t screenDepth;
    // The language sees an area as a 32-bit number, which a 64-bit handle
    // does not fit: each area gets the next of these numbers at its birth.
    int32_t nextAreaReference;
    // The offscreen world whose port is modulePort, made at offscreenDepth.
    GWorldPtr moduleWorld;
};

// The record of the call in progress (null outside the module's calls).
extern ChartGlobals* gChart;

} // namespace plotwell
