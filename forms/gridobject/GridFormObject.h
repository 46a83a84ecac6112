// The list box as an object of a stored form description: its 'GDTL'
// chunk, which holds the frame part every framed object of a form writes
// (bounds, name, appearance, border, sizing flags, layer, the variable's
// name and scope) and then the list box's own fields (drag and drop flags,
// a choice byte, the event set, the method, the invisible flag and the
// attribute word), followed by the grid's own chunk form ('GRID' and what
// follows it). Numbers are written in the writer's byte order; a reader of
// the other order reverses them. A description that ends early leaves the
// later fields at their defaults.
#pragma once

#include "forms/grid/GridView.h"

#include <array>
#include <string>
#include <vector>

constexpr int32_t kGridObjectChunk = FourCC("GDTL");
// The longest object name and variable name a form holds.
constexpr size_t kGridObjectNameCapacity = 31;
// The event set's stored length: two 32-bit words.
constexpr int32_t kGridEventSetLength = 8;

struct VGridObjectRecord {
    std::array<int16_t, 4> bounds{};   // top, left, bottom, right
    std::string name;                  // Mac Roman bytes
    int16_t appearanceCode = 0;
    int16_t borderStyle = 0;
    uint8_t sizingFlags = 0;
    uint8_t layer = 0;
    std::u16string variable;
    uint8_t variableScope = 1;   // 1 process, 2 interprocess
    uint8_t dragFlag = 0;
    uint8_t dropFlag = 0;
    uint8_t choice = 0;
    std::array<uint32_t, 2> events{};
    int16_t methodId = 0;
    uint8_t invisible = 0;
    uint32_t attributes = 0;

    // Writes 'GDTL', then the grid's chunks. A name or a variable longer
    // than the form holds is refused with kGridErrBadData before anything
    // is written; else 0 or the chunk layer's first error.
    int32_t Write(GridChunkOutput& out, const VGridView& grid) const;
    // Reads 'GDTL' (the next chunk must be one) and the grid's chunks
    // after it into a grid without columns. 0, the chunk layer's error,
    // kIffShortChunk for a chunk that ends inside the frame part or inside
    // a group of fields, or kGridErrBadData for a name longer than 31 or an
    // event set of another length.
    int32_t Read(GridChunkInput& in, VGridView* grid);
    bool operator==(const VGridObjectRecord& other) const = default;
};

// The list box of a form as a chunk file of its own, the form that a form
// description keeps for it: one FORM of kind 'GDTL' holding the 'GDTL'
// chunk and the grid's chunks, in the host's byte order or (otherOrder) in
// the other one, headers included.
constexpr int32_t kGridObjectFileKind = kGridObjectChunk;

// Whether the bytes begin as such a file does (a FORM header of kind
// 'GDTL' in either byte order).
bool IsGridObjectFile(const uint8_t* bytes, size_t size);
// Writes the file; 0, or the record's or the chunk layer's error with
// nothing in *bytes.
int32_t WriteGridObjectFile(const VGridObjectRecord& record, const VGridView& grid, bool otherOrder,
    std::vector<uint8_t>* bytes);
// Reads the file's first FORM into the record and a grid without columns:
// 0, kIffBadIff when the bytes hold no such FORM, or the reader's error.
// On an error the record is unchanged.
int32_t ReadGridObjectFile(const std::vector<uint8_t>& bytes, VGridObjectRecord* record, VGridView* grid);
