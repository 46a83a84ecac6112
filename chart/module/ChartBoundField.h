// An area of a form keeps its document in a picture or BLOB field of the
// form's table: the field named after the area with "_" after the name.
// The document is read from the current record when the area opens and
// when the record changes, and written back into it when the area is
// deactivated after a change. Layer: chart.
#pragma once

#include <cstdint>
#include <string>

namespace plotwell {

struct ChartArea;

// The field formats an area writes (its fieldFormat byte).
constexpr uint8_t kBoundFieldPictureAndData = 0;
constexpr uint8_t kBoundFieldPictureOnly = 1;
constexpr uint8_t kBoundFieldDataOnly = 2;

// The number of the picture or BLOB field of the table that the area's
// name followed by "_" names (the host compares names as it does them);
// 0 when none does.
int16_t FindBoundField(const ChartArea& area, int16_t table);
// Reads the bound field of the current record into the area (force: the
// area is being made); a record without a value gives the area its
// template, else the changed settings and objects of the default area,
// else (unless the area is being made) a new document.
void LoadBoundField(ChartArea& area, bool force);
// The default document file of the area: the area's name with "_" and
// ".KCT", in the folder of the structure's documents (or, when the host
// says so, the program's folder, cut after the last separator); empty for
// an area without a name.
std::string MakeDocumentFileName(const ChartArea& area, char separator);
// Reads the area's template: the chart document named as its default
// document file, from that file or from the host's data block of that
// name (tried without the name's last four characters when not found);
// false when no source has it.
bool LoadTemplateDocument(ChartArea& area);
// Writes a changed document into the bound field of the current record.
// A refused write asks the user what to write instead (the picture, the
// document, or a document file) and tries that, until something is
// written or the user gives up, which leaves the write pending.
void SaveBoundField(ChartArea& area);

} // namespace plotwell
