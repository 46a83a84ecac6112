/*
 * Turns the linked objects of a list form into sections for web pages: a header, a footer and one
 * section for each column, in one container for the rows and one for the cells above them.
 * BuildListFormWebLists first cuts columns out of the form's rectangles and lines, then files a
 * copy of each rendered object in the section its position selects, and lastly sorts the sections.
 * The form's own objects are only read; the containers own the copies, and their places map leads
 * from a copy back to its object's position in the form.
 */
#include "web/WebSelectionLists.h"

#include "web/WebFormPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Display kinds of the buttons that accept a list.
constexpr uint8_t kShowButton = 2;
// Type 2 is kShowButton, the type AcceptButton gives its button, so a list that already has one
// gets no second.
bool AcceptsTheList(const FormObject& o)
{
    if (o.kind != FormObjectKind::kActive)
        return false;
    switch (o.objectType) {
    case 2: case 7: case 8: case 18: case 28:
        return true;
    default:
        return false;
    }
}

bool Meets(const Rect& a, const Rect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not meet: one ending
    // at 100 stays out of a band starting at 100.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::unique_ptr<FormObject> Placeholder(const Rect& cell)
{
    auto record = std::make_unique<FormObject>();
    record->kind = FormObjectKind(0);
    record->bounds = cell;
    return record;
}

// The first object of a section is its cell: its bounds are the column's rectangle, and sorting
// leaves it in front. Whatever is filed in the section comes after it.
WebListSection SectionStartingWith(std::unique_ptr<FormObject> first)
{
    WebListSection section;
    section.objects.push_back(std::move(first));
    return section;
}

void Append(WebListSection* section, std::unique_ptr<FormObject> copy)
{
    section->objects.push_back(std::move(copy));
}

// The offsets are subtracted, which makes the copy's position relative to its cell: an object at
// top 130, left 210 in a cell at top 100, left 200 lands at 30, 10.
std::unique_ptr<FormObject> MovedCopy(const FormObject& o, int32_t dy, int32_t dx)
{
    std::unique_ptr<FormObject> copy = CloneObjectForWeb(o);
    copy->bounds.top = int16_t(copy->bounds.top - dy);
    copy->bounds.bottom = int16_t(copy->bounds.bottom - dy);
    copy->bounds.left = int16_t(copy->bounds.left - dx);
    copy->bounds.right = int16_t(copy->bounds.right - dx);
    return copy;
}

// The list's own accept button, at the footer's top left.
std::unique_ptr<FormObject> AcceptButton(const std::string& title)
{
    auto button = std::make_unique<FormObject>();
    button->kind = FormObjectKind::kActive;
    button->objectType = kShowButton;
    button->font = 1;
    button->fontSize = 12;
    button->title = title.substr(0, 31);
    button->bounds = Rect{5, 5, 50, 50};
    button->block.assign(size_t(kActiveBlockSize), 0);
    const char* name = "zzzdone";
    // The name is stored as a length byte followed by its characters, here 7 and then the text,
    // without a closing zero.
    button->block[size_t(kActiveName)] = uint8_t(std::strlen(name));
    std::memcpy(button->block.data() + kActiveName + 1, name, std::strlen(name));
    return button;
}

} // namespace

// Copies field by field, so a field added to FormObject has to be added here too. The next link is
// left out on purpose of ownership: it would lead from the copy into the form's chain;
// SortObjectsByPosition sets it.
std::unique_ptr<FormObject> CloneObjectForWeb(const FormObject& o)
{
    auto c = std::make_unique<FormObject>();
    c->secondLink = o.secondLink;
    c->kind = o.kind;
    c->rowVisibility = o.rowVisibility;
    c->originTable = o.originTable;
    c->originFormId = o.originFormId;
    c->flags = o.flags;
    std::memcpy(c->name, o.name, sizeof c->name);
    c->block = o.block;
    c->foreColor = o.foreColor;
    c->backColor = o.backColor;
    c->bounds = o.bounds;
    c->title = o.title;
    c->font = o.font;
    c->fontSize = o.fontSize;
    c->style = o.style;
    c->extensionValue = o.extensionValue;
    c->hasFormat = o.hasFormat;
    c->format = o.format;
    c->formatReals[0] = o.formatReals[0];
    c->formatReals[1] = o.formatReals[1];
    c->entryFilter = o.entryFilter;
    c->resizeFlags = o.resizeFlags;
    c->requiredList = o.requiredList;
    c->excludedList = o.excludedList;
    c->maximum = o.maximum;
    c->minimum = o.minimum;
    c->storedEvents = o.storedEvents;
    c->enabledEvents = o.enabledEvents;
    c->choiceList = o.choiceList;
    c->borderStyle = o.borderStyle;
    c->verticalBar = o.verticalBar;
    c->horizontalBar = o.horizontalBar;
    c->helpTip = o.helpTip;
    c->helpList = o.helpList;
    c->helpItem = o.helpItem;
    c->dragOptions = o.dragOptions;
    c->defaultValue = o.defaultValue;
    c->objectType = o.objectType;
    c->objectFlags = o.objectFlags;
    c->relativeSize = o.relativeSize;
    c->radio = o.radio;
    c->radioGroup = o.radioGroup;
    c->lineHeight = o.lineHeight;
    c->direction = o.direction;
    c->picture = o.picture;
    c->pictureNumber = o.pictureNumber;
    c->codeId = o.codeId;
    std::memcpy(c->recordName, o.recordName, sizeof c->recordName);
    c->gridStream = o.gridStream;
    return c;
}

// Sorts by exchanging neighbours until a pass changes nothing, then links the objects in that
// order.
void SortObjectsByPosition(WebListSection* section)
{
    auto& objects = section->objects;
    const auto top = [](const FormObject& o) { return std::min(o.bounds.top, o.bounds.bottom); };
    const auto bottom = [](const FormObject& o) { return std::max(o.bounds.top, o.bounds.bottom); };
    const auto left = [](const FormObject& o) { return std::min(o.bounds.left, o.bounds.right); };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Starts at 1 because object 0 is the section's cell and must stay in front.
        for (size_t i = 1; i + 1 < objects.size(); ++i) {
            const FormObject& a = *objects[i];
            const FormObject& b = *objects[i + 1];
            const bool above = int32_t(bottom(b)) + 1 < top(a);
            // Tops that differ by one still count as the same line, where the left edge decides.
            // With a at top 20, left 40, a b at top 21, left 5 goes first; at top 22 it stays
            // behind unless the rule above applies.
            const bool before = !(top(a) < int32_t(top(b)) - 1) && left(b) < left(a);
            if (above || before) {
                std::swap(objects[i], objects[i + 1]);
                swapped = true;
            }
        }
    }
    // The links do not own anything and fit only the present order, so a section changed later
    // must be sorted again.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->next = i + 1 < objects.size() ? objects[i + 1].get() : nullptr;
}

void BuildListFormWebLists(const FormObject* first, const WebListLines& lines, const std::string& acceptTitle,
    WebListContainer* rows, WebListContainer* headerCells)
{
    // Both containers start with the header and footer sections, so that columns begin at
    // kWebListFirstColumn. The old places go too, since their keys point to copies just destroyed.
    for (WebListContainer* container : {rows, headerCells}) {
        container->sections.clear();
        container->places.clear();
        container->sections.push_back(SectionStartingWith(Placeholder(Rect{0, 0, 0, 0})));
        container->sections.push_back(SectionStartingWith(Placeholder(Rect{0, 0, 0, 0})));
    }
    // The columns: the rectangles that meet the row band, their part in
    // the band for the rows, their part above it for the header.
    const Rect band{lines.rowTop, -30000, lines.rowBottom, 30000};
    for (const FormObject* o = first; o != nullptr; o = o->next) {
        if (o->kind != FormObjectKind::kRectangle || !Meets(o->bounds, band))
            continue;
        std::unique_ptr<FormObject> column = CloneObjectForWeb(*o);
        // With rowTop 100, a rectangle from 80 to 140 gives a row cell from 100 to 140 and a
        // header cell from 80 to 100.
        column->bounds.top = std::max(column->bounds.top, lines.rowTop);
        rows->sections.push_back(SectionStartingWith(std::move(column)));
        if (o->bounds.top < lines.rowTop) {
            std::unique_ptr<FormObject> header = CloneObjectForWeb(*o);
            header->bounds.bottom = std::min(header->bounds.bottom, lines.rowTop);
            headerCells->sections.push_back(SectionStartingWith(std::move(header)));
        }
    }
    // Nearly vertical lines cut the columns they cross in two.
    for (const FormObject* o = first; o != nullptr; o = o->next) {
        if (o->kind != FormObjectKind::kLine || std::abs(int32_t(o->bounds.right) - o->bounds.left) >= 5)
            continue;
        const int16_t x = o->bounds.left;
        for (WebListContainer* container : {rows, headerCells}) {
            const size_t count = container->sections.size();
            for (size_t i = kWebListFirstColumn; i < count; ++i) {
                Rect& cell = container->sections[i].objects.front()->bounds;
                // A line within 3 of an edge cuts nothing, which avoids sliver columns. A column
                // from 100 to 200 is cut at 150 into 100 to 150 and 150 to 200, but not at 103.
                if (!(cell.left + 3 < x && x < cell.right - 3))
                    continue;
                const Rect rest{cell.top, x, cell.bottom, cell.right};
                cell.right = x;
                container->sections.push_back(SectionStartingWith(Placeholder(rest)));
            }
        }
    }
    // The columns from left to right.
    for (WebListContainer* container : {rows, headerCells}) {
        auto& sections = container->sections;
        // Only the cells' bounds are exchanged, so this must come before objects are filed: their
        // copies are placed relative to the cell of their section.
        for (size_t i = kWebListFirstColumn; i < sections.size(); ++i)
            for (size_t j = i + 1; j < sections.size(); ++j)
                if (sections[j].Cell().left < sections[i].Cell().left)
                    std::swap(sections[i].objects.front()->bounds, sections[j].objects.front()->bounds);
    }
    // The objects: above the row band into the header's columns (else the
    // header), in the band into the rows' columns, in the footer band into
    // the footer; the others are left out.
    int32_t place = 0;
    for (const FormObject* o = first; o != nullptr; o = o->next) {
        // Counted before the rendering test, so places are positions from 1 in the whole chain,
        // skipped objects included.
        ++place;
        if (!WebIsObjectRendered(*o, /*positioned=*/false))
            continue;
        const auto noted = [place](WebListContainer* container, std::unique_ptr<FormObject> copy) {
            // The key is the copy's address, which stays the same when its owning pointer moves
            // into a section or is swapped by the sort.
            container->places[copy.get()] = place;
            return copy;
        };
        const Rect& r = o->bounds;
        // The top edge alone decides: an object that starts above the rows and reaches into them
        // belongs to the header. One that spans several columns goes to the leftmost it meets.
        if (r.top < lines.rowTop) {
            bool placed = false;
            for (size_t i = kWebListFirstColumn; i < headerCells->sections.size() && !placed; ++i) {
                const Rect& cell = headerCells->sections[i].Cell();
                if (Meets(cell, r)) {
                    Append(&headerCells->sections[i], noted(headerCells, MovedCopy(*o, cell.top, cell.left)));
                    placed = true;
                }
            }
            // Header objects outside the columns keep their form coordinates and are noted in the
            // rows' container, which owns that section.
            if (!placed)
                Append(&rows->sections[kWebListHeader], noted(rows, CloneObjectForWeb(*o)));
            continue;
        }
        bool placed = false;
        if (r.top <= lines.rowBottom)
            for (size_t i = kWebListFirstColumn; i < rows->sections.size() && !placed; ++i) {
                const Rect& cell = rows->sections[i].Cell();
                if (Meets(cell, r)) {
                    Append(&rows->sections[i], noted(rows, MovedCopy(*o, cell.top, cell.left)));
                    placed = true;
                }
            }
        // Only the top is made relative to the footer; the left edge stays as in the form.
        if (!placed && r.top >= lines.footerTop && r.top <= lines.footerBottom)
            Append(&rows->sections[kWebListFooter], noted(rows, MovedCopy(*o, lines.footerTop, 0)));
    }
    WebListSection& footer = rows->sections[kWebListFooter];
    // The added button stands for no object of the form and so has no entry in places.
    if (std::none_of(footer.objects.begin(), footer.objects.end(),
            [](const std::unique_ptr<FormObject>& o) { return AcceptsTheList(*o); }))
        Append(&footer, AcceptButton(acceptTitle));
    for (WebListContainer* container : {rows, headerCells})
        for (WebListSection& section : container->sections)
            SortObjectsByPosition(&section);
}
