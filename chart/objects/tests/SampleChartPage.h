// A small page of every kind of drawing object the documents keep: a
// column chart of two series over three customers, a rectangle, a line, a
// polygon, and a group holding an arc and a picture; the settings block
// and the print record hold varied bytes. The document tests and the fuzz
// seeds start from it. Layer: chart (tests).
#pragma once

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include <cstring>
#include <string>
#include <vector>

namespace plotwell {

// Builds a list of texts as cells of 32 bytes, a length byte plus room for 31 characters, which
// matches the 31 given to NewValueArray. The texts must therefore be at most 31 bytes long;
// "Customer 3" takes 10. The result is null when the list cannot be made.
inline Handle SampleNames(const std::vector<std::string>& texts)
{
    Handle list = nullptr;
    if (NewValueArray(31, kValueString, int32_t(texts.size()), &list) != 0)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        unsigned char element[32] = {};
        element[0] = uint8_t(texts[i].size());
        std::memcpy(element + 1, texts[i].data(), texts[i].size());
        // Value cells count from 1 while the vector counts from 0.
        SetValueCell(list, int32_t(i + 1), element);
    }
    return list;
}

// Clears the whole area without releasing anything it may hold, so it is meant for a fresh area.
// The viewport, kind and form rectangle are set after the memset, which would otherwise wipe them.
inline void PrepareSampleArea(ChartArea& area)
{
    std::memset(&area, 0, sizeof(ChartArea));
    ResetViewport(area);
    area.kind = kAreaEditable;
    area.formRect = { 0, 0, 300, 400 };
}

// The column chart's object on the area's page; null when it was not made.
inline Handle AddSampleChart(ChartArea& area, const std::vector<std::vector<double>>& series)
{
    Handle table = nullptr;
    if (NewSeriesTable(int16_t(series.size()), &table) != 0)
        return nullptr;
    size_t categories = 0;
    for (size_t s = 0; s < series.size(); ++s) {
        Handle values = nullptr;
        if (NewValueArray(0, kValueReal, int32_t(series[s].size()), &values) != 0)
            return nullptr;
        for (size_t k = 0; k < series[s].size(); ++k)
            SetValueCell(values, int32_t(k + 1), &series[s][k]);
        SeriesAt(table, int16_t(s + 1))->values = values;
        // The category count follows the longest series, so a shorter one simply has fewer values
        // than there are customers.
        categories = std::max(categories, series[s].size());
    }
    std::vector<std::string> customers;
    for (size_t k = 0; k < categories; ++k)
        customers.push_back("Customer " + std::to_string(k + 1));
    std::vector<std::string> names;
    // The names come out as "Orders", "Returns 1", "Returns 2" and so on, one for each series in
    // the table.
    for (size_t s = 0; s < series.size(); ++s)
        names.push_back(s == 0 ? "Orders" : "Returns " + std::to_string(s));
    Handle chart = nullptr;
    if (NewChartFromData(area, kChartColumn, kPlacementVisible, false, false, ChartSource(), SampleNames(customers),
            SampleNames(names), table, &chart)
        != 0)
        return nullptr;
    Handle object = nullptr;
    // The chart record is first wrapped in a drawing object, and that object is then put on the
    // page; a failure in either step gives null.
    if (MakeChartObject(area, chart, &object) != 0 || InsertNewChart(area, object, kPlacementVisible) != 0)
        return nullptr;
    return object;
}

// Writes a 14-byte fill: the kind at byte 0, the colour at bytes 2 to 5, and from byte 6 either a
// two-byte shade (kind 1) or an eight-byte pattern. The pattern's rows alternate between 0x55 and
// 0x55 << 1 = 0xAA, a checkerboard. The shade argument is ignored for kinds other than 1.
inline void SetSampleFill(uint8_t* fill, uint8_t kind, uint32_t color, int16_t shade)
{
    std::memset(fill, 0, 14);
    fill[0] = kind;
    std::memcpy(fill + 2, &color, 4);
    if (kind == 1)
        std::memcpy(fill + 6, &shade, 2);
    else
        for (int i = 0; i < 8; ++i)
            fill[6 + i] = uint8_t(0x55 << (i & 1));
}

// Makes the five objects first, then fills them, then builds the group and finally appends to the
// page. The identifiers run from 41 to 46, so a test can tell the objects apart.
inline bool AddSampleShapes(ChartArea& area)
{
    Handle rectangle = nullptr;
    Handle line = nullptr;
    Handle polygon = nullptr;
    Handle arc = nullptr;
    Handle picture = nullptr;
    if (NewObject(area, kObjectRectangle, &rectangle) != 0 || NewObject(area, kObjectLine, &line) != 0
        || NewObject(area, kObjectPolygon, &polygon) != 0 || NewObject(area, kObjectArc, &arc) != 0
        || NewObject(area, kObjectPicture, &picture) != 0)
        return false;
    auto& r = *reinterpret_cast<ChartRectangleObject*>(*rectangle);
    r.header.id = 41;
    r.header.value = -7;
    r.header.bounds = { 40960, 10240, 20480, 51200 };
    r.header.angle = 30;
    SetSampleFill(r.pen.fill, 1, 0x11223300u, 10000);
    r.pen.width = 2048;
    SetSampleFill(r.fill, 2, 0xFF000000u, 0);
    r.cornerRounding = 3072;
    auto& l = *reinterpret_cast<ChartLineObject*>(*line);
    l.header.id = 42;
    l.start = { 0, 0 };
    l.end = { 8192, 16384 };
    // The bounds are derived from the two end points, so this has to follow their assignment.
    RecomputeBounds(area, line);
    SetSampleFill(l.pen.fill, 1, 0x00FF0000u, 5000);
    l.pen.width = 256;
    l.arrowheads = 2;
    auto& p = *reinterpret_cast<ChartPolygonObject*>(*polygon);
    p.header.id = 43;
    p.header.flags = kObjectClosedPolygon;
    if (NewPointList(0, &p.points) != 0)
        return false;
    for (const DocPoint point : { DocPoint{ 0, 0 }, DocPoint{ 10240, 5120 }, DocPoint{ 2048, 20480 } })
        if (AppendPoint(point, p.points) != 0)
            return false;
    // Run after the three points are in the list, since the bounds are computed from them.
    RecomputeBounds(area, polygon);
    auto& a = *reinterpret_cast<ChartArcObject*>(*arc);
    a.header.id = 44;
    a.verticalRadius = 4096;
    a.horizontalRadius = 8192;
    a.centreY = 4096;
    a.centreX = 8192;
    a.startAngle = 45;
    a.arcAngle = 270;
    // The edges follow from centre and radii, the larger vertical edge first: 4096 + 4096 = 8192,
    // 8192 - 8192 = 0, 4096 - 4096 = 0 and 8192 + 8192 = 16384.
    a.header.bounds = { 8192, 0, 0, 16384 };
    auto& c = *reinterpret_cast<ChartPictureObject*>(*picture);
    c.header.id = 45;
    c.header.bounds = { 20480, 0, 0, 20480 };
    c.table = 3;
    c.field = 5;
    c.picture = ChartNewHandle(24);
    for (int i = 0; i < 24; ++i)
        reinterpret_cast<uint8_t*>(*c.picture)[i] = uint8_t(i * 7);
    Handle members = nullptr;
    Handle group = nullptr;
    // The arc and the picture go into the group's member list and not into the page's own list,
    // which therefore gains four objects below.
    if (NewObjectList(0, &members) != 0 || AppendObject(area, arc, members) != 0
        || AppendObject(area, picture, members) != 0 || NewGroup(area, members, &group) != 0)
        return false;
    ObjectOf(group)->id = 46;
    for (Handle object : { rectangle, line, polygon, group })
        if (AppendObject(area, object, area.objects) != 0)
            return false;
    return true;
}

inline void FillSampleSettings(ChartArea& area)
{
    // The product is cut to a byte, so the values keep varying along the block: index 19 gives 248
    // and index 20 gives 261 - 256 = 5. The fixed settings below overwrite parts of this fill and
    // so must come after it.
    for (int32_t i = 0; i < kAreaDocumentSettingsSize; ++i)
        area.documentSettings[i] = uint8_t(i * 13 + 1);
    std::memset(area.documentSettings + 755, 0, 4);
    area.documentSettings[133] = 1;   // the default pen: a shade
    area.documentSettings[149] = 2;   // the default fill: a pattern
    area.printRecord = ChartNewHandle(120);
    auto* print = reinterpret_cast<int16_t*>(*area.printRecord);
    const int16_t page[4] = { 0, 0, 734, 576 };
    const int16_t paper[4] = { -18, -18, 774, 594 };
    std::memcpy(print + 4, page, sizeof page);
    std::memcpy(print + 8, paper, sizeof paper);
    // The margins a reader computes from the two rectangles.
    const int16_t margins[4] = { 18, 18, 40, 18 };
    // The margins start at an odd byte offset, so they are copied rather than stored through an
    // int16_t pointer.
    std::memcpy(area.documentSettings + 53, margins, sizeof margins);
}

// The whole sample page: false when a part of it could not be made.
inline bool MakeSamplePage(ChartArea& area)
{
    // This must come first: it zeroes the area, and the print record and settings filled in next
    // would be lost.
    PrepareSampleArea(area);
    FillSampleSettings(area);
    // Two series of three values, with a negative, a very small and some fractional numbers among
    // them.
    if (AddSampleChart(area, { { 97.0, 12.5, 0.003 }, { -4.0, 33.25, 60.0 } }) == nullptr)
        return false;
    return AddSampleShapes(area);
}

} // namespace plotwell
