// A polygon: vertices (x, y pairs of int32) in a movable block of the
// memory manager (which may have room for more than the count), the extremes of all vertices, the count and the most
// recently added vertex. The bounding box follows the extremes as vertices
// are added; moving the box moves every vertex and resizing it scales them
// about the minimum corner. The polygon owns its block; copies duplicate it.
//
// Stream form, in the stream's byte order: the tag 'POLY' (32 bits), the
// vertex count (16 bits), then x and y (32 bits each) of every vertex.
#pragma once

#include "framework/graphics/VShape.h"

constexpr int32_t kPolygonStreamTag = FourCC("POLY");
// The stream form counts vertices in 16 bits.
constexpr int32_t kPolygonMaxStreamVertices = 32767;

// WriteToStream's answer for a polygon the stream form cannot hold; nothing
// is written.
constexpr int16_t kPolygonErrTooManyVertices = 300;

class VPolygon : public VShape {
public:
    VPolygon();
    VPolygon(const VPolygon& other);
    VPolygon& operator=(const VPolygon& other);
    ~VPolygon() override;

    // Reading a stream that does not begin with the tag leaves the polygon
    // untouched and answers the stream's error. A count that runs past the
    // stream's end, or data that cannot be read, answers an error and also
    // leaves the polygon untouched; a count of 0 or less gives no vertices.
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    // Moves every vertex, the extremes and the last vertex; nothing
    // without vertices or when (x, y) is the corner already.
    void SetPosition(int32_t x, int32_t y) override;
    // Scales every vertex, the maxima and the last vertex about the minimum
    // corner, truncating toward zero, then stores the size as given;
    // nothing when the current width or height is 0 or the size is the same.
    void SetSize(int32_t width, int32_t height) override;
    // Drops the vertices; the bounding box stays.
    void SetEmpty() override;

    // Adds nothing when the block cannot grow.
    void AddPoint(int32_t x, int32_t y);
    // From the last vertex; the first vertex is (dx, dy) itself.
    void AddRelativePoint(int32_t dx, int32_t dy);
    // Adds the first vertex again when there are at least three.
    void ClosePolygon();

    int32_t CountVertices() const { return fCount; }
    // Vertex index from 0; false outside 0..count-1.
    bool GetVertex(int32_t index, int32_t* x, int32_t* y) const;
    // The vertex block (count pairs); lock it while reading it.
    Handle VertexBlock() const { return fVertices; }
    int32_t MinX() const { return fMinX; }
    int32_t MinY() const { return fMinY; }
    int32_t MaxX() const { return fMaxX; }
    int32_t MaxY() const { return fMaxY; }
    int32_t LastX() const { return fLastX; }
    int32_t LastY() const { return fLastY; }

private:
    void CopyVerticesFrom(const VPolygon& other);
    // Count 0, an empty block, extremes and last vertex 0.
    void ClearVertices();

    Handle fVertices = nullptr;
    int32_t fMinX = 0;
    int32_t fMinY = 0;
    int32_t fMaxX = 0;
    int32_t fMaxY = 0;
    int32_t fCount = 0;
    int32_t fCapacity = 0;   // vertices the block has room for
    int32_t fLastX = 0;
    int32_t fLastY = 0;
};
