// The language commands that open a chart document file into an area and
// save an area's document into a file. A file name is a path (a name alone
// is in the process's current folder); the open and save dialogs that an
// empty name asks for are not offered, and an empty name answers as a
// cancelled dialog does. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrCancelled = 20;
constexpr int16_t kChartErrNotChartFile = 17;

// The area's document file (empty: untitled) and setting it (cut to the
// room the area has for it).
std::string AreaDocumentPath(const ChartArea& area);
void SetAreaDocumentPath(ChartArea& area, const std::string& path);

// Saves the document into the file the user names in the program's save
// dialog (the document's file name, else the area's name, proposed); 20
// when the dialog was cancelled. The file becomes the document's.
int16_t SaveDocumentAs(ChartArea& area);
// Saves into the document's file, or as a new one when it is untitled.
int16_t SaveAreaDocument(ChartArea& area);
// Before a changed document is closed, when the area asks to save: the
// save-changes question. Save saves (the save dialog for an untitled
// document; a cancelled save dialog cancels when cancelling is allowed),
// Don't save discards, Cancel cancels. False (do not proceed) when
// cancelled or the save failed; *cancelled tells which.
bool AskToSaveChanges(ChartArea& area, bool allowCancel, bool* cancelled);

// Selector 2: (area; file name; add flag). A 'CTDC' document replaces the
// area's document; another file is refused (17).
int16_t CmdOpenDocument(ChartArea* area, int32_t* result, void** args);
// Selector 3: (area; file name; file type; selection flag). A type of
// four characters other than "CTDC" is an export, which is refused (17).
int16_t CmdSaveDocument(ChartArea* area, int32_t* result, void** args);

// The objects a picture command's scope names: -1 and -2 the document's
// own list (16 when it is empty), 0 the selected objects (15 when none),
// n > 0 the object of that id (12 when none), other negative scopes 11.
// *made tells that *list is a new list block (its entries the page's
// objects) whose block alone the caller frees.
[[nodiscard]] int16_t ObjectsOfScope(ChartArea& area, int32_t scope, Handle* list, bool* made);

// Selector 9: (area; scope). A picture of the scope's objects with their
// chart data appended and a trailer of 6 zero bytes (scope -2: the whole
// document, settings and links too; -3: the picture alone, without data
// or trailer). The result cell is pointer-sized here: it receives the new
// picture handle (the caller's), null on error.
int16_t CmdSaveToHandle(ChartArea* area, int32_t* result, void** args);

// The source's display, tool, grid and default settings and its print
// record copied into the destination (which keeps its own id counter).
void CopyAreaSettings(ChartArea& source, ChartArea& destination);
// A deep copy of the list's objects for the destination area, made by
// writing them as chart data and reading that back (every kind copies).
[[nodiscard]] int16_t CopyObjectsThroughData(ChartArea& source, Handle list, ChartArea& destination, Handle* out);
// The objects of the list appended to the area's page with new ids (into
// groups) and unselected; the list's block stays the caller's.
[[nodiscard]] int16_t AddObjectsToPage(ChartArea& area, Handle list);
// The chart data of a picture or handle into the area: a whole document
// replaces the area's; objects alone are added to the page (after the
// document is released when reload is set); data without chart data
// becomes a picture object. The document is unchanged afterwards.
[[nodiscard]] int16_t LoadDocumentFromHandle(ChartArea& area, bool reload, Handle handle);

// Selector 6 (no area): (source area; destination area; mode): the
// settings (1), the objects (2) or both (3) of one area copied to another.
int16_t CmdCopyArea(ChartArea* area, int32_t* result, void** args);
// Selector 7: (area; picture): the chart data of the picture loaded into
// the area (8 without a picture); the reader's error when it is damaged.
int16_t CmdLoadFromHandle(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
