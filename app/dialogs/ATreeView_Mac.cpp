// The drawn tree view.
//
// Items live in one array of records; an item is its record's index, and
// a deleted record (parent -2) is reused by the next insertion. Rules:
// 1. An item is visible (flag kVisible) exactly when it is top-level or its
//    parent is expanded and visible; fVisibleCount counts them.
// 2. Expanding notifies the owner first (it may insert the children then),
//    then marks the subtree visible down through expanded items;
//    collapsing clears the whole subtree's visibility, then notifies.
// 3. The scroll offset is a whole number of rows, never beyond the last
//    page; every change of the visible count clamps it again.
#include "app/dialogs/ATreeView_Mac.h"

#include "app/dialogs/ToolViewDrawing.h"

#include "framework/core/VStr.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTextCompare.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

// Record flags.
constexpr uint32_t kExpanded = 0x01;
constexpr uint32_t kSelected = 0x02;
constexpr uint32_t kVisible = 0x04;
// Set when the owner says that an item has children, though none may be inserted yet; the item
// then shows a button.
constexpr uint32_t kDeclared = 0x08;
constexpr uint32_t kNoValue = 0x10;
constexpr uint32_t kOnValue = 0x20;

// The parent value of a record not in use, distinct from -1, the parent of a top-level item.
constexpr int32_t kFreeRecord = -2;
// Stored as the last item clicked after a click that hit no item, so that a double click on the
// background can be told from no click before.
constexpr int32_t kBackground = -2;
constexpr int32_t kTextBuffer = 128;
constexpr int32_t kButtonSize = 16;
constexpr int32_t kTypeAheadLimit = 15;
// Sixty ticks are about a second; a longer pause starts a new word.
constexpr uint32_t kTypeAheadTicks = 60;
// A press held this long without a move starts a drag all the same.
constexpr uint32_t kDragDelayTicks = 30;
const char* const kFontFace = "Liberation Sans";

// Mac key characters.
constexpr uint8_t kHomeKey = 1;
constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEscapeKey = 27;
constexpr int16_t kScrollBarWidth = 16;
constexpr int32_t kLabelLimit = 255;
constexpr uint32_t kTextScrapType = 0x54455854;   // 'TEXT'
constexpr uint8_t kEndKey = 4;
constexpr uint8_t kBackspaceKey = 8;
constexpr uint8_t kPageUpKey = 11;
constexpr uint8_t kPageDownKey = 12;
constexpr uint8_t kLeftKey = 28;
constexpr uint8_t kRightKey = 29;
constexpr uint8_t kUpKey = 30;
constexpr uint8_t kDownKey = 31;
constexpr uint8_t kDeleteKey = 127;

constexpr NativeColor kBlack = 0x000000;
constexpr NativeColor kWhite = 0xFFFFFF;
constexpr NativeColor kLineGrey = 0x404040;
constexpr NativeColor kHighlight = 0x6A240A;   // the highlight's blue (BGR)

// The current look's highlight colours (its palette entries 30 and 28);
// without a look, the classic blue and white.
constexpr int32_t kLookHighlightBack = 30;
constexpr int32_t kLookHighlightText = 28;
NativeColor LookColour(int32_t index, NativeColor fallback)
{
    // Takes the fallback both when there is no look and when the look has no colour for the index.
    const VLookHandler* look = GetCurrentLookHandler();
    const int32_t colour = look != nullptr ? look->GetColor(index) : kLookNoColor;
    return colour == kLookNoColor ? fallback : NativeColor(uint32_t(colour));
}

bool Inside(Point p, const Rect& r)
{
    // The right and bottom edges are outside, so a point between two touching rectangles belongs
    // to one of them.
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

std::u16string Units(const std::string& mac)
{
    // Mac Roman to UTF-16 by way of a string of at most 255 characters; the rest is cut. Its
    // characters are counted from 1.
    VStr<255> text;
    text.FromChars(mac.data(), 0, int32_t(std::min<size_t>(mac.size(), 255)), kCharSetMacRoman);
    std::u16string units;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        units.push_back(char16_t(text.GetUniChar(i)));
    return units;
}

NativeDCRef PortDC(TbWindowRecord* port)
{
    return port != nullptr ? TbGetPortDC(TbGetWindowPort(port)) : nullptr;
}

// A dotted line of every other pixel.
void DottedLine(NativeDCRef dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Draws vertical or horizontal lines only: with different x values the line runs along y0 and
    // y1 is not used. The end pixel is left out.
    if (x0 == x1)
        for (int32_t y = std::min(y0, y1); y < std::max(y0, y1); ++y) {
            // The dots follow the sum of the coordinates, not the distance from the start, so
            // lines that meet share one pattern: at x 10, the rows 4, 6 and 8 get a dot.
            if (((x0 + y) & 1) == 0)
                (void)NativeDCSetPixel(dc, x0, y, kLineGrey);   // drawing on a device context always goes through
        }
    else
        for (int32_t x = std::min(x0, x1); x < std::max(x0, x1); ++x) {
            if (((x + y0) & 1) == 0)
                (void)NativeDCSetPixel(dc, x, y0, kLineGrey);   // drawing on a device context always goes through
        }
}

void FillRect(NativeDCRef dc, const Rect& r, NativeColor colour)
{
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    // The rectangle's right and bottom are outside it; the device context's
    // fill takes the last pixels inside. Drawing on a device context always
    // goes through.
    (void)NativeDCFillRectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1, brush);
    NativeBrushDelete(brush);
}

void Line(NativeDCRef dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, NativeColor colour)
{
    NativePenRef pen = NativePenCreate(1, colour, nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
    // The old pen is selected back before the new one is deleted, since a pen must not be deleted
    // while a device context uses it.
    NativePenRef old = NativeDCSelectPen(dc, pen);
    NativeDCMoveTo(dc, x0, y0, nullptr, nullptr);
    (void)NativeDCLineTo(dc, x1, y1);   // drawing on a device context always goes through
    (void)NativeDCSelectPen(dc, old);   // drawing on a device context always goes through
    NativePenDelete(pen);
}

} // namespace

// --- construction ---

ATreeView_Mac::ATreeView_Mac(bool windowsLook) : fWindowsLook(windowsLook), fIndent(windowsLook ? 20 : 16)
{
}

ATreeView_Mac::~ATreeView_Mac()
{
    // An edit still open goes with the tree, its owner not asked.
    fEditor.reset();
    // Redrawing is suspended for good, so nothing the owner does on a deletion notice draws the
    // tree while it is being taken apart.
    SetRedraw(false);
    // The items go one by one, so with kTreeReportDeletions the owner still hears of each and can
    // free its data.
    DeleteItem(kNoTreeItem);
    if (fFont != nullptr)
        NativeFontDelete(fFont);
}

bool ATreeView_Mac::Init(TbWindowRecord* port)
{
    // A tree without its font draws in the system one.
    (void)ATreeView::Init(port);
    // The row height depends on the style as well as the font, so the style must be set before
    // this.
    MakeFont();
    return true;
}

// Makes the font from the size and style fields, measures it in a memory device context and
// derives the row height. When measuring fails, the ascent and descent keep the values they had.
void ATreeView_Mac::MakeFont()
{
    if (fFont != nullptr)
        NativeFontDelete(fFont);
    NativeFontDescription description;
    description.height = -fFontSize;
    description.weight = (fFontStyle & 1) != 0 ? 700 : 400;
    description.italic = (fFontStyle & 2) != 0 ? 1 : 0;
    description.underline = (fFontStyle & 4) != 0 ? 1 : 0;
    std::strncpy(description.faceName, kFontFace, kNativeFontFaceNameMax);
    fFont = NativeFontCreate(description);
    NativeDCRef dc = NativeDCCreateMemory();
    NativeTextMetrics metrics{};
    if (dc != nullptr && fFont != nullptr) {
        // Selected only for measuring; the old font goes back before the context is deleted.
        NativeFontRef old = NativeDCSelectFont(dc, fFont);
        if (NativeDCGetTextMetrics(dc, &metrics)) {
            fAscent = metrics.ascent;
            fDescent = metrics.descent;
        }
        (void)NativeDCSelectFont(dc, old);   // drawing on a device context always goes through
    }
    if (dc != nullptr)
        NativeDCDelete(dc);
    int32_t height = fAscent + fDescent + metrics.externalLeading;
    // Editable labels get four more pixels a row, and LayOut moves the name down by two of them.
    // An ascent of 12 and a descent of 3 give 15, made even as 16; with editable labels 19 becomes
    // 20.
    if ((fStyle & kTreeEditableLabels) != 0)
        height += 4;
    if ((height & 1) != 0)
        ++height;
    // A row is at least as high as the button, and its height is never 0, which the divisions in
    // scrolling and hit testing need.
    fRowHeight = std::max(height, int32_t(16));
}

void ATreeView_Mac::SetFont(int16_t size, uint8_t style)
{
    // A size outside 1 to 127 changes nothing, the style included.
    if (size <= 0 || size > 127)
        return;
    // The open editor was set up with the old font's measures, so its text is handed over before
    // they change.
    EndEditing(false);
    fFontSize = size;
    fFontStyle = uint8_t(style & 0x07);
    MakeFont();
    ClampScroll();
    Redraw();
}

void ATreeView_Mac::SetBounds(const Rect& bounds)
{
    // The editor's rectangle was worked out from the old bounds, so the edit ends first. Apart
    // from that, nothing is redrawn here.
    EndEditing(false);
    ATreeView::SetBounds(bounds);
    ClampScroll();
}

Rect ATreeView_Mac::ContentRect() const
{
    // Two pixels inside the bounds, with the top and left then raised to even numbers: bounds from
    // 11 give 13, then 14.
    Rect content = {int16_t(fBounds.top + 2), int16_t(fBounds.left + 2), int16_t(fBounds.bottom - 2),
        int16_t(fBounds.right - 2)};
    if ((content.top & 1) != 0)
        ++content.top;
    if ((content.left & 1) != 0)
        ++content.left;
    // Very small bounds give an empty rectangle and not one turned inside out.
    content.bottom = std::max(content.bottom, content.top);
    content.right = std::max(content.right, content.left);
    if (HasScrollBar())
        content.right = std::max(content.left, int16_t(fBounds.right - kScrollBarWidth - 2));
    return content;
}

bool ATreeView_Mac::HasScrollBar() const
{
    // Works from the bounds and not from ContentRect, which calls this method. The 4 is the
    // content's margin, above and below. Bounds 100 high leave 96: six rows of 16 fit, a seventh
    // brings the bar, if the tree is wider than 32 pixels.
    const int32_t height = fBounds.bottom - fBounds.top - 4;
    return fRowHeight > 0 && height > 0 && fVisibleCount * fRowHeight > height
        && fBounds.right - fBounds.left > 2 * kScrollBarWidth;
}

Rect ATreeView_Mac::ScrollBarRect() const
{
    return Rect{fBounds.top, int16_t(fBounds.right - kScrollBarWidth), fBounds.bottom, fBounds.right};
}

// --- items ---

bool ATreeView_Mac::IsUsed(int32_t item) const
{
    // The check for item numbers that come from outside or were held across a notification. A
    // freed index is given out again, so an old number may pass and name another item.
    return item >= 0 && item < int32_t(fItems.size()) && fItems[size_t(item)].parent != kFreeRecord;
}

// Stores a copy and returns its index as the key. A negative length counts as empty.
int32_t ATreeView_Mac::AddText(const char* text, int16_t length)
{
    fTexts.emplace_back(std::string(text, size_t(std::max<int16_t>(length, 0))));
    return int32_t(fTexts.size()) - 1;
}

void ATreeView_Mac::RemoveText(int32_t key)
{
    // The text is emptied but its place stays, because the other keys are indices into the same
    // array.
    if (key >= 0 && key < int32_t(fTexts.size()))
        fTexts[size_t(key)].reset();
}

int32_t ATreeView_Mac::Depth(int32_t item) const
{
    int32_t depth = 0;
    // Counts the steps up to the top level: a top-level item has depth 0, its child 1.
    for (int32_t p = fItems[size_t(item)].parent; p >= 0; p = fItems[size_t(p)].parent)
        ++depth;
    return depth;
}

bool ATreeView_Mac::HasChildren(int32_t item) const
{
    const Item& record = fItems[size_t(item)];
    // Declared children count before any is inserted, so the item gets its button and the owner
    // can supply them when it is expanded.
    return record.firstChild != -1 || (record.flags & kDeclared) != 0;
}

int32_t ATreeView_Mac::InsertItem(int32_t parent, int32_t after, const TreeItemInfo& info)
{
    const int32_t visibleBefore = fVisibleCount;
    // Ending an edit calls the owner, which may insert or delete items, so the two numbers are
    // checked after it.
    EndEditing(false);
    if ((parent != -1 && !IsUsed(parent)) || (after != -1 && !IsUsed(after)))
        return -1;
    // A sibling under another parent is ignored, and the item becomes the parent's first child.
    if (after != -1 && fItems[size_t(after)].parent != parent)
        after = -1;
    int32_t item = -1;
    // The lowest free record is taken before the array grows.
    for (size_t i = 0; i < fItems.size() && item < 0; ++i)
        if (fItems[i].parent == kFreeRecord)
            item = int32_t(i);
    if (item < 0) {
        // Growing may move the whole array, so a reference into it must not be taken before this
        // point.
        fItems.emplace_back();
        item = int32_t(fItems.size()) - 1;
    }
    Item record;
    record.parent = parent;
    // Without a text the key is -1, and NameOf asks the owner for the name each time it is needed.
    record.nameKey = info.text != nullptr ? AddText(info.text, info.textLength) : -1;
    // A value is stored only in the two-column style; in another style it is dropped.
    record.valueKey = info.value != nullptr && (fStyle & kTreeTwoColumns) != 0 ? AddText(info.value, info.valueLength) : -1;
    if (after == -1) {
        // The head of the sibling list, of the top level or of the parent; writing through the
        // reference puts the item first.
        int32_t& first = parent == -1 ? fFirstTop : fItems[size_t(parent)].firstChild;
        record.next = first;
        first = item;
    } else {
        record.next = fItems[size_t(after)].next;
        fItems[size_t(after)].next = item;
    }
    // An item can be inserted expanded; the owner gets no kExpanding notice for it.
    if ((info.flags & kTreeItemExpanded) != 0)
        record.flags |= kExpanded;
    if ((info.flags & kTreeItemNoValue) != 0)
        record.flags |= kNoValue;
    if ((info.flags & (kTreeItemHasChildren | kTreeItemChildrenDeclared)) != 0)
        record.flags |= kDeclared;
    record.data = info.data;
    record.iconExpanded = info.iconExpanded;
    record.iconCollapsed = info.iconCollapsed;
    fItems[size_t(item)] = record;
    // Visible when at the top level or under a parent both expanded and visible. During a
    // kExpanding notice the parent is not yet marked expanded, so children inserted then stay
    // hidden until ExpandItem marks and counts them.
    if (parent == -1
        || ((fItems[size_t(parent)].flags & kExpanded) != 0 && (fItems[size_t(parent)].flags & kVisible) != 0)) {
        fItems[size_t(item)].flags |= kVisible;
        ++fVisibleCount;
    }
    if (fVisibleCount != visibleBefore)
        ClampScroll();
    return item;
}

void ATreeView_Mac::DeleteItem(int32_t item)
{
    EndEditing(false);
    if (item == kNoTreeItem) {
        // Each call unlinks the first top-level item with its subtree, so the loop ends; clearing
        // the arrays afterwards starts item numbers and text keys again from 0.
        while (fFirstTop != -1)
            DeleteItem(fFirstTop);
        fItems.clear();
        fTexts.clear();
        fVisibleCount = 0;
        fScrollOffset = 0;
        return;
    }
    if (!IsUsed(item))
        return;
    // The children go first, so the owner hears of them before their parent and no record is left
    // with a freed parent.
    DeleteChildren(item);
    // Sent while the record is still whole, so the owner can read the item and its data.
    if ((fStyle & kTreeReportDeletions) != 0)
        NotifyWithData(TreeMessage::kDeleting, item);
    // Taken only after the notice, in which the owner may insert items and so move the array.
    Item& record = fItems[size_t(item)];
    int32_t& first = record.parent == -1 ? fFirstTop : fItems[size_t(record.parent)].firstChild;
    if (first == item) {
        first = record.next;
    } else {
        // Siblings are linked one way only, so the one before the item has to be searched for.
        for (int32_t s = first; s != -1; s = fItems[size_t(s)].next)
            if (fItems[size_t(s)].next == item) {
                fItems[size_t(s)].next = record.next;
                break;
            }
    }
    if ((record.flags & kVisible) != 0) {
        --fVisibleCount;
        ClampScroll();
    }
    RemoveText(record.nameKey);
    RemoveText(record.valueKey);
    // The index may soon belong to a new item, and a click on that one must not count as the
    // second click on this one.
    if (fLastClicked == item)
        fLastClicked = -1;
    // An empty record marks the place as free for the next insertion.
    record = Item();
}

int32_t ATreeView_Mac::CountItems() const
{
    // Items hidden under collapsed ones count too, unlike in fVisibleCount.
    return int32_t(std::count_if(fItems.begin(), fItems.end(), [](const Item& i) { return i.parent != kFreeRecord; }));
}

void ATreeView_Mac::FillInfo(int32_t item, TreeNotification* record)
{
    *record = TreeNotification();
    // An item not in use gives a record with the number alone. The text fields stay empty here;
    // the callers that need them fill them in.
    record->item = item;
    if (!IsUsed(item))
        return;
    const Item& i = fItems[size_t(item)];
    // kTreeItemHasChildren covers inserted and declared children alike, while
    // kTreeItemChildrenDeclared stands for the owner's declaration alone.
    record->info.flags = ((i.flags & kSelected) != 0 ? kTreeItemSelected : 0u)
        | ((i.flags & kExpanded) != 0 ? kTreeItemExpanded : 0u) | ((i.flags & kNoValue) != 0 ? kTreeItemNoValue : 0u)
        | (HasChildren(item) ? kTreeItemHasChildren : 0u) | ((i.flags & kDeclared) != 0 ? kTreeItemChildrenDeclared : 0u);
    record->info.data = i.data;
    record->info.iconExpanded = i.iconExpanded;
    record->info.iconCollapsed = i.iconCollapsed;
}

void ATreeView_Mac::NotifyWithData(TreeMessage message, int32_t item)
{
    TreeNotification record;
    FillInfo(item, &record);
    // The owner's answer matters only for the messages that ask.
    (void)Notify(message, &record);
    // The owner may have changed the data, which is taken back, or deleted the item, which is then
    // left alone.
    if (IsUsed(item))
        fItems[size_t(item)].data = record.info.data;
}

bool ATreeView_Mac::GetItem(int32_t item, TreeItemInfo* info)
{
    if (!IsUsed(item) || info == nullptr)
        return false;
    TreeNotification record;
    FillInfo(item, &record);
    const std::string name = NameOf(item);
    // The length comes in as the buffer's capacity and goes out as the number of bytes copied,
    // with no terminator. Without a buffer it comes back as 0, and a longer name is cut.
    if (info->text != nullptr && info->textLength > 0) {
        const auto length = int16_t(std::min<size_t>(name.size(), size_t(info->textLength)));
        std::memcpy(info->text, name.data(), size_t(length));
        record.info.textLength = length;
    }
    // The caller's own buffer pointers are put back, since the whole record is copied over the
    // caller's below.
    record.info.text = info->text;
    record.info.value = info->value;
    record.info.valueLength = 0;
    // Looked up after NameOf, whose call to the owner may have moved the array.
    const Item& i = fItems[size_t(item)];
    if ((fStyle & kTreeTwoColumns) != 0 && i.valueKey >= 0 && fTexts[size_t(i.valueKey)] && info->value != nullptr) {
        const std::string& value = *fTexts[size_t(i.valueKey)];
        record.info.valueLength = int16_t(std::min<size_t>(value.size(), size_t(std::max<int16_t>(info->valueLength, 0))));
        std::memcpy(info->value, value.data(), size_t(record.info.valueLength));
    }
    *info = record.info;
    return true;
}

void ATreeView_Mac::SetItem(int32_t item, const TreeItemInfo& info)
{
    EndEditing(false);
    if (!IsUsed(item))
        return;
    Item& i = fItems[size_t(item)];
    i.data = info.data;
    i.iconExpanded = info.iconExpanded;
    i.iconCollapsed = info.iconCollapsed;
    // Of the flags, the declaration of children is the only one taken over; selection and
    // expansion have their own methods.
    i.flags = (info.flags & kTreeItemChildrenDeclared) != 0 ? (i.flags | kDeclared) : (i.flags & ~kDeclared);
    // A value replaces a stored one only. In the same way, an item inserted without a text goes on
    // asking the owner for its name.
    if (info.value != nullptr && i.valueKey >= 0)
        fTexts[size_t(i.valueKey)] = std::string(info.value, size_t(std::max<int16_t>(info.valueLength, 0)));
    if (info.text != nullptr && i.nameKey >= 0)
        fTexts[size_t(i.nameKey)] = std::string(info.text, size_t(std::max<int16_t>(info.textLength, 0)));
    Redraw();
}

std::string ATreeView_Mac::NameOf(int32_t item)
{
    if (!IsUsed(item))
        return {};
    // A stored name is returned as it is. Otherwise the owner fills a buffer of 128 bytes, and an
    // answer of false gives an empty name. The callback may change the tree, so callers take their
    // references after this call.
    const Item& i = fItems[size_t(item)];
    if (i.nameKey >= 0 && fTexts[size_t(i.nameKey)])
        return *fTexts[size_t(i.nameKey)];
    char buffer[kTextBuffer] = {};
    TreeNotification record;
    FillInfo(item, &record);
    record.info.text = buffer;
    record.info.textLength = kTextBuffer;
    if (!Notify(TreeMessage::kTextsWanted, &record))
        return {};
    // The owner may declare children along with the text. FillInfo has already set
    // kTreeItemHasChildren for an item with inserted children, so that flag alone counts only when
    // there are none; otherwise a flag merely handed back would mark the item as declared.
    if (IsUsed(item) && (record.info.flags & (kTreeItemHasChildren | kTreeItemChildrenDeclared)) != 0
        && (fItems[size_t(item)].firstChild == -1 || (record.info.flags & kTreeItemChildrenDeclared) != 0))
        fItems[size_t(item)].flags |= kDeclared;
    // The length comes from the owner and is held to the buffer's size.
    return std::string(buffer, size_t(std::clamp<int32_t>(record.info.textLength, 0, kTextBuffer)));
}

int32_t ATreeView_Mac::GetNextItem(int32_t item, TreeRelation relation) const
{
    // -1 stands for the invisible root and is let through; a freed item has no relations.
    if (item != -1 && !IsUsed(item))
        return -1;
    switch (relation) {
    // The whole tree is put in order first, items under collapsed ones included. From -1 the
    // search starts at the first item, otherwise just after the given one, so feeding back each
    // result walks the selection.
    case TreeRelation::kNextSelected: {
        const std::vector<int32_t> order = [&] {
            // Tree order: depth first, siblings in order.
            std::vector<int32_t> all;
            std::vector<int32_t> pending;
            for (int32_t s = fFirstTop; s != -1; s = fItems[size_t(s)].next)
                pending.push_back(s);
            // The last entry is taken first, so siblings go in reversed: A with the children B and
            // C, followed by D, comes out as A, B, C, D.
            std::reverse(pending.begin(), pending.end());
            while (!pending.empty()) {
                const int32_t n = pending.back();
                pending.pop_back();
                all.push_back(n);
                std::vector<int32_t> children;
                for (int32_t c = fItems[size_t(n)].firstChild; c != -1; c = fItems[size_t(c)].next)
                    children.push_back(c);
                pending.insert(pending.end(), children.rbegin(), children.rend());
            }
            return all;
        }();
        auto it = item == -1 ? order.begin() : std::find(order.begin(), order.end(), item);
        if (item != -1 && it != order.end())
            ++it;
        for (; it != order.end(); ++it)
            if ((fItems[size_t(*it)].flags & kSelected) != 0)
                return *it;
        return -1;
    }
    case TreeRelation::kFirstChild:
        return item == -1 ? fFirstTop : fItems[size_t(item)].firstChild;
    case TreeRelation::kParent:
        return item == -1 ? -1 : fItems[size_t(item)].parent;
    case TreeRelation::kRoot:
        return fFirstTop;
    case TreeRelation::kNextSibling:
        return item == -1 ? fFirstTop : fItems[size_t(item)].next;
    case TreeRelation::kNextVisible:
    case TreeRelation::kPreviousVisible: {
        const std::vector<int32_t> visible = VisibleItems();
        if (visible.empty())
            return -1;
        if (item == -1)
            return relation == TreeRelation::kNextVisible ? visible.front() : -1;
        // An item hidden under a collapsed one has no visible neighbour, and the answer is -1.
        const auto it = std::find(visible.begin(), visible.end(), item);
        if (it == visible.end())
            return -1;
        if (relation == TreeRelation::kNextVisible)
            return it + 1 == visible.end() ? -1 : *(it + 1);
        return it == visible.begin() ? -1 : *(it - 1);
    }
    case TreeRelation::kDragItem:
        return fDragItem;
    case TreeRelation::kNextInWalk:
        // The walk follows the record numbers and not the order on screen; started at -1, it
        // reaches every item in use once if nothing changes meanwhile.
        for (int32_t i = item + 1; i < int32_t(fItems.size()); ++i)
            if (IsUsed(i))
                return i;
        return -1;
    case TreeRelation::kLastChild: {
        if (item == -1)
            return fFirstTop;
        int32_t last = -1;
        for (int32_t c = fItems[size_t(item)].firstChild; c != -1; c = fItems[size_t(c)].next)
            last = c;
        return last;
    }
    case TreeRelation::kPreviousSibling:
    default:
        return -1;
    }
}

// Lists the items in the order of their rows: the index in the result is the row number that
// drawing, hit testing and scrolling work with. It is built anew at each call.
std::vector<int32_t> ATreeView_Mac::VisibleItems() const
{
    std::vector<int32_t> visible;
    std::vector<int32_t> pending;
    for (int32_t s = fFirstTop; s != -1; s = fItems[size_t(s)].next)
        pending.push_back(s);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const int32_t n = pending.back();
        pending.pop_back();
        visible.push_back(n);
        // Children are entered only under an expanded item; the children of a collapsed one may be
        // expanded themselves and still have no row.
        if ((fItems[size_t(n)].flags & kExpanded) == 0)
            continue;
        std::vector<int32_t> children;
        for (int32_t c = fItems[size_t(n)].firstChild; c != -1; c = fItems[size_t(c)].next)
            children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return visible;
}

// --- expanding and collapsing ---

void ATreeView_Mac::MarkVisible(int32_t item)
{
    // Expects an item that is itself visible and expanded. A child already marked is not counted
    // again, and a collapsed child is marked but not entered.
    for (int32_t c = fItems[size_t(item)].firstChild; c != -1; c = fItems[size_t(c)].next) {
        if ((fItems[size_t(c)].flags & kVisible) == 0) {
            fItems[size_t(c)].flags |= kVisible;
            ++fVisibleCount;
        }
        if ((fItems[size_t(c)].flags & kExpanded) != 0)
            MarkVisible(c);
    }
}

void ATreeView_Mac::UnmarkSubtree(int32_t item)
{
    // Goes through the whole subtree but leaves the expanded flags, so expanding the item again
    // brings back the inner items as they were.
    for (int32_t c = fItems[size_t(item)].firstChild; c != -1; c = fItems[size_t(c)].next) {
        if ((fItems[size_t(c)].flags & kVisible) != 0) {
            fItems[size_t(c)].flags &= ~kVisible;
            --fVisibleCount;
        }
        UnmarkSubtree(c);
    }
}

void ATreeView_Mac::ExpandItem(int32_t item)
{
    if ((fItems[size_t(item)].flags & kExpanded) != 0)
        return;
    // The owner may insert the children now, or delete the item, hence the check after it.
    NotifyWithData(TreeMessage::kExpanding, item);
    if (!IsUsed(item))
        return;
    fItems[size_t(item)].flags |= kExpanded;
    // An item under a collapsed parent only remembers that it is expanded; its children are marked
    // when the parent opens.
    if ((fItems[size_t(item)].flags & kVisible) != 0)
        MarkVisible(item);
    ClampScroll();
}

void ATreeView_Mac::CollapseItem(int32_t item)
{
    if ((fItems[size_t(item)].flags & kExpanded) == 0)
        return;
    // The marks and the count are right before the owner hears of the collapse, so it may delete
    // the children in its callback.
    fItems[size_t(item)].flags &= ~kExpanded;
    UnmarkSubtree(item);
    ClampScroll();
    NotifyWithData(TreeMessage::kCollapsed, item);
}

void ATreeView_Mac::Expand(int32_t item, TreeExpansion operation)
{
    EndEditing(false);
    const auto apply = [&](int32_t i) {
        if (!IsUsed(i))
            return;
        // Looked up for each item, so toggling all of them opens the closed ones and closes the
        // open ones.
        const bool expanded = (fItems[size_t(i)].flags & kExpanded) != 0;
        if (operation == TreeExpansion::kExpand || (operation == TreeExpansion::kToggle && !expanded))
            ExpandItem(i);
        else
            CollapseItem(i);
    };
    if (item == kNoTreeItem) {
        // The root stands for the top-level items only. The next link is read after the call
        // because the owner may have changed the list, and the walk stops if the item itself was
        // deleted.
        for (int32_t s = fFirstTop; s != -1; s = IsUsed(s) ? fItems[size_t(s)].next : -1)
            apply(s);
    } else {
        apply(item);
    }
    Redraw();
}

// --- scrolling ---

int32_t ATreeView_Mac::RowsPerPage() const
{
    const Rect content = ContentRect();
    // Whole rows only: 100 pixels with rows of 16 make 6. At least 1, so that paging moves and the
    // scroll limit stays sensible in a tiny tree.
    return std::max(int32_t(1), (content.bottom - content.top) / fRowHeight);
}

void ATreeView_Mac::ClampScroll()
{
    // With 20 visible rows and 6 a page the first row can be at most 14, an offset of 224 at 16
    // pixels a row. Nothing is redrawn; that is left to the caller.
    const int32_t maximum = std::max(int32_t(0), fVisibleCount - RowsPerPage());
    fScrollOffset = std::clamp(fScrollOffset, int32_t(0), maximum * fRowHeight);
}

void ATreeView_Mac::MouseWheel(int32_t delta, uint16_t)
{
    // A positive delta moves towards the top, one row for each unit.
    fScrollOffset -= delta * fRowHeight;
    ClampScroll();
    Redraw();
}

void ATreeView_Mac::ScrollIntoView(int32_t item)
{
    const std::vector<int32_t> visible = VisibleItems();
    const auto it = std::find(visible.begin(), visible.end(), item);
    if (it == visible.end())
        return;
    // Scrolls no further than needed. With rows 2 to 7 showing, row 10 makes row 5 the first, so
    // that row 10 is the last on the page; a row already showing moves nothing.
    const int32_t row = int32_t(it - visible.begin());
    const int32_t first = fScrollOffset / fRowHeight;
    if (row < first)
        fScrollOffset = row * fRowHeight;
    else if (row >= first + RowsPerPage())
        fScrollOffset = (row - RowsPerPage() + 1) * fRowHeight;
    ClampScroll();
}

void ATreeView_Mac::ShowItem(int32_t item, bool beginEditing)
{
    if (!IsUsed(item))
        return;
    // Scrolling comes before editing, because the editor's rectangle is worked out from the scroll
    // offset.
    ScrollIntoView(item);
    Redraw();
    // A label that cannot be edited is only shown.
    if (beginEditing)
        (void)BeginEditing(item);
}

// --- layout and drawing ---

int32_t ATreeView_Mac::TextWidth(const std::string& text) const
{
    NativeDCRef dc = NativeDCCreateMemory();
    // Without a device context or a font, a width of 7 pixels a character is assumed, so that the
    // layout still works.
    if (dc == nullptr || fFont == nullptr) {
        if (dc != nullptr)
            NativeDCDelete(dc);
        return int32_t(text.size()) * 7;
    }
    NativeFontRef old = NativeDCSelectFont(dc, fFont);
    // Measures the first 128 characters at most, the same part that DrawRow draws.
    const std::u16string units = Units(text.substr(0, kTextBuffer));
    int32_t width = 0;
    int32_t height = 0;
    // Drawing on a device context always goes through.
    (void)NativeDCGetTextExtent(dc, reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()), &width,
        &height);
    (void)NativeDCSelectFont(dc, old);   // drawing on a device context always goes through
    NativeDCDelete(dc);
    return width;
}

// Works out the boxes of one row from its bottom edge. Drawing, hit testing and the label editor
// all use it, so a change here moves what is seen and what is clicked together.
ATreeView_Mac::RowBoxes ATreeView_Mac::LayOut(int32_t item, int32_t rowBottom, const std::string& name) const
{
    const Rect content = ContentRect();
    const int32_t depth = Depth(item);
    const int32_t top = rowBottom - fRowHeight;
    RowBoxes boxes;
    // The Windows look indents the button with the depth. The toolbox look keeps the buttons in
    // one column and indents the name alone: at depth 2 with an indent of 16 and content from 2,
    // the button is at 5 and the name at 5 + 20 + 32 = 57.
    const int32_t buttonLeft = content.left + 3 + (fWindowsLook ? depth * fIndent : 0);
    boxes.button = {int16_t(top), int16_t(buttonLeft), int16_t(top + kButtonSize), int16_t(buttonLeft + kButtonSize)};
    int32_t nameLeft = (fStyle & kTreeNoButtons) != 0 ? content.left + 3 : buttonLeft + 20;
    if (!fWindowsLook)
        nameLeft += depth * fIndent;
    const Item& i = fItems[size_t(item)];
    const int32_t icon = (i.flags & kExpanded) != 0 ? i.iconExpanded : i.iconCollapsed;
    // An icon moves the name 20 pixels on and takes the gap: with the name moved from 57 to 77,
    // the icon's box runs from 57 to 73.
    if (icon > 0 && (fStyle & kTreeIcons) != 0)
        nameLeft += 20;
    const int32_t nameTop = top + ((fStyle & kTreeEditableLabels) != 0 ? 2 : 0) + (fRowHeight - fAscent - fDescent) / 2;
    int32_t right = nameLeft + TextWidth(name) + 2;
    // An empty name keeps a box 5 pixels wide that can still be clicked. The content's edge is
    // applied last and wins over that minimum.
    right = std::max(right, nameLeft + 5);
    right = std::min(right, int32_t(content.right) - 2);
    boxes.name = {int16_t(nameTop), int16_t(nameLeft), int16_t(nameTop + fAscent + fDescent), int16_t(right)};
    boxes.icon = {int16_t(top), int16_t(nameLeft - 20), int16_t(top + 16), int16_t(nameLeft - 4)};
    return boxes;
}

void ATreeView_Mac::Redraw()
{
    // The methods that change the tree draw through here, so a suspension holds them back; Draw
    // itself does not look at it.
    if (DrawingOn())
        Draw();
}

void ATreeView_Mac::Draw()
{
    NativeDCRef dc = PortDC(fPort);
    if (dc == nullptr)
        return;
    FillRect(dc, fBounds, kWhite);
    const Rect content = ContentRect();
    const std::vector<int32_t> visible = VisibleItems();
    // The row drawn at the top; the offset is divided by the row height, as in HitTest, so that
    // the two agree.
    const int32_t first = fScrollOffset / fRowHeight;
    for (int32_t row = first; row < int32_t(visible.size()); ++row) {
        const int32_t bottom = content.top + (row - first + 1) * fRowHeight;
        // A row that would cross the bottom edge is left out, not cut.
        if (bottom > content.bottom)
            break;
        DrawRow(visible[size_t(row)], bottom);
    }
    // The editor and the scroll bar are drawn in the current port, so the tree's own is set for
    // them and the caller's put back. They come after the rows and cover them.
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(fPort));
    DrawEditor();
    DrawScrollBar();
    TbSetPort(saved);
    TbWindowDrawn(fPort);
}

void ATreeView_Mac::DrawRow(int32_t item, int32_t rowBottom)
{
    NativeDCRef dc = PortDC(fPort);
    // Asked for first, since the owner's callback may insert items and move the array to which the
    // reference below points.
    const std::string fullName = NameOf(item);
    const RowBoxes boxes = LayOut(item, rowBottom, fullName);
    const Item& i = fItems[size_t(item)];
    const int32_t top = rowBottom - fRowHeight;
    if ((fStyle & kTreeNoButtons) == 0) {
        const int32_t centre = boxes.button.left + 7;
        if (fWindowsLook) {
            // The connecting lines: up to the previous sibling, down to the
            // next, across to the name; every ancestor with a sibling below
            // carries its line through the row.
            const bool firstTop = item == fFirstTop;
            // The very first item has nothing above it, so its line begins at the button's middle,
            // 8 pixels down; an item with no sibling below ends its line there.
            const int32_t lineTop = firstTop ? top + 8 : top;
            const int32_t lineBottom = i.next != -1 ? top + fRowHeight : top + 8;
            if (lineBottom > lineTop)
                DottedLine(dc, centre, lineTop, centre, lineBottom);
            DottedLine(dc, centre, top + 8, centre + 9, top + 8);
            int32_t column = centre;
            for (int32_t a = i.parent; a >= 0; a = fItems[size_t(a)].parent) {
                // One indent to the left is the parent's own button column, two the grandparent's,
                // and so on up to the top level.
                column -= fIndent;
                if (fItems[size_t(a)].next != -1)
                    DottedLine(dc, column, top, column, top + fRowHeight);
            }
        }
        // The buttons are drawn here rather than taken from the icons of
        // the program's resources: their look is the tree's own, and the
        // toolkit ships no icons for them.
        if (HasChildren(item)) {
            const bool expanded = (i.flags & kExpanded) != 0;
            if (fWindowsLook) {
                // The boxed button: a plus when collapsed, a minus when expanded.
                const Rect box = {int16_t(top + 4), int16_t(centre - 4), int16_t(top + 13), int16_t(centre + 5)};
                FillRect(dc, box, kWhite);
                Line(dc, box.left, box.top, box.right - 1, box.top, kLineGrey);
                Line(dc, box.right - 1, box.top, box.right - 1, box.bottom - 1, kLineGrey);
                Line(dc, box.right - 1, box.bottom - 1, box.left, box.bottom - 1, kLineGrey);
                Line(dc, box.left, box.bottom - 1, box.left, box.top, kLineGrey);
                Line(dc, centre - 2, top + 8, centre + 3, top + 8, kBlack);
                if (!expanded)
                    Line(dc, centre, top + 6, centre, top + 11, kBlack);
            } else {
                // The triangle: pointing right when collapsed, down when
                // expanded; pressed with the mouse inside, white on its
                // black box.
                const bool pressed = fPressedButton == item && fPressedInside;
                if (pressed)
                    FillRect(dc, boxes.button, kBlack);
                const NativeColor ink = pressed ? kWhite : kBlack;
                // Five lines, each shorter than the last by a pixel at both ends, with spans of 9,
                // 7, 5, 3 and 1, make the triangle.
                for (int32_t k = 0; k < 5; ++k) {
                    if (expanded)
                        Line(dc, centre - 4 + k, top + 6 + k, centre + 5 - k, top + 6 + k, ink);
                    else
                        Line(dc, centre - 2 + k, top + 4 + k, centre - 2 + k, top + 13 - k, ink);
                }
            }
        }
    }
    const Rect content = ContentRect();
    // The name, shortened with three periods when it does not fit its box.
    std::string name = fullName.substr(0, kTextBuffer);
    // LayOut makes the box two pixels wider than the text, so the name is shortened only when the
    // content's edge has cut the box.
    const int32_t room = boxes.name.right - boxes.name.left - 2;
    if (TextWidth(name) > room) {
        const int32_t limit = room - 3 * TextWidth(".");
        // Characters go from the end until the rest and the periods fit. In a very narrow box all
        // of them go and the periods alone remain, clipped at the content's edge.
        while (!name.empty() && TextWidth(name) > limit)
            name.pop_back();
        name += "...";
    }
    const bool highlighted = (i.flags & kSelected) != 0;
    if (highlighted)
        FillRect(dc, boxes.name, LookColour(kLookHighlightBack, kHighlight));
    // The font, back mode and colour found here are put back after the text, because the device
    // context belongs to the window's port and not to the tree.
    NativeFontRef old = NativeDCSelectFont(dc, fFont);
    const NativeBackMode oldMode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const NativeColor oldColour
        = NativeDCSetTextColor(dc, highlighted ? LookColour(kLookHighlightText, kWhite) : kBlack);
    const std::u16string units = Units(name);
    // Drawing on a device context always goes through.
    (void)NativeDCIntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    // Drawing on a device context always goes through.
    (void)NativeDCTextOut(dc, boxes.name.left + 1, boxes.name.top, reinterpret_cast<const uint16_t*>(units.data()),
        int32_t(units.size()));
    (void)NativeDCSelectClipRegion(dc, nullptr);   // drawing on a device context always goes through
    (void)NativeDCSetTextColor(dc, oldColour);   // drawing on a device context always goes through
    (void)NativeDCSetBackMode(dc, oldMode);   // drawing on a device context always goes through
    (void)NativeDCSelectFont(dc, old);   // drawing on a device context always goes through
    if (highlighted && fWindowsLook) {
        // The dotted focus frame around the highlight.
        const Rect f = {int16_t(boxes.name.top), int16_t(boxes.name.left - 1), int16_t(boxes.name.bottom + 1),
            int16_t(boxes.name.right + 1)};
        DottedLine(dc, f.left, f.top, f.right, f.top);
        DottedLine(dc, f.left, f.bottom - 1, f.right, f.bottom - 1);
        DottedLine(dc, f.left, f.top, f.left, f.bottom);
        DottedLine(dc, f.right - 1, f.top, f.right - 1, f.bottom);
    }
}

// --- mouse ---

int32_t ATreeView_Mac::HitTest(Point where, TreePart* part) const
{
    TreePart found = TreePart::kElsewhere;
    int32_t hit = -1;
    const Rect content = ContentRect();
    if (Inside(where, fBounds) && Inside(where, content)) {
        const std::vector<int32_t> visible = VisibleItems();
        // The rows scrolled away plus the rows above the point: with an offset of 32, rows of 16
        // and a point 20 pixels down, 2 + 1 = row 3. Below the last item there is no hit.
        const int32_t row = fScrollOffset / fRowHeight + (where.v - content.top) / fRowHeight;
        if (row >= 0 && row < int32_t(visible.size())) {
            const int32_t item = visible[size_t(row)];
            const int32_t bottom = content.top + (row - fScrollOffset / fRowHeight + 1) * fRowHeight;
            auto* self = const_cast<ATreeView_Mac*>(this);   // names may come from the owner
            const RowBoxes boxes = LayOut(item, bottom, self->NameOf(item));
            const Item& i = fItems[size_t(item)];
            const int32_t icon = (i.flags & kExpanded) != 0 ? i.iconExpanded : i.iconCollapsed;
            // Only the horizontal position is compared, so a part is hit over the whole height of
            // its row. In the button's column an item without children gives no hit at all.
            if ((fStyle & kTreeNoButtons) == 0 && where.h >= boxes.button.left && where.h < boxes.button.right) {
                if (HasChildren(item)) {
                    hit = item;
                    found = TreePart::kButton;
                }
            } else if (where.h >= boxes.name.left && where.h < boxes.name.right) {
                hit = item;
                found = TreePart::kName;
            } else if (icon > 0 && (fStyle & kTreeIcons) != 0 && where.h >= boxes.icon.left
                && where.h < boxes.icon.right) {
                hit = item;
                found = TreePart::kIcon;
            }
        }
    }
    if (part != nullptr)
        *part = found;
    return hit;
}

int32_t ATreeView_Mac::FirstSelected() const
{
    return GetNextItem(-1, TreeRelation::kNextSelected);
}

// The item must be one in use. The answer is true when it ends up as the only selected item.
bool ATreeView_Mac::SelectItem(int32_t item, uint16_t modifiers)
{
    Item& record = fItems[size_t(item)];
    // The Command key in a tree with multiple selection switches the one item and leaves the
    // others; in any other case the item replaces the whole selection.
    if ((fStyle & kTreeMultipleSelection) != 0 && (modifiers & kTbCommandKeyModifier) != 0) {
        if ((record.flags & kSelected) != 0) {
            record.flags &= ~(kSelected | kOnValue);
            return false;
        }
        record.flags |= kSelected;
        for (size_t i = 0; i < fItems.size(); ++i)
            if (int32_t(i) != item && fItems[i].parent != kFreeRecord && (fItems[i].flags & kSelected) != 0)
                return false;
        return true;
    }
    for (Item& other : fItems)
        other.flags &= ~(kSelected | kOnValue);
    record.flags |= kSelected;
    return true;
}

bool ATreeView_Mac::Click(Point where, uint16_t modifiers, uint32_t ticks, bool* dragStarted)
{
    if (dragStarted != nullptr)
        *dragStarted = false;
    // The scroll bar is tried first, then an open editor, then the items. A click on the bar
    // leaves the selection and the last clicked item as they are.
    if (HasScrollBar() && Inside(where, ScrollBarRect())) {
        EndEditing(false);
        ClickScrollBar(where);
        return false;
    }
    if (fEditor != nullptr) {
        const Rect editor = fEditor->viewRect;
        // One pixel above and below still belongs to the editor. A click elsewhere ends the edit,
        // its text kept unless the owner objects, and then goes on as an ordinary click.
        if (Inside(where, Rect{int16_t(editor.top - 1), editor.left, int16_t(editor.bottom + 1), editor.right})) {
            TbTextEditClick(where, (modifiers & kTbShiftKeyModifier) != 0, fEditor.get());
            Redraw();
            return false;
        }
        EndEditing(false);
    }
    TreePart part = TreePart::kElsewhere;
    const int32_t item = HitTest(where, &part);
    bool doubleClick = false;
    bool armed = false;
    if (item == -1) {
        // A click beside the items clears the selection; two quick ones there are reported as a
        // double click.
        for (Item& other : fItems)
            other.flags &= ~(kSelected | kOnValue);
        doubleClick = fLastClicked == kBackground && ticks - fLastClickTicks < TbGetDoubleClickTime();
        fLastClicked = kBackground;
        // After a double click the time is set 100 ticks back, so that a quick third click does
        // not make another one with the second.
        fLastClickTicks = doubleClick ? ticks - 100 : ticks;
    } else if (part == TreePart::kButton) {
        // The toolbox look's button acts only when released inside it; the
        // Windows look's at once, the press then followed to its release.
        if (fWindowsLook || TrackExpandButton(item))
            Expand(item, TreeExpansion::kToggle);
        if (fWindowsLook)
            while (TbHasInputSource() && TbMouseStillDown())
                TbPumpInput(1);
        // The next click then counts as a first one, so quick clicks on a button toggle it and
        // never make a double click.
        fLastClicked = -1;
    } else if ((fStyle & kTreeSelectable) != 0) {
        // The item must still be selected: one deselected since the last click is selected anew
        // rather than edited.
        const bool same = fLastClicked == item && (fItems[size_t(item)].flags & kSelected) != 0;
        // Three cases: a quick second click is a double click, a click on another item selects it,
        // and a slow second click prepares an edit, unless it falls on the icon.
        if (same && ticks - fLastClickTicks < TbGetDoubleClickTime())
            doubleClick = true;
        else if (!same)
            (void)SelectItem(item, modifiers);   // an item out of range selects nothing
        else
            armed = part != TreePart::kIcon;
        fLastClicked = item;
        fLastClickTicks = doubleClick ? ticks - 100 : ticks;
        Redraw();
        // While the button stays down after a single press, a move of the
        // mouse or a hold longer than the drag delay starts a drag of the
        // item (and no edit); a double click waits for the release.
        if (!doubleClick && WaitForDragOrRelease()) {
            // Kept for the owner, which gets it through GetNextItem with kDragItem.
            fDragItem = item;
            if (dragStarted != nullptr)
                *dragStarted = true;
            armed = false;
        }
    }
    Redraw();
    // A second, slow click on the selected name edits it once released.
    if (armed)
        // An item that cannot be edited stays selected.
        (void)BeginEditing(item);
    return doubleClick;
}

// Follows the mouse while the button is down and shows the triangle pressed only while the mouse
// is over it. The answer is whether the release came inside.
bool ATreeView_Mac::TrackExpandButton(int32_t item)
{
    if (!TbMouseStillDown())
        return true;   // a click already released: at its own place
    fPressedButton = item;
    fPressedInside = true;
    Redraw();
    bool inside = true;
    while (TbHasInputSource()) {
        TbPumpInput(1);
        Point now{};
        TbGetMouse(&now);
        TreePart part = TreePart::kElsewhere;
        inside = HitTest(now, &part) == item && part == TreePart::kButton;
        // Redraws only when the mouse crosses the button's edge, not at each turn of the loop.
        if (inside != fPressedInside) {
            fPressedInside = inside;
            Redraw();
        }
        if (!TbMouseStillDown())
            break;
    }
    // Cleared before the last redraw, so that the triangle is no longer drawn as pressed.
    fPressedButton = -1;
    fPressedInside = false;
    Redraw();
    return inside;
}

// True when a drag should start. Any move counts, even one of a single pixel, and so does a hold
// of more than 30 ticks; a release without a move is a plain click.
bool ATreeView_Mac::WaitForDragOrRelease()
{
    if (!TbMouseStillDown())
        return false;
    Point start{};
    TbGetMouse(&start);
    const uint32_t pressed = TbTickCount();
    while (TbHasInputSource()) {
        TbPumpInput(1);
        // A move that came with the release still counts as a drag.
        Point now{};
        TbGetMouse(&now);
        if (now.h != start.h || now.v != start.v)
            return true;
        if (!TbMouseStillDown())
            return false;
        if (TbTickCount() - pressed > kDragDelayTicks)
            return true;
    }
    return false;
}

// --- keys ---

void ATreeView_Mac::TypeAhead(uint8_t key, uint32_t ticks)
{
    // Within the pause the key is added to the word. Beyond 15 characters it is dropped, though it
    // still renews the time.
    if (ticks - fTypedTicks < kTypeAheadTicks && !fTyped.empty()) {
        if (int32_t(fTyped.size()) < kTypeAheadLimit)
            fTyped.push_back(char(key));
    } else {
        fTyped.assign(1, char(key));
    }
    fTypedTicks = ticks;
    // A name the same as the typing wins; else the first name in the Mac
    // sorting order after it (case and diacritics matter only for ties).
    const std::string& wanted = fTyped;
    const auto length = [](const std::string& text) { return int16_t(text.size()); };
    int32_t found = -1;
    std::string foundName;
    // Runs over all items in use by record number, collapsed parts included, and asks the owner
    // for the names that are not stored.
    for (int32_t i = 0; i < int32_t(fItems.size()); ++i) {
        if (!IsUsed(i))
            continue;
        const std::string name = NameOf(i).substr(0, kTextBuffer);
        if (TbCompareText(name.data(), wanted.data(), length(name), length(wanted)) == 0) {
            found = i;
            break;
        }
        // Keeps the smallest name that sorts after the typing: "be" among Apple, Cat and Berry
        // gives Berry. When nothing sorts after it, the selection stays as it was.
        if (TbCompareTextOrder(name.data(), wanted.data(), length(name), length(wanted)) > 0
            && (found == -1
                || TbCompareTextOrder(name.data(), foundName.data(), length(name), length(foundName)) < 0)) {
            found = i;
            foundName = name;
        }
    }
    if (found == -1)
        return;
    // An item inside a closed one is not selected: the selection would
    // not show, and Return would edit a label out of sight.
    // Its ancestors open so that it shows.
    for (int32_t a = fItems[size_t(found)].parent; a >= 0; a = fItems[size_t(a)].parent)
        if ((fItems[size_t(a)].flags & kVisible) == 0 || (fItems[size_t(a)].flags & kExpanded) == 0)
            return;
    (void)SelectItem(found, 0);   // an item out of range selects nothing
    ScrollIntoView(found);
    Redraw();
}

bool ATreeView_Mac::KeyDown(uint8_t key, uint16_t modifiers, uint32_t ticks)
{
    // Two rounds: this switch deals with the label editor and the keys that open or close it; what
    // passes through it goes on to the tree below.
    switch (key) {
    case kEnterKey:
    case kReturnKey:
        // Return ends an open edit and keeps the text; without an edit it opens one on the first
        // selected item, scrolled into view first.
        if (fEditor != nullptr) {
            EndEditing(false);
            return true;
        }
        if (FirstSelected() != -1 && (fStyle & kTreeEditableLabels) != 0) {
            ScrollIntoView(FirstSelected());
            return BeginEditing(FirstSelected());
        }
        return false;
    case kEscapeKey:
        // Without an edit to give up, Escape is not taken and is left to the caller.
        if (fEditor == nullptr)
            return false;
        EndEditing(true);
        return true;
    case kHomeKey:
    case kEndKey:
    case kPageUpKey:
    case kPageDownKey:
        // These keys scroll the tree even during an edit, which ends first with its text kept.
        EndEditing(false);
        break;
    default:
        if (fEditor != nullptr) {
            // Tab is swallowed and neither typed into the label nor passed on.
            if (key == kTabKey)
                return true;
            if (key == kDeleteKey) {
                if (fEditor->selStart == fEditor->selEnd)
                    TbTextEditKey(kRightKey, fEditor.get());
                TbTextEditKey(kBackspaceKey, fEditor.get());
            } else {
                TbTextEditKey(key, fEditor.get());
            }
            // The editor widens with its text, within the column.
            const Rect grown = EditRect(fEditedItem);
            if (grown.right > grown.left)
                fEditor->viewRect = grown;
            Redraw();
            return true;
        }
        break;
    }
    // Read after the first switch, because ending an edit there calls the owner, which may change
    // the selection.
    const int32_t selected = FirstSelected();
    switch (key) {
    case kHomeKey:
        fScrollOffset = 0;
        Redraw();
        return true;
    case kEndKey: {
        const std::vector<int32_t> visible = VisibleItems();
        if (!visible.empty())
            ScrollIntoView(visible.back());
        Redraw();
        return true;
    }
    case kPageUpKey:
    case kPageDownKey:
        fScrollOffset += (key == kPageUpKey ? -1 : 1) * RowsPerPage() * fRowHeight;
        ClampScroll();
        Redraw();
        return true;
    default:
        break;
    }
    // Characters from 0x20 up select by typing, unless Command or Control is held; Shift does not
    // prevent it.
    const bool control = key < 0x20 || key == kDeleteKey;
    if (!control && (modifiers & (kTbCommandKeyModifier | kTbControlKeyModifier)) == 0) {
        TypeAhead(key, ticks);
        return true;
    }
    switch (key) {
    case kBackspaceKey:
    case kDeleteKey:
        // Without the style for it the key is not taken, and the caller may use it.
        if ((fStyle & kTreeDeleteKeys) == 0)
            return false;
        // The first selected item is asked for again after each deletion, because its subtree goes
        // with it and may have held other selected items.
        for (int32_t s = FirstSelected(); s != -1; s = FirstSelected())
            DeleteItem(s);
        Redraw();
        return true;
    case kLeftKey:
    case kRightKey:
        // Without Command, or with nothing selected, the key is taken but does nothing.
        if ((modifiers & kTbCommandKeyModifier) == 0 || selected == -1)
            return true;
        if (key == kLeftKey)
            CollapseItem(selected);
        else if (HasChildren(selected))
            ExpandItem(selected);
        Redraw();
        return true;
    case kUpKey:
    case kDownKey: {
        const std::vector<int32_t> visible = VisibleItems();
        if (visible.empty())
            return true;
        int32_t target = -1;
        // With no selection, or one hidden under a collapsed item, Up starts from the last row and
        // Down from the first.
        if (selected == -1 || (fItems[size_t(selected)].flags & kVisible) == 0) {
            target = key == kUpKey ? visible.back() : visible.front();
        } else {
            target = GetNextItem(selected, key == kUpKey ? TreeRelation::kPreviousVisible : TreeRelation::kNextVisible);
        }
        // At the top or bottom row the key is taken and the selection stays.
        if (target == -1)
            return true;
        (void)SelectItem(target, uint16_t(modifiers | kTbCommandKeyModifier));   // an item out of range selects nothing
        ScrollIntoView(target);
        Redraw();
        return true;
    }
    default:
        return false;
    }
}

// --- scroll bar ---

void ATreeView_Mac::DrawScrollBar()
{
    if (!HasScrollBar())
        return;
    const Rect bar = ScrollBarRect();
    ToolFillRect(bar, 0xE8E8E8);
    ToolFrameRect(bar, kLineGrey);
    const Rect up{bar.top, bar.left, int16_t(bar.top + kScrollBarWidth), bar.right};
    const Rect down{int16_t(bar.bottom - kScrollBarWidth), bar.left, bar.bottom, bar.right};
    for (const Rect& arrow : {up, down}) {
        ToolFillRect(Rect{int16_t(arrow.top + 1), int16_t(arrow.left + 1), int16_t(arrow.bottom - 1),
                         int16_t(arrow.right - 1)},
            kToolBackground);
        ToolFrameRect(arrow, kLineGrey);
    }
    const int32_t centre = (bar.left + bar.right) / 2;
    // Four lines, each wider by a pixel on both sides, make an arrow; the tip of the upper one
    // points up and that of the lower one down.
    for (int32_t k = 0; k < 4; ++k) {
        ToolLine(centre - k, up.top + 6 + k, centre + k, up.top + 6 + k, kBlack);
        ToolLine(centre - k, down.bottom - 7 - k, centre + k, down.bottom - 7 - k, kBlack);
    }
    const int32_t maximum = std::max(int32_t(0), fVisibleCount - RowsPerPage());
    // The way the thumb can travel: the bar's height without the two arrows and the thumb itself,
    // 16 pixels each.
    const int32_t track = bar.bottom - bar.top - 3 * kScrollBarWidth;
    // With nothing to scroll, or a bar too short for a thumb, the arrows stand alone.
    if (maximum <= 0 || track <= 0)
        return;
    // With a track of 100, at most 10 rows to scroll and row 5 at the top, the thumb begins 16 +
    // 50 = 66 pixels down. At the last page it touches the lower arrow.
    const int32_t offset = kScrollBarWidth + track * (fScrollOffset / fRowHeight) / maximum;
    const Rect thumb{int16_t(bar.top + offset), bar.left, int16_t(bar.top + offset + kScrollBarWidth), bar.right};
    ToolFillRect(Rect{int16_t(thumb.top + 1), int16_t(thumb.left + 1), int16_t(thumb.bottom - 1),
                     int16_t(thumb.right - 1)},
        kToolBackground);
    ToolFrameRect(thumb, kLineGrey);
}

void ATreeView_Mac::ClickScrollBar(Point where)
{
    const Rect bar = ScrollBarRect();
    const int32_t maximum = std::max(int32_t(0), fVisibleCount - RowsPerPage());
    const int32_t track = bar.bottom - bar.top - 3 * kScrollBarWidth;
    // The same sum as in DrawScrollBar; the two must change together, or clicks would miss the
    // thumb that is drawn.
    const int32_t thumbTop = bar.top + kScrollBarWidth
        + (maximum > 0 && track > 0 ? track * (fScrollOffset / fRowHeight) / maximum : 0);
    int32_t rows = 0;
    // The arrows move one row, the track above or below the thumb a page. A click on the thumb
    // moves nothing, and a step past either end is cut by ClampScroll.
    if (where.v < bar.top + kScrollBarWidth)
        rows = -1;
    else if (where.v >= bar.bottom - kScrollBarWidth)
        rows = 1;
    else if (where.v < thumbTop)
        rows = -RowsPerPage();
    else if (where.v >= thumbTop + kScrollBarWidth)
        rows = RowsPerPage();
    fScrollOffset += rows * fRowHeight;
    ClampScroll();
    Redraw();
}

// --- label editing ---

Rect ATreeView_Mac::EditRect(int32_t item)
{
    // An item without a row gives an empty rectangle, by which BeginEditing knows that it cannot
    // be edited.
    const std::vector<int32_t> visible = VisibleItems();
    const auto it = std::find(visible.begin(), visible.end(), item);
    if (it == visible.end())
        return Rect{0, 0, 0, 0};
    const Rect content = ContentRect();
    const int32_t row = int32_t(it - visible.begin()) - fScrollOffset / fRowHeight;
    const int32_t bottom = content.top + (row + 1) * fRowHeight;
    // With an editor open its current text is measured, not the stored name, so the rectangle
    // grows as the user types.
    const std::string text = fEditor != nullptr ? ToolTextEditText(*fEditor) : NameOf(item);
    const RowBoxes boxes = LayOut(item, bottom, text);
    Rect r = boxes.name;
    // Three pixels wider than the text, or two wider than the name's box if that is more, but
    // never past the content's edge.
    r.right = int16_t(std::min<int32_t>(std::max<int32_t>(r.left + TextWidth(text) + 3, r.right + 2), content.right - 2));
    r.right = std::max(r.right, r.left);
    return r;
}

// Opens the editor over the item's name with the whole name selected. False when the style, the
// owner or a lack of room forbids it.
bool ATreeView_Mac::BeginEditing(int32_t item)
{
    // One edit at a time: the text of an earlier one is handed over first. That calls the owner,
    // so the item is checked afterwards.
    EndEditing(false);
    if (!IsUsed(item) || (fStyle & kTreeEditableLabels) == 0)
        return false;
    TreeNotification record;
    FillInfo(item, &record);
    // Here the owner's answer of true forbids the edit; without a callback the edit is allowed.
    if (Notify(TreeMessage::kEditNameStarting, &record))
        return false;
    if (!IsUsed(item))
        return false;
    const std::string text = NameOf(item).substr(0, kLabelLimit);
    const Rect view = EditRect(item);
    if (view.right <= view.left)
        return false;
    // Far wider than the view, so that a long name stays on one line; the limit keeps the sum
    // within 16 bits.
    const Rect destination{view.top, view.left, view.bottom, int16_t(std::min<int32_t>(view.left + 32000, 32767))};
    fEditor = TbTextEditNew(destination, view, 0, this);
    if (fEditor == nullptr)
        return false;
    // The text must be laid out in the tree's own measures, so these fields are set before it is
    // inserted.
    fEditor->txFont = ToolDefaultFont();
    fEditor->txSize = fFontSize;
    fEditor->txFace = fFontStyle;
    fEditor->lineHeight = int16_t(fAscent + fDescent);
    fEditor->fontAscent = int16_t(fAscent);
    // Text past the record limit is dropped, as typing would.
    (void)TbTextEditInsert(text.data(), int32_t(text.size()), fEditor.get());
    // With everything selected, the first character typed replaces the old name.
    TbTextEditSetSelect(0, int32_t(text.size()), fEditor.get());
    TbTextEditActivate(fEditor.get());
    fEditedItem = item;
    Redraw();
    return true;
}

void ATreeView_Mac::EndEditing(bool cancel)
{
    if (fEditor == nullptr)
        return;
    // Taken out of the field before the owner is called: most methods that change the tree begin
    // by ending the edit, and a callback that uses them must find none open.
    TbTextEditHandle editor = std::move(fEditor);
    const int32_t item = fEditedItem;
    fEditedItem = -1;
    // A cancelled edit, or one whose item has been deleted, goes without the owner being asked.
    if (!cancel && IsUsed(item)) {
        std::string text = ToolTextEditText(*editor).substr(0, kLabelLimit);
        TreeNotification record;
        FillInfo(item, &record);
        record.info.text = text.data();
        record.info.textLength = int16_t(text.size());
        record.info.valueLength = kLabelLimit;
        // An answer of true means that the tree stores nothing, neither text nor data. Otherwise
        // the text is kept, but only for an item that has its own; a name supplied by the owner
        // stays with the owner.
        if (!Notify(TreeMessage::kEditEnded, &record) && IsUsed(item)) {
            Item& i = fItems[size_t(item)];
            i.data = record.info.data;
            i.flags = (record.info.flags & kTreeItemChildrenDeclared) != 0 ? (i.flags | kDeclared)
                                                                          : (i.flags & ~kDeclared);
            if (i.nameKey >= 0)
                fTexts[size_t(i.nameKey)] = text;
        }
    }
    TbTextEditDeactivate(editor.get());
    editor.reset();
    Redraw();
}

void ATreeView_Mac::DrawEditor()
{
    if (fEditor == nullptr)
        return;
    const Rect view = fEditor->viewRect;
    const Rect content = ContentRect();
    // The row's area from the editor to the content's edge, and a frame
    // two pixels outside the editor.
    FillRect(PortDC(fPort), Rect{int16_t(view.top - 2), int16_t(view.left - 2), int16_t(view.bottom + 2), content.right},
        kWhite);
    // Drawn after the white area, which hides the name that DrawRow has put under the editor.
    ToolFrameRect(Rect{int16_t(view.top - 2), int16_t(view.left - 2), int16_t(view.bottom + 2), int16_t(view.right + 2)},
        kBlack);
    ToolDrawTextEdit(*fEditor);
}

bool ATreeView_Mac::EditCommand(int32_t command)
{
    if (fEditor == nullptr)
        return false;
    const std::string text = ToolTextEditText(*fEditor);
    // Both offsets are held inside the text, and the end not before the start, because they are
    // used below to reach into the copy.
    const int32_t start = std::clamp<int32_t>(fEditor->selStart, 0, int32_t(text.size()));
    const int32_t end = std::clamp<int32_t>(fEditor->selEnd, start, int32_t(text.size()));
    switch (command) {
    case 0:
    case 1:
        // The selection goes to the clipboard (as text).
        if (end > start && (TbZeroScrap() != kTbNoErr
                               || TbPutScrap(end - start, kTextScrapType, text.data() + start) != kTbNoErr))
            return false;
        // Cut removes the text only after it has reached the clipboard; a failure there has
        // already returned and left the label whole.
        if (command == 0 && end > start)
            TbTextEditKey(kBackspaceKey, fEditor.get());
        break;
    case 2: {
        Handle scrap = TbNewHandle(0);
        if (scrap == nullptr)
            return false;
        const int32_t size = TbGetScrap(scrap, kTextScrapType);
        // The label after pasting may have 255 characters at most. With 250 of them and 10
        // selected, 15 fit and 16 are refused as a whole.
        if (size > 0 && end - start + kLabelLimit >= int32_t(text.size()) + size) {
            // Locked so that the block cannot move while the insertion reads from it through a
            // plain pointer.
            TbLockHandle(scrap);
            // Text past the record limit is dropped, as typing would.
            (void)TbTextEditInsert(*scrap, size, fEditor.get());
            TbUnlockHandle(scrap);
        }
        TbDisposeHandle(scrap);
        break;
    }
    case 3:
        if (end > start)
            TbTextEditKey(kBackspaceKey, fEditor.get());
        break;
    case 4:
        // An end beyond any possible label selects up to its last character.
        TbTextEditSetSelect(0, 32767, fEditor.get());
        break;
    default:
        break;
    }
    Redraw();
    return true;
}

bool ATreeView_Mac::AdjustCursor(Point where)
{
    if (fEditor == nullptr || !Inside(where, fEditor->viewRect))
        return false;
    // Cursor 1 is the toolbox's I-beam. Should it not load, the cursor stays as it is, but the
    // point still counts as the tree's own.
    Handle beam = TbGetCursor(1);
    if (beam != nullptr)
        TbSetCursor(beam);
    return true;
}

void ATreeView_Mac::SetFocus(bool focused)
{
    // Losing the focus ends the edit as Return does, with the text kept.
    if (!focused)
        EndEditing(false);
}

void ATreeView_Mac::SetRedraw(bool on)
{
    ATreeView::SetRedraw(on);
    // Only the call that lifts the last suspension draws, so many changes made in between show at
    // once.
    if (on && DrawingOn())
        Redraw();
}
