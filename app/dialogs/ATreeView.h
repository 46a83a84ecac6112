// The hierarchical list of the program's own windows: the interface every
// tree view offers (items inserted under a parent after a sibling, read
// and changed through an item record, expanded and collapsed, walked,
// hit-tested, clicked and driven by keys) and the behaviours all trees
// share: bounds, suspended redrawing, and the notifications that tell the
// owner of a collapse, an expansion about to happen, a text it must
// supply, an edit, or a deletion. Items are identified by 32-bit values,
// -1 being no item (the invisible root). NewTreeViewOfKind makes the tree
// a kind asks for; on this platform every kind is the drawn tree
// (ATreeView_Mac), there being no native tree control. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>

struct TbWindowRecord;

// Style flags (low byte).
constexpr uint32_t kTreeEditableLabels = 0x01;
constexpr uint32_t kTreeSelectable = 0x02;
constexpr uint32_t kTreeMultipleSelection = 0x04;
constexpr uint32_t kTreeTwoColumns = 0x08;
constexpr uint32_t kTreeDeleteKeys = 0x10;
constexpr uint32_t kTreeReportDeletions = 0x20;
constexpr uint32_t kTreeIcons = 0x40;
constexpr uint32_t kTreeNoButtons = 0x80;

// Item record flags.
constexpr uint32_t kTreeItemSelected = 0x01;
constexpr uint32_t kTreeItemExpanded = 0x02;
constexpr uint32_t kTreeItemHasChildren = 0x04;
constexpr uint32_t kTreeItemNoValue = 0x08;
constexpr uint32_t kTreeItemWantedForEditing = 0x10;
constexpr uint32_t kTreeItemChildrenDeclared = 0x20;

constexpr int32_t kNoTreeItem = -1;

struct TreeItemInfo {
    int16_t textLength = 0;      // capacity in GetItem, then the length
    char* text = nullptr;        // Mac Roman, not terminated; null: the owner's
    int16_t valueLength = 0;
    char* value = nullptr;
    uint32_t flags = 0;
    int32_t data = 0;
    int32_t iconCollapsed = 0;
    int32_t iconExpanded = 0;
};

struct TreeNotification {
    int32_t item = kNoTreeItem;
    TreeItemInfo info;
};

// Notification codes.
enum class TreeMessage : int32_t {
    kCollapsed = 0,
    kExpanding = 1,
    kEditNameStarting = 2,
    kEditValueStarting = 3,
    kTextsWanted = 4,
    kEditEnded = 5,
    kDeleting = 6,
    kDividerMoved = 7,
};

// Relations of GetNextItem.
enum class TreeRelation : int32_t {
    kNextSelected = 0,
    kFirstChild = 1,
    kParent = 2,
    kRoot = 3,
    kNextSibling = 4,
    kPreviousSibling = 5,
    kNextVisible = 6,
    kPreviousVisible = 7,
    kDragItem = 8,
    kNextInWalk = 9,
    kLastChild = 10,
};

// Parts of HitTest.
enum class TreePart : int16_t {
    kElsewhere = 0,
    kName = 1,
    kButton = 2,
    kDivider = 3,
    kValue = 4,
    kIcon = 5,
};

// Operations of Expand.
enum class TreeExpansion : int16_t { kCollapse = 0, kExpand = 1, kToggle = 2 };

class ATreeView;
// The owner's answer to a notification; the tree takes the record's data
// back after the codes 0, 1, 2, 3 and 6.
using TreeCallback = bool (*)(ATreeView* tree, TreeMessage message, TreeNotification* record);

class ATreeView {
public:
    ATreeView() = default;
    virtual ~ATreeView() = default;
    ATreeView(const ATreeView&) = delete;
    ATreeView& operator=(const ATreeView&) = delete;

    virtual int32_t InsertItem(int32_t /*parent*/, int32_t /*after*/, const TreeItemInfo& /*info*/) { return -1; }
    // Stores the bounds, raising right to left and bottom to top.
    virtual void SetBounds(const Rect& bounds);
    virtual void Draw() {}
    virtual void ShowItem(int32_t /*item*/, bool /*beginEditing*/) {}
    virtual int32_t CountItems() const { return 0; }
    // A click at a point of the port (local coordinates) with the event's
    // modifiers and tick; true for a double click.
    virtual bool Click(Point /*where*/, uint16_t /*modifiers*/, uint32_t /*ticks*/, bool* dragStarted)
    {
        if (dragStarted != nullptr)
            *dragStarted = false;
        return false;
    }
    virtual void MouseWheel(int32_t /*delta*/, uint16_t /*modifiers*/) {}
    virtual int32_t GetNextItem(int32_t /*item*/, TreeRelation /*relation*/) const { return -1; }
    virtual int32_t HitTest(Point /*where*/, TreePart* part) const
    {
        if (part != nullptr)
            *part = TreePart::kElsewhere;
        return -1;
    }
    virtual bool GetItem(int32_t /*item*/, TreeItemInfo* /*info*/) { return false; }
    virtual void SetItem(int32_t /*item*/, const TreeItemInfo& /*info*/) {}
    // A key (its Mac character) with the modifiers and tick; true when taken.
    virtual bool KeyDown(uint8_t /*key*/, uint16_t /*modifiers*/, uint32_t /*ticks*/) { return false; }
    virtual void Idle() {}
    // An edit command (0 cut, 1 copy, 2 paste, 3 clear, 4 select all) for
    // the open label editor; false when no label is being edited.
    virtual bool EditCommand(int32_t /*command*/) { return false; }
    // Sets the cursor for the point (the label editor's I-beam); false
    // when the tree has no cursor of its own there.
    virtual bool AdjustCursor(Point /*where*/) { return false; }
    // The point size and style bits (1 bold, 2 italic, 4 underline) of the
    // names; the rows follow the new font.
    virtual void SetFont(int16_t /*size*/, uint8_t /*style*/) {}
    // Deletes the item's children, the first again and again.
    void DeleteChildren(int32_t item);
    // -1: every item.
    virtual void DeleteItem(int32_t /*item*/) {}
    virtual void SetFocus(bool /*focused*/) {}
    // Off counts up, on counts down; drawing happens at 0.
    virtual void SetRedraw(bool on);
    virtual void Expand(int32_t /*item*/, TreeExpansion /*operation*/) {}
    virtual int32_t GetIndent() const { return 0; }
    virtual void SetIndent(int32_t /*pixels*/) {}
    virtual bool Init(TbWindowRecord* port);

    const Rect& Bounds() const { return fBounds; }
    TbWindowRecord* Port() const { return fPort; }
    void SetStyle(uint32_t style) { fStyle = style & 0xFFu; }
    uint32_t Style() const { return fStyle; }
    void SetOwner(intptr_t owner) { fOwner = owner; }
    intptr_t Owner() const { return fOwner; }
    void SetCallback(TreeCallback callback) { fCallback = callback; }
    bool DrawingOn() const { return fRedrawSuspension == 0; }
    int16_t NotificationNesting() const { return fNotificationNesting; }

protected:
    // Calls the owner (false without a callback).
    bool Notify(TreeMessage message, TreeNotification* record);

    TbWindowRecord* fPort = nullptr;
    intptr_t fOwner = 0;
    uint32_t fStyle = 0;
    TreeCallback fCallback = nullptr;
    Rect fBounds = {0, 0, 0, 0};
    int32_t fDragItem = -1;
    int16_t fNotificationNesting = 0;
    int16_t fRedrawSuspension = 0;
};

// The tree of a kind: 0 the drawn tree in the toolbox look, 1 to 3 the
// drawn tree in the Windows look (no native tree here); null for any other
// kind or when Init fails. Style, owner, callback and bounds are set
// before Init.
std::unique_ptr<ATreeView> NewTreeViewOfKind(int32_t kind, uint32_t style, intptr_t owner, TreeCallback callback,
    const Rect& bounds, TbWindowRecord* port);
