// VViewSplitter: a scroller that the user splits into panes. It is a binary
// tree: a leaf shows a scrolled view with its bars, split areas and up to
// eleven accessory frames (rulers or headers that scroll along with the
// view, corner pieces, pieces at the ends of the bars); an inner node holds
// two child splitters and the 5-pixel bar between them, one above the other
// (stacked) or side by side. Dragging a split area (the 5-pixel box at the
// end of a scroll bar) splits a leaf, the second pane a copy of the first
// scrolled on so that it continues it; dragging the bar moves the split, a
// drag that leaves a pane smaller than its minimum and a double click on
// the bar remove it. The root stays the same object for its whole life; a
// leaf's state always lives in the leaf that shows it.
//
// VSplitArea and VSplitBar are the frames the user presses; VSplitDragger
// follows the drag and shows the bar's place as an inverted band. One
// thread: the drags run their own mouse loop.
#pragma once

#include "framework/controls/VDragger.h"
#include "framework/controls/VViewScroller.h"

#include <cstdint>
#include <vector>

class VClic;
class VSplitArea;
class VSplitBar;

// The split views' messages (data: the VClic* of the press, or an out
// pointer for the focused view).
constexpr int32_t kFrameMsgSplitAreaPressed = -978;
constexpr int32_t kFrameMsgSplitBarPressed = -977;
constexpr int32_t kFrameMsgSplitBarDoubleClicked = -975;
constexpr int32_t kFrameMsgGetFocusedScrolledView = -974;

// The cursors over a split area or bar: across a stacked split, and along
// a side-by-side one.
constexpr int32_t kCursorSplitStacked = 9011;
constexpr int32_t kCursorSplitSideBySide = 9010;

// The thickness of every split and of the split areas.
constexpr int32_t kSplitBarSize = 5;

// The accessory frames of a leaf.
enum class SplitterPiece : int32_t {
    kTopPane = 0,
    kLeftPane,
    kTopLeftCorner,
    kBottomPane,
    kRightPane,
    kBottomRightCorner,
    kTopRightCorner,
    kBottomLeftCorner,
    kHorizontalBarPiece,   // left of the horizontal bar
    kVerticalBarPiece,     // above the vertical bar
    kBarCorner,            // between the two bars
};
constexpr int32_t kSplitterPieceCount = 11;

// The corners, for the corner modes.
enum class SplitterCorner : int32_t { kTopLeft = 0, kTopRight, kBottomLeft, kBottomRight };

class VViewSplitter : public VViewScroller {
public:
    VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitArea,
        bool horizontalSplitArea);
    ~VViewSplitter() override;

    // --- VFrame ---
    void UpdateWindowOrigin(bool parentIsScroller) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    void Close() override;

    // --- VViewScroller ---
    void SetHorizontalBar(bool wanted, bool relayout) override;
    void SetVerticalBar(bool wanted, bool relayout) override;
    // The leaf's view, or the first child's.
    VScrolledView* GetScrolledView() const override;
    void LayoutScrollBars(int16_t redraw) override;
    void ScrollViewWithPainter(VPainter& painter, int32_t dx, int32_t dy) override;
    void ScrollView(int32_t dx, int32_t dy) override;

    // --- its own ---
    virtual void SetHorizontalSplitArea(bool wanted, bool relayout);
    virtual void SetVerticalSplitArea(bool wanted, bool relayout);
    // In a leaf only: the previous frame is closed and deleted, the new one
    // (or none) stored with the splitter as its parent.
    virtual void SetPiece(SplitterPiece piece, VFrame* frame, bool relayout);
    // Shows (and enables) or hides (and disables) the piece when it exists.
    virtual void ShowPiece(SplitterPiece piece, bool show, bool relayout);
    // Each accessory by its own name (SetPiece and ShowPiece of its slot).
    virtual void SetTopPane(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kTopPane, frame, relayout); }
    virtual void SetLeftPane(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kLeftPane, frame, relayout); }
    virtual void SetBottomPane(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kBottomPane, frame, relayout); }
    virtual void SetTopLeftCorner(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kTopLeftCorner, frame, relayout); }
    virtual void SetRightPane(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kRightPane, frame, relayout); }
    virtual void SetBottomRightCorner(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kBottomRightCorner, frame, relayout); }
    virtual void SetTopRightCorner(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kTopRightCorner, frame, relayout); }
    virtual void SetBottomLeftCorner(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kBottomLeftCorner, frame, relayout); }
    virtual void SetHorizontalBarPiece(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kHorizontalBarPiece, frame, relayout); }
    virtual void SetVerticalBarPiece(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kVerticalBarPiece, frame, relayout); }
    virtual void SetBarCorner(VFrame* frame, bool relayout) { SetPiece(SplitterPiece::kBarCorner, frame, relayout); }
    virtual void ShowTopPane(bool show, bool relayout) { ShowPiece(SplitterPiece::kTopPane, show, relayout); }
    virtual void ShowLeftPane(bool show, bool relayout) { ShowPiece(SplitterPiece::kLeftPane, show, relayout); }
    virtual void ShowBottomPane(bool show, bool relayout) { ShowPiece(SplitterPiece::kBottomPane, show, relayout); }
    virtual void ShowTopLeftCorner(bool show, bool relayout) { ShowPiece(SplitterPiece::kTopLeftCorner, show, relayout); }
    virtual void ShowRightPane(bool show, bool relayout) { ShowPiece(SplitterPiece::kRightPane, show, relayout); }
    virtual void ShowBottomRightCorner(bool show, bool relayout) { ShowPiece(SplitterPiece::kBottomRightCorner, show, relayout); }
    virtual void ShowTopRightCorner(bool show, bool relayout) { ShowPiece(SplitterPiece::kTopRightCorner, show, relayout); }
    virtual void ShowBottomLeftCorner(bool show, bool relayout) { ShowPiece(SplitterPiece::kBottomLeftCorner, show, relayout); }
    virtual void ShowHorizontalBarPiece(bool show, bool relayout) { ShowPiece(SplitterPiece::kHorizontalBarPiece, show, relayout); }
    virtual void ShowVerticalBarPiece(bool show, bool relayout) { ShowPiece(SplitterPiece::kVerticalBarPiece, show, relayout); }
    virtual void ShowBarCorner(bool show, bool relayout) { ShowPiece(SplitterPiece::kBarCorner, show, relayout); }
    // Splits a leaf at the position (pixels from its top, or left); false
    // and nothing changed when the node is split already, has no view, the
    // position is negative or a minimum pane size does not fit.
    virtual bool Split(bool stacked, int32_t position);
    virtual void CreatePanes(bool stacked);
    // Removes the split: the first pane (or the second) goes, the other's
    // state comes back into this node.
    virtual void Unsplit(bool removeFirst);
    virtual void GetMinimumPaneSizes(int32_t* firstWidth, int32_t* firstHeight, int32_t* secondWidth,
        int32_t* secondHeight) const;
    virtual void MoveSplitBar(int32_t delta);
    // -1: no minimum.
    virtual void SetMinimumPaneSizes(int32_t width, int32_t height);

    // The focused view of the whole tree (null when none has the focus).
    VScrolledView* GetFocusedScrolledView();
    VFrame* GetPiece(SplitterPiece piece) const { return fPieces[int32_t(piece)]; }
    bool IsPieceEnabled(SplitterPiece piece) const;
    // Clears the slot without deleting the frame and answers it.
    VFrame* DetachPane(SplitterPiece piece, bool relayout);
    void SetCornerMode(SplitterCorner corner, uint8_t mode);
    uint8_t GetCornerMode(SplitterCorner corner) const { return fCornerModes[int32_t(corner)]; }
    // Every leaf of the subtree, first child before second.
    void CollectLeaves(std::vector<VViewSplitter*>& leaves);
    VViewSplitter* GetRoot();
    // Whether the node touches the root's edges.
    bool TouchesRootTop();
    bool TouchesRootBottom();
    bool TouchesRootLeft();
    bool TouchesRootRight();
    // The drags the split areas and the bar start.
    void BeginSplitDrag(VSplitArea& area, VClic& click);
    void BeginBarDrag(VClic& click);
    // After a bar drag: moves the bar by delta, or removes the split when a
    // pane would be smaller than its minimum.
    void TrySplitBarMove(int32_t delta);

    bool IsSplit() const { return fSplitBar != nullptr; }
    bool IsStacked() const { return fStacked; }
    VViewSplitter* GetParentNode() const { return fParentNode; }
    VViewSplitter* GetFirstChild() const { return fFirst; }
    VViewSplitter* GetSecondChild() const { return fSecond; }
    VSplitBar* GetSplitBar() const { return fSplitBar; }
    VSplitArea* GetHorizontalSplitArea() const { return fHorizontalArea; }
    VSplitArea* GetVerticalSplitArea() const { return fVerticalArea; }
    bool IsHorizontalSplitAreaWanted() const { return fHorizontalAreaWanted; }
    bool IsVerticalSplitAreaWanted() const { return fVerticalAreaWanted; }
    int32_t GetMinimumPaneWidth() const { return fMinimumWidth; }
    int32_t GetMinimumPaneHeight() const { return fMinimumHeight; }

private:
    void LayoutInnerNode(int16_t redraw);
    void LayoutLeaf(int16_t redraw);
    void LayoutCorners(int32_t* cornerWidth, int32_t* cornerHeight);
    // Moves the leaf's state (view, bars, areas, pieces, flags) into the
    // other node, which must be empty of it.
    void MoveLeafStateTo(VViewSplitter& other);
    template <typename T> static void DeleteFrame(T*& frame);
    bool HoldsFrame(const VFrame* frame) const;

    VViewSplitter* fParentNode = nullptr;
    VViewSplitter* fFirst = nullptr;
    VViewSplitter* fSecond = nullptr;
    VSplitBar* fSplitBar = nullptr;
    VSplitArea* fHorizontalArea = nullptr;
    VSplitArea* fVerticalArea = nullptr;
    VFrame* fPieces[kSplitterPieceCount] = {};
    int32_t fMinimumWidth = -1;
    int32_t fMinimumHeight = -1;
    bool fStacked = false;
    bool fHorizontalAreaWanted = false;
    bool fVerticalAreaWanted = false;
    uint8_t fCornerModes[4] = {5, 5, 5, 5};
};

// The box at the end of a scroll bar from which a split is dragged: at the
// top of a vertical bar it makes a stacked split.
class VSplitArea : public VFrame {
public:
    VSplitArea(VView* parent, bool vertical);
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    bool IsVertical() const { return fVertical; }

private:
    bool fVertical;
};

// The bar between two panes.
class VSplitBar : public VFrame {
public:
    VSplitBar(VView* parent, bool stacked);
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    bool IsStacked() const { return fStacked; }

private:
    bool fStacked;
};

// The drag of a split: follows the movement along the split's axis and
// shows the bar's place, kept between the lowest and the highest position,
// as an inverted band across the splitter.
class VSplitDragger : public VDragger {
public:
    // The press at (x, y) in the frame; position: the bar's place in the
    // splitter along the axis.
    VSplitDragger(VView& splitter, VFrame* pressed, int32_t x, int32_t y, int32_t position,
        int32_t lowest, int32_t highest, bool stacked);

    void Begin() override {}
    void End(VFrame*) override {}
    void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) override;
    void ShowFeedback(bool hide) override;

    // The movement along the axis, as shown (kept within the limits).
    int32_t GetShownMovement() const { return fShown - fStart; }
    int32_t GetShownPosition() const { return fShown; }

private:
    void DrawBand();

    VView& fSplitter;
    int32_t fBandX = 0;
    int32_t fBandY = 0;
    int32_t fBandWidth = 0;
    int32_t fBandHeight = 0;
    int32_t fStart;
    int32_t fRaw;
    int32_t fShown;
    int32_t fLowest;
    int32_t fHighest;
    bool fStacked;
};
