// The drawn tree view: rows of items with expand buttons, optional
// connecting lines and icons, drawn into a window's port; it holds its
// items, lays them out, scrolls them by whole rows, and answers clicks
// (selection, expand buttons, double clicks), keys (arrows, Home, End,
// pages, type-ahead, deletion) and the owner's requests. Two looks: the
// toolbox look (triangle buttons, 16 pixels a level, no lines) and the
// Windows look (boxed buttons, 20 pixels a level, dotted lines and a
// dotted frame around the highlight). Names the owner supplies on demand
// are asked for with the texts-wanted notification. A vertical scroll bar
// at the right edge shows while the rows overflow the content; a label is
// edited in place (a text-edit record over the name: Return commits it,
// Escape cancels it, a click elsewhere or a change of the items commits
// it). One thread.
#pragma once

#include "app/dialogs/ATreeView.h"

#include "platform/toolbox/TbTextEdit.h"

#include <optional>
#include <string>
#include <vector>

struct NativeFont;

// Where it departs from the tree of the other platform:
// - the second column (style 0x08): the values are kept and answered, but
//   no value box, column divider, divider strip, its cursor and drag
//   (message 7), value editing (message 3) or Left and Right between the
//   columns: no tree of this client asks for two columns (the debugger's
//   watch list, which would, is not part of it);
// - the scroll bar is drawn and tracked by the tree itself, not made as a
//   control of the port: a port here holds no native child control;
// - the label editor is always the toolbox text-edit record (no edit frame
//   for right-to-left text, which the client does not lay out).
class ATreeView_Mac : public ATreeView {
public:
    explicit ATreeView_Mac(bool windowsLook);
    ~ATreeView_Mac() override;

    int32_t InsertItem(int32_t parent, int32_t after, const TreeItemInfo& info) override;
    void SetBounds(const Rect& bounds) override;
    void Draw() override;
    void ShowItem(int32_t item, bool beginEditing) override;
    int32_t CountItems() const override;
    bool Click(Point where, uint16_t modifiers, uint32_t ticks, bool* dragStarted) override;
    void MouseWheel(int32_t delta, uint16_t modifiers) override;
    int32_t GetNextItem(int32_t item, TreeRelation relation) const override;
    int32_t HitTest(Point where, TreePart* part) const override;
    bool GetItem(int32_t item, TreeItemInfo* info) override;
    void SetItem(int32_t item, const TreeItemInfo& info) override;
    bool KeyDown(uint8_t key, uint16_t modifiers, uint32_t ticks) override;
    void DeleteItem(int32_t item) override;
    void SetRedraw(bool on) override;
    void Expand(int32_t item, TreeExpansion operation) override;
    int32_t GetIndent() const override { return fIndent; }
    void SetIndent(int32_t pixels) override { fIndent = pixels; }
    bool Init(TbWindowRecord* port) override;
    bool EditCommand(int32_t command) override;
    bool AdjustCursor(Point where) override;
    void SetFocus(bool focused) override;
    void SetFont(int16_t size, uint8_t style) override;
    int16_t FontSize() const { return fFontSize; }

    // Label editing: starts on the item's name (false when the style does
    // not allow it, the owner refuses, or the editor cannot be made); ends
    // with its text taken (or dropped when cancelled).
    bool BeginEditing(int32_t item);
    void EndEditing(bool cancel);
    int32_t EditedItem() const { return fEditor != nullptr ? fEditedItem : -1; }
    TbTextEditRecord* Editor() const { return fEditor.get(); }
    // Whether the scroll bar shows, and its rectangle.
    bool HasScrollBar() const;
    Rect ScrollBarRect() const;

    // Row metrics and the scroll position (a whole number of rows).
    int32_t RowHeight() const { return fRowHeight; }
    int32_t ScrollOffset() const { return fScrollOffset; }
    int32_t VisibleCount() const { return fVisibleCount; }
    Rect ContentRect() const;
    // The name as the tree shows it (stored or the owner's).
    std::string NameOf(int32_t item);

private:
    // Follows a press until the button comes up (false) or the mouse moves
    // or the press is held past the drag delay (true: a drag starts).
    bool WaitForDragOrRelease();
    // Follows a press on an item's expand button until the button comes
    // up; true when it came up inside the expand button.
    bool TrackExpandButton(int32_t item);
    struct Item {
        int32_t parent = -2;
        int32_t nameKey = -1;
        int32_t valueKey = -1;
        int32_t next = -1;
        int32_t firstChild = -1;
        uint32_t flags = 0;
        int32_t data = 0;
        int32_t iconExpanded = 0;
        int32_t iconCollapsed = 0;
    };
    struct RowBoxes {
        Rect button;
        Rect name;
        Rect icon;
    };

    bool IsUsed(int32_t item) const;
    int32_t AddText(const char* text, int16_t length);
    void RemoveText(int32_t key);
    int32_t Depth(int32_t item) const;
    bool HasChildren(int32_t item) const;
    std::vector<int32_t> VisibleItems() const;
    int32_t RowsPerPage() const;
    void ClampScroll();
    void ExpandItem(int32_t item);
    void CollapseItem(int32_t item);
    void MarkVisible(int32_t item);
    void UnmarkSubtree(int32_t item);
    void NotifyWithData(TreeMessage message, int32_t item);
    void FillInfo(int32_t item, TreeNotification* record);
    RowBoxes LayOut(int32_t item, int32_t rowBottom, const std::string& name) const;
    void DrawRow(int32_t item, int32_t rowBottom);
    // Selecting by the rules of a click or a key; true when the item is the
    // only selected one.
    bool SelectItem(int32_t item, uint16_t modifiers);
    int32_t FirstSelected() const;
    void ScrollIntoView(int32_t item);
    void TypeAhead(uint8_t key, uint32_t ticks);
    int32_t TextWidth(const std::string& text) const;
    void Redraw();
    // The font of the size and style, and the row metrics it gives.
    void MakeFont();
    void DrawScrollBar();
    void DrawEditor();
    void ClickScrollBar(Point where);
    Rect EditRect(int32_t item);

    bool fWindowsLook;
    std::vector<Item> fItems;
    std::vector<std::optional<std::string>> fTexts;
    int32_t fFirstTop = -1;
    int32_t fVisibleCount = 0;
    int32_t fLastClicked = -1;
    // The expand button pressed in the toolbox look (-1 none), drawn
    // pressed while the mouse is inside it.
    int32_t fPressedButton = -1;
    bool fPressedInside = false;
    uint32_t fLastClickTicks = 0;
    int32_t fScrollOffset = 0;
    int32_t fRowHeight = 16;
    int32_t fAscent = 12;
    int32_t fDescent = 4;
    int32_t fIndent;
    std::string fTyped;
    uint32_t fTypedTicks = 0;
    NativeFont* fFont = nullptr;
    int16_t fFontSize = 12;
    uint8_t fFontStyle = 0;
    TbTextEditHandle fEditor;
    int32_t fEditedItem = -1;
};
