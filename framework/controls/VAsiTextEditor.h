// VAsiTextEditor: the text editor interface (VTextEditorImp.h) over a
// styled text-edit record of the toolbox layer (TbStyledTextEdit.h), for
// styled Mac Roman text of up to kAsiTextMaxLength characters. The record
// lives in a scrolled view, the zone (VAsiTextEditor::VAsiTextZone), which
// the editor shows and scrolls as its scroller; the zone draws the record
// through the shared offscreen bitmap (TextEditRecordDrawing.h), takes
// clicks, keys, the wheel, the edit commands and the clipboard ('TEXT'
// with its 'styl' runs), and keeps a one-step undo that toggles between
// undo and redo. Text that would take the editor past the limit is refused
// whole: inserting beeps and answers false, replacing answers false,
// pasting does nothing and a typed key is passed on.
//
// The record's rectangles are the zone's own coordinates: the view
// rectangle (1, 1) to (width - 2, height - 2), the destination rectangle
// the view's moved by minus the scroll position, its bottom always far
// below (the text is one tall column).
#pragma once

#include "framework/controls/VScrolledView.h"
#include "framework/controls/VTextEditorImp.h"

#include "platform/toolbox/TbStyledTextEdit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What every operation that adds text keeps the text within.
constexpr int32_t kAsiTextMaxLength = 32700;

class VAsiTextEditor : public VTextEditorImp {
public:
    class VAsiTextZone : public VScrolledView {
    public:
        explicit VAsiTextZone(VAsiTextEditor* editor);
        ~VAsiTextZone() override;

        // --- its own ---
        // 0x00BBGGRR.
        void SetBackColor(uint32_t colour);
        uint32_t GetBackColor() const { return fBackColour; }
        // Scrolls so that the selection shows, the bars following.
        void ScrollSelectionIntoView();
        // Opens a change snapshot (of the styles alone, or of the text and
        // its styles); answers whether it could be taken.
        bool BeginChange(bool stylesOnly);
        // Closes it; with commit it becomes what Undo puts back.
        void EndChange(bool commit);
        void ClearUndo();
        // Puts the last change back; a second call does it again.
        void Undo();
        bool CanUndo() const;
        bool IsRedo() const { return fRedo; }
        bool IsUndoEnabled() const { return fUndoEnabled; }
        void SetUndoEnabled(bool enabled) { fUndoEnabled = enabled; }
        // The text's length (all) or the selection's.
        int32_t GetLength(bool all) const;
        int32_t GetLengthWithoutSelection() const;
        // The content size from the text's height; mode is the redraw.
        void UpdateContentSize(int16_t mode);
        TbTextEditRecord* Record() const { return fRecord.get(); }
        // Puts the record's destination where the scroll position says.
        void PlaceDestination();

        // --- VFrame and VScrolledView ---
        void MoveTo(int32_t x, int32_t y, int16_t redraw) override;
        void Resize(int32_t width, int32_t height, int16_t redraw) override;
        void DrawContent(VPainter& painter) override;
        bool OnMouseDown(VClic& click) override;
        bool OnRightMouseDown(VClic& click) override;
        bool OnMouseWheel(VClic& click) override;
        int16_t DoKey(const VKeySwitch& key) override;
        void GainFocus() override;
        void LoseFocus(VFrame* newFocus) override;
        void OnActivate(bool active) override;
        void Idle() override;
        uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
        int32_t GetEditCommandFlags() const override;
        bool AcceptsScrapFlavor(uint32_t type) const override;
        int32_t GetLineStepV(bool backward) override;
        void SetScrollPosition(int32_t h, int32_t v, bool notify, int16_t data) override;
        void SetContentSize(int32_t width, int32_t height, bool notify, int16_t data) override;
        void ShiftScrollPosition(int32_t dx, int32_t dy) override;

    private:
        friend class VAsiTextEditor;
        using Runs = std::vector<TbTextStyleRun>;
        bool CanAct() const;
        void Redraw();
        std::string TextBytes() const;
        void Copy() const;
        void Paste();
        // The record's auto-scroll while the button is down at a point
        // outside the view rectangle.
        void AutoScroll(Point point);

        VAsiTextEditor* fEditor;
        TbTextEditHandle fRecord;
        bool fAnchorH = false;
        bool fAnchorV = false;
        uint32_t fBackColour = 0x00FFFFFF;
        int32_t fSavedStart = 0;
        int32_t fSavedEnd = 0;
        bool fSnapshotStylesOnly = false;
        bool fUndoEnabled = true;
        bool fRedo = false;
        std::optional<std::string> fUndoText;
        std::optional<Runs> fUndoStyles;
        std::optional<std::string> fSnapshotText;
        std::optional<Runs> fSnapshotStyles;
        int32_t fSnapshotStart = 0;
        int32_t fSnapshotEnd = 0;
        int32_t fUndoStart = 0;
        int32_t fUndoEnd = 0;
        int16_t fNesting = 0;
    };

    VAsiTextEditor(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar);
    ~VAsiTextEditor() override;
    // Null when memory is short.
    static VAsiTextEditor* Create(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar);

    VAsiTextZone* Zone() const { return fZone; }

    // --- VTextEditorImp ---
    bool InsertText(const char* text, int32_t length, bool replaceAll) override;
    Handle CopyText(bool all) const override;
    // The record holds its bytes as they are: the same as the plain calls.
    Handle CopyTextRaw(bool all) const override { return CopyText(all); }
    bool InsertTextRaw(const char* text, int32_t length, bool replaceAll) override
    {
        return InsertText(text, length, replaceAll);
    }
    void DeleteText(bool all) override;
    int32_t GetTextLength(bool all) const override;
    void SetAlignment(int16_t kind) override;
    void SetFont(int16_t fontNumber) override;
    void SetSize(int16_t size) override;
    void SetBold(bool on) override { SetFaceBit(0x01, on); }
    void SetItalic(bool on) override { SetFaceBit(0x02, on); }
    void SetUnderline(bool on) override { SetFaceBit(0x04, on); }
    void SetOutline(bool on) override { SetFaceBit(0x08, on); }
    void SetShadow(bool on) override { SetFaceBit(0x10, on); }
    void SetCondensed(bool on) override { SetFaceBit(0x20, on); }
    void SetExtended(bool on) override { SetFaceBit(0x40, on); }
    void SetPlain() override;
    void SetBackColor(uint32_t colour) override;
    void SetTextColor(uint32_t colour) override;
    void ApplyStandardFont(int16_t kind) override;
    bool GetFontName(VString& out) const override;
    bool GetFace(uint8_t& out) const override;
    bool GetSize(int16_t& out) const override;
    bool GetTextColor(uint32_t& out) const override;
    void SetSelection(int32_t start, int32_t end) override;
    void GetSelection(int32_t& start, int32_t& end) const override;
    void ShowSelection() override;
    int32_t FindText(int32_t from, const VString& pattern, bool select) override;
    bool ReplaceText(int32_t start, int32_t count, const VString& with) override;
    void EnableUndo() override;
    void DisableUndo() override;
    bool IsUndoEnabled() const override;
    void ClearUndo() override;
    void Undo() override;
    void Redo() override;
    bool ApplyStyleRuns(const uint8_t* runs, int32_t size, bool asScrap) override;
    Handle GetStyleHandle() const override;
    int32_t GetEditCommandFlags() const override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;

    // --- its own ---
    bool SetTextFromStringCopy(const VString& text, bool replaceAll) { return SetTextFromString(text, replaceAll); }
    // The selection's font; true when the whole selection has one.
    bool GetFontId(int16_t& out) const;
    // Toggles the face bit over the selection (removed when the whole
    // selection has it, else added; on does not change the outcome).
    void SetFaceBit(uint8_t bit, bool on);

private:
    // Applies a style change over the selection inside a styles-only
    // snapshot; skipped when the whole selection already has it.
    void ChangeStyle(int16_t mode, const TbTextStyle& style);

    VAsiTextZone* fZone = nullptr;   // a child
};
