// The objects of a list form sorted for the display-selection page a
// session shows: the header's objects, the footer's, and one list per
// column of the row band and of the header. A column is a rectangle of the
// form that meets the row band, cut in two by each nearly vertical line
// that crosses it; the objects inside a column are copies placed relative
// to its top-left corner. One thread.
#pragma once

#include "structure/FormObjects.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The list lines of the form, form coordinates: the rows repeat the band
// from rowTop to rowBottom; the footer lies from footerTop to footerBottom.
struct WebListLines {
    int16_t rowTop = 0;
    int16_t rowBottom = 0;
    int16_t footerTop = 0;
    int16_t footerBottom = 0;
};

// One list: its chain of copies, the first a placeholder (kind 0) or the
// copy of the rectangle that makes the column, whose rectangle is the
// column's cell.
struct WebListSection {
    std::vector<std::unique_ptr<FormObject>> objects;

    const FormObject* First() const { return objects.empty() ? nullptr : objects.front().get(); }
    // True when the list holds an object besides its first record.
    bool HasObjects() const { return objects.size() > 1; }
    const Rect& Cell() const { return objects.front()->bounds; }
};

// Section 0 the header, 1 the footer, 2 and up the columns; the place in
// the form's page (from 1) of each copy made of one of its objects.
struct WebListContainer {
    std::vector<WebListSection> sections;
    std::map<const FormObject*, int32_t> places;
};

constexpr size_t kWebListHeader = 0;
constexpr size_t kWebListFooter = 1;
constexpr size_t kWebListFirstColumn = 2;

// Sorts the form's objects (the chain of its page) into the row lists and
// the header-cell lists. The footer gets the accept button "zzzdone",
// titled acceptTitle, when it holds no button that accepts.
void BuildListFormWebLists(const FormObject* first, const WebListLines& lines, const std::string& acceptTitle,
    WebListContainer* rows, WebListContainer* headerCells);

// The copy a page is built from: every attribute of the object, none of
// its links.
std::unique_ptr<FormObject> CloneObjectForWeb(const FormObject& object);

// Puts a list in reading order, its first record kept first: an object
// wholly above another comes first, else the one further left among those
// whose tops lie within a pixel. The chain's links follow.
void SortObjectsByPosition(WebListSection* section);
