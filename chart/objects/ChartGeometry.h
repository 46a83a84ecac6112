// Document geometry: conversions between document units and port pixels
// through an area's viewport (origins, zoom, the affine transform rotated
// objects install), the viewport's operations, and point lists (a 16-bit
// count, then count points of y and x, 32 bits each). Conversions round as
// the stored documents were drawn: a document length becomes pixels by
// adding 256 (not 512) before dividing by 1024. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// --- scalars ---
int32_t DocToPixels(int32_t a);
int32_t PixelsToDoc(int16_t a);
int32_t RoundFixedToInt(int32_t a);
int32_t IntToFixed(int32_t a);
int32_t DocLengthToPixels(const ChartArea& area, int32_t a);
int32_t PixelLengthToDoc(const ChartArea& area, int32_t a);
int32_t DocLengthToPixelsLarge(const ChartArea& area, int32_t a);
int32_t PixelLengthToDocLarge(const ChartArea& area, int32_t a);
int32_t DocToFixedPixels(const ChartArea& area, int32_t a);
int32_t FixedPixelsToDoc(const ChartArea& area, int32_t a);

// --- coordinates (y flips) ---
int32_t DocXToPixelH(const ChartArea& area, int32_t x);
int32_t DocYToPixelV(const ChartArea& area, int32_t y);
int32_t PixelHToDocX(const ChartArea& area, int32_t h);
int32_t PixelVToDocY(const ChartArea& area, int32_t v);
int32_t DocXToFixedH(const ChartArea& area, int32_t x);
int32_t DocYToFixedV(const ChartArea& area, int32_t y);
int32_t FixedHToDocX(const ChartArea& area, int32_t h);
int32_t FixedVToDocY(const ChartArea& area, int32_t v);
Point DocPointToPort(const ChartArea& area, const DocPoint& point);
DocPoint PortPointToDoc(const ChartArea& area, const Point& point);
Rect DocRectToPort(const ChartArea& area, const DocRect& rect);
DocRect PortRectToDoc(const ChartArea& area, const Rect& rect);
Rect DocRectToPortAtZoom1(ChartArea& area, const DocRect& rect);
DocRect PortRectToDocAtZoom1(ChartArea& area, const Rect& rect);
// The transform first (unless it is the identity), then the conversion.
Point DocToPort(const ChartArea& area, const DocPoint& point);

// --- the viewport and its transform ---
void ResetViewport(ChartArea& area);
void SetZoom(ChartArea& area, int32_t zoom);
void MultiplyZoom(ChartArea& area, int32_t factor);
void SetDocOrigin(ChartArea& area, int32_t x, int32_t y);
void SetPixelOrigin(ChartArea& area, int16_t h, int16_t v);
ChartTransform SaveTransform(const ChartArea& area);
void RestoreTransform(ChartArea& area, const ChartTransform& saved);
void SetIdentityTransform(ChartTransform* transform);
void UpdateIdentityFlag(ChartTransform* transform);
void TranslateTransform(ChartArea& area, int32_t dx, int32_t dy);
// Turns counter-clockwise on the page, after the transform already there.
void RotateTransform(ChartArea& area, int32_t degrees);
void InvertTransform(const ChartTransform& source, ChartTransform* out);
DocPoint TransformPoint(const ChartArea& area, const DocPoint& point);
DocPoint RotatePointAbout(const DocPoint& point, int32_t centreX, int32_t centreY, int32_t degrees);
bool EqualDocPoints(const DocPoint& a, const DocPoint& b);
bool EqualDocRects(const DocRect& a, const DocRect& b);
void InsetDocRect(DocRect* rect, int32_t dx, int32_t dy);
void ExtendDocRect(DocRect* rect, const DocPoint& point);
// Stores the width and the half-pen offset of its pixel width (at least 1).
void SetPenWidth(ChartArea& area, int16_t width);
void ForceOnePixelPen(ChartArea& area);
void ReleaseOnePixelPen(ChartArea& area);

// --- point lists ---
[[nodiscard]] OSErr NewPointList(int16_t count, Handle* out);
[[nodiscard]] OSErr SetPointCount(int16_t count, Handle list);
[[nodiscard]] OSErr DuplicatePointList(Handle list, Handle* out);
int16_t PointCount(Handle list);
DocPoint GetPoint(Handle list, int16_t index);            // 1-based; (0, 0) out of range
void SetPoint(Handle list, int16_t index, const DocPoint& point);
int16_t FindPoint(const DocPoint& point, Handle list);    // 0 when none
[[nodiscard]] OSErr AppendPoint(const DocPoint& point, Handle list);
void OffsetPoints(int32_t dx, int32_t dy, Handle list);
void ScalePoints(int32_t ox, int32_t oy, int32_t sx, int32_t sy, Handle list);
// Nothing is written for an empty list (answers false).
bool PointListBounds(DocRect* out, Handle list);

} // namespace plotwell
