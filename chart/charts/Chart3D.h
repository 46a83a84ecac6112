// The three-dimensional charts: a box seen from two viewing angles, with
// categories along x, values growing upward along y and series along z
// (series 1 at the front). This file holds what the six types share: the
// projection of model points (16.16 pixels, y upward) to the window, the
// layout of the box in the chart's plot frame, the walls, grid lines and
// labels around the solids, the legend, the measuring and fitting of the
// whole chart, and the common procedure that answers the chart-type
// messages for a type described by its table (its groups of faces, its
// minimums, its options and its drawing routine). Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr uint8_t kChart3DColumn = 100;
constexpr uint8_t kChart3DLine = 101;
constexpr uint8_t kChart3DArea = 102;
constexpr uint8_t kChart3DSurface = 103;
constexpr uint8_t kChart3DTriangle = 104;
constexpr uint8_t kChart3DSpike = 105;

constexpr int16_t kChartErrFewCategories = 27;
constexpr int16_t kChartErrFewSeries = 29;

// The parts of a three-dimensional chart besides the faces (kind 8).
constexpr int16_t kPartWall = 1;

struct Point3D {
    int32_t x;
    int32_t y;
    int32_t z;
};

// The projection and the model box, laid out from the plot frame.
struct View3D {
    int32_t scale;                 // 16.16
    int32_t centreX, centreY;      // the screen centre, 16.16 pixels
    int32_t angleH, angleV;        // 16.16 degrees (the chart's, negated)
    int32_t sinH, cosH, sinV, cosV;   // 2.30
    int32_t rotX, rotY, rotZ;      // the rotation centre
    int32_t corners[8][2];         // turned and scaled; each y then x
    int32_t left, right, top, floor, front, back;
};

// The corners in the stored order.
enum Corner3D : int {
    kTopLeftFront, kBottomLeftFront, kBottomRightFront, kTopRightFront,
    kTopLeftBack, kBottomLeftBack, kBottomRightBack, kTopRightBack
};

struct WallRecord {
    ChartPen pen;
    ChartFill fill;
};

// The common record, then the three-dimensional part, then the type's
// option block.
struct Chart3DRecord {
    ChartRecord common;
    int32_t angleH;   // 16.16 degrees
    int32_t angleV;
    uint8_t categoriesOnPoints;
    uint8_t seriesOnPoints;
    WallRecord walls[3];          // 0 the back wall, 1 the left wall, 2 the floor
    AxisLineSets grid[3];         // 0 categories, 1 values, 2 series
    AxisLabelRecord labels[3];    // likewise
    AxisTitleRecord titles[3];    // likewise; the record owns their texts
    View3D view;
    alignas(4) uint8_t options[8];
};

inline Chart3DRecord& Chart3DOf(Handle chart)
{
    return *reinterpret_cast<Chart3DRecord*>(*chart);
}

bool IsThreeDimensionalType(uint8_t type);

// A record of a three-dimensional type with its defaults (viewing angles
// 25 and 10 degrees, white walls framed in black, the value axis' major
// grid lines shown); the type procedure adds its options (message 1).
[[nodiscard]] OSErr NewChartRecord3D(uint8_t type, uint8_t placement, Handle series, Handle categories,
    Handle seriesNames, Handle* out);

// Projection.
void SetViewAngles(View3D& view);
Point3D RotatePoint(const Point3D& point, const View3D& view);
void ScalePoint(const Point3D& point, const View3D& view, int32_t* x, int32_t* y);
Point ToPixel(int32_t x, int32_t y, const View3D& view);
Point ProjectPoint(const Point3D& point, const View3D& view);
void ProjectPoints(int32_t count, const Point3D* points, Point* out, const View3D& view);
// The stored corner as a window point.
Point CornerPixel(const View3D& view, int corner);

// The box laid out in the plot frame.
void Layout3DBox(Chart3DRecord& chart);
// The four window corners of a wall (0 to 2).
void WallCorners(int wall, const View3D& view, Point* out);

// What a type's drawing routine shares: the derived quantities of the box
// and the data, and one face drawn, marked or hit-tested.
struct Face3DWalk {
    Chart3DRecord* chart;
    int16_t mode;          // 0 draw, 1 mark the selected index, 2 hit test
    Point point;           // mode 2
    int16_t selected;      // mode 1
    int16_t found = 0;     // mode 2: the first face hit
    int32_t foundCategory = 0;
    int16_t foundSeries = 0;
    int32_t category = 0;  // the cell being visited
    int16_t series = 0;
    double valueScale = 0;
};

int32_t CategoryCount3D(const Chart3DRecord& chart);
int16_t SeriesCount3D(const Chart3DRecord& chart);
// The value's height above the floor (0 at or below the axis minimum).
int32_t ValueHeight3D(const Face3DWalk& walk, int16_t series, int32_t category);
// A solid's size in a cell of the percentage (width or gap mode).
int32_t SolidSize3D(int32_t cell, int16_t percent, bool gapMode);
// Draws, marks (the first marks corners) or tests the face; true when a
// hit ends the walk.
bool Face3D(Face3DWalk& walk, int32_t count, const Point3D* points, int16_t index, int32_t marks = -1);
// The same with the points already projected.
bool ProjectedFace3D(Face3DWalk& walk, int32_t count, const Point* points, int16_t index, int32_t marks = -1);

// An option as the language exchanges it (a 16-bit word each).
struct Option3DField {
    uint8_t offset;   // in the option block
    uint8_t kind;     // kOptionFlag (8-bit), kOptionPercent (16-bit, 0..100), kOptionShape (16-bit, 0..1)
};
constexpr uint8_t kOptionFlag = 0;
constexpr uint8_t kOptionPercent = 1;
constexpr uint8_t kOptionShape = 2;

constexpr int16_t kChartMsgExportOptions = 8;
constexpr int16_t kChartMsgImportOptions = 9;
constexpr int16_t kChartMsgSetData = 13;

// The label frequency that keeps count labels of the widest width apart on
// an edge whose labels, all shown, span the union width.
int16_t AutomaticLabelFrequency(int32_t count, int32_t unionWidth, int32_t widest);

// A type of three-dimensional chart.
struct Chart3DType {
    uint8_t code;
    uint8_t groups;             // faces per series
    int16_t minimumCategories;
    int16_t minimumSeries;
    uint8_t categoriesOnPoints;
    uint8_t seriesOnPoints;
    int32_t optionBytes;
    const uint8_t* faceCodes;   // one per group
    // Language face codes to a group, -1 when not accepted.
    int16_t (*groupOfCode)(int16_t code);
    void (*defaults)(uint8_t* options);
    // Bit i set: a 16-bit field at byte i of the block (stored high byte
    // first whatever the machine's order).
    uint8_t wordMask;
    void (*draw)(Face3DWalk& walk);
    const Option3DField* fields;   // the exported options in their order
    uint8_t fieldCount;
};

int16_t Chart3DProc(const Chart3DType& type, ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);

// The type's part number (kind << 16 | index) of the point, 0 for none.
int32_t HitTest3DChart(const Chart3DType& type, Chart3DRecord& chart, Point point, int32_t* category = nullptr,
    int16_t* series = nullptr);
// Lays the chart out in a plot frame of the size, then fits it to the
// chart rectangle when it has one.
void Layout3DChart(const Chart3DType& type, int16_t height, int16_t width, Chart3DRecord& chart);
void Fit3DChart(const Chart3DType& type, Chart3DRecord& chart);
// The type procedures.
int16_t Column3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
int16_t Spike3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
int16_t Triangle3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
int16_t Line3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
int16_t Area3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
int16_t Surface3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

} // namespace plotwell
