// The 'CTDC' encoding of a chart area's content: its document settings and
// print record, its drawing objects with their charts, pictures and texts,
// and its links. One encoding serves the document file (type 'CTDC',
// creator 'KQ06'), a block on the clipboard (a 64-byte header in front of
// the same sections) and a whole document held in memory.
//
// 16- and 32-bit fields are written in the writer's byte order; a reader
// tells the other order by the reversed magic and reverses every field it
// knows. Reals are always 10-byte 80-bit extended values, big-endian.
// A reader refuses damaged data with an error and never writes past the
// fixed records it fills: counts above 32700, object sides outside 1 to
// 7776 points, unknown object kinds, lengths that pass the data's end.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

constexpr uint32_t kChartDocumentMagic = 0x43544443;   // 'CTDC'
constexpr uint32_t kChartDocumentCreator = 0x4B513036;   // 'KQ06'
constexpr int32_t kChartDocumentVersion = 9;
constexpr int32_t kScrapHeaderSize = 64;
constexpr int32_t kPrintRecordSize = 120;

// The reader's and writer's errors.
constexpr int16_t kDocErrNotChartData = 17;      // not 'CTDC' data, or damaged data
constexpr int16_t kDocErrVersionTooOld = 18;
constexpr int16_t kDocErrVersionTooNew = 19;
constexpr int16_t kDocErrTooMany = 26;           // a count above 32700
constexpr int16_t kDocErrReadCount = 1000;
constexpr int16_t kDocErrReadPastEnd = 1001;
constexpr int16_t kDocErrWriteCount = 1002;
constexpr int16_t kDocErrUnknownLinkMember = -36;

// The state of one read or write: errors are sticky, the first one stops
// every further transfer and is the result.
struct DocStream {
    ChartArea* area = nullptr;
    int16_t readError = 0;
    int16_t writeError = 0;
    int32_t version = kChartDocumentVersion;
    Handle block = nullptr;   // writes go to this block when set
    const uint8_t* readData = nullptr;   // reads come from these bytes when set
    int32_t writePosition = 0;
    int32_t writeCapacity = 0;
    int32_t readPosition = 0;
    int32_t readLimit = 0;
    int16_t readFile = 0;
    int16_t writeFile = 0;
    // Set while the data read is in the other byte order; a writer with it
    // set writes the other order (what a big-endian machine writes).
    bool foreign = false;
};

[[nodiscard]] int16_t DocReadBytes(DocStream& stream, int32_t count, void* destination);
void DocWriteBytes(DocStream& stream, int32_t count, const void* source);

// A whole document from a block (or, without one, the file by its
// reference number) into the area, whose former content is released once
// the document is read; a document that fails to read leaves the area as
// it was.
[[nodiscard]] int16_t ReadChartDocument(ChartArea& area, Handle block, int16_t file);
// The area's document into a block (sized exactly to it) or a file; with
// otherOrder the 16- and 32-bit fields are written in the other byte order.
[[nodiscard]] int16_t WriteChartDocument(ChartArea& area, Handle block, int16_t file, bool otherOrder = false);

// The area's document saved into the file at path (created, or replaced
// when it exists), then remembered as the area's open document.
[[nodiscard]] int16_t SaveChartDocumentFile(ChartArea& area, const std::string& path);
// The document file at path read into the area (as ReadChartDocument).
[[nodiscard]] int16_t OpenDocumentFile(ChartArea& area, const std::string& path);
// Releases the area's document: its objects, selection, links and undo
// step.
void ReleaseAreaDocument(ChartArea& area);

// --- the clipboard block ---
// The area's objects (list: the whole page when it is the area's object
// list, with the settings and links then) as a 'CTDC' block appended to
// the handle.
[[nodiscard]] int16_t AppendChartData(ChartArea& area, Handle objects, Handle destination, bool otherOrder = false);
// The block with the settings section when settings is set, the objects
// section when objects is not null, and the links when both are and the
// list is the area's own.
[[nodiscard]] int16_t AppendChartDataBlock(ChartArea& area, bool settings, Handle objects, Handle destination,
    bool otherOrder = false);
// Finds the 'CTDC' block inside data (in either byte order) and reads its
// objects into a new object list in *objects (the caller's). The
// settings, when the block has them, go into the area.
[[nodiscard]] int16_t ReadChartDataTable(ChartArea& area, const uint8_t* data, int32_t size, Handle* objects);

// What a picture or handle carries of a chart: the block's place (-1
// when the data holds none), its settings (empty when it has none) with
// their print record, and its objects (null when it has none).
struct EmbeddedChartData {
    int32_t offset = -1;
    std::vector<uint8_t> settings;
    Handle printRecord = nullptr;
    Handle objects = nullptr;
};
// Reads the 'CTDC' block inside data (either byte order): 0 with offset
// -1 when there is none; the reader's error, with nothing kept, when it
// is damaged. The caller takes what was read over or releases it.
[[nodiscard]] int16_t ReadEmbeddedChartData(ChartArea& area, const uint8_t* data, int32_t size,
    EmbeddedChartData* out);
void ReleaseEmbeddedChartData(ChartArea& area, EmbeddedChartData* data);

} // namespace plotwell
