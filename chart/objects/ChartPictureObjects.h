// Picture objects: a picture of their own, the picture of a database field
// (shown by the field's name while the area shows references) or of a
// linked file (shown by the file's name). A picture is scaled to the
// object's bounds, or shown at its natural size centred in them or at their
// top-left; a rotated object draws the image of its unrotated self turned
// by its angle, kept in its image cache until the picture or its size
// changes. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;
struct DocRect;

// Placements.
constexpr uint8_t kPictureScaled = 0;
constexpr uint8_t kPictureCentred = 1;
constexpr uint8_t kPictureTopLeft = 2;

// A new picture object of the picture (which it keeps) and bounds: resized
// to each new picture, scaled to its bounds. When it cannot be made the
// picture is freed and *out is null.
[[nodiscard]] OSErr NewPictureObject(ChartArea& area, Handle picture, const DocRect& rect, Handle* out);
// The kind's part of a block copy: its own picture (on failure none, and
// the error) and a copy of the cached image when there is one (none when
// that copy fails, which is no error).
[[nodiscard]] OSErr DuplicatePictureObject(ChartArea& area, Handle object);
void DisposePictureObject(ChartArea& area, Handle object);
// The cached rotated image released (the next drawing makes it again).
void ReleasePictureCache(Handle object);

bool PictureHasField(ChartArea& area, Handle object);
void GetPictureField(Handle object, int16_t* table, int16_t* field);
void SetPictureField(Handle object, int16_t table, int16_t field);
// Both false while the area shows values; else linked when the object has a
// file link record and, when not linked, field when it shows a field.
void PictureFieldState(ChartArea& area, bool* linked, bool* field, Handle object);
bool PictureShowsLabel(ChartArea& area, Handle object);

// The label of a field or a linked file in the application font, 9 points,
// 5 pixels in from the rect's left edge on its first line, clipped to the
// rect.
void DrawFieldLabel(const Rect& rect, ChartArea& area, const unsigned char* text);
void DrawPictureFieldLabel(Handle object, ChartArea& area, const Rect& rect);
void DrawPictureLinkLabel(Handle object, ChartArea& area, const Rect& rect);

// The object unrotated: its label, else its picture by its placement, else
// (no picture) its empty bounds frame.
void DrawPictureObject(bool outline, ChartArea& area, Handle object);
// The picture at its natural size (at the area's zoom) at the rect's
// top-left, or centred in it, clipped to the rect.
void DrawPictureInFrame(const Rect& rect, ChartArea& area, bool outline, bool centre, Handle picture);
// The drawing of the kind: the frame alone while the area draws frames
// only; an unrotated object as it is; a rotated one from its cached image.
void DrawPictureKind(ChartArea& area, Handle object, bool outline = false);
// The unrotated object drawn at zoom 1 with its top-left at (0, 0) into a
// new buffer of the depth (1 for a label) in *cache: 0 when it was made.
[[nodiscard]] OSErr RenderPictureObjectCache(ChartArea& area, Handle object, int16_t depth, struct PixelBuffer* cache);

// Replaces the object's picture (null: none; a picture with an empty frame
// counts as none and is freed); with its size-to-picture flag set the
// object takes the new picture's natural size, its top-left staying.
void SetObjectPicture(ChartArea& area, Handle picture, Handle object);

// A picture's frame (the rectangle in its header); false for a handle too
// short to hold one.
bool PictureFrame(Handle picture, Rect* frame);

} // namespace plotwell
