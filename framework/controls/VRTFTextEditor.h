// VRTFTextEditor: the rich-text editor, the text editor interface
// (VTextEditorImp.h) over one rich-text edit frame (VFrameTextEdit.h) that
// fills the editor. The edit frame does the editing, the layout (shaping,
// bidirectional order, fallback fonts), the drawing and the undo history;
// the editor keeps the frame on its rectangle, hands it keys, clicks and
// the edit commands, maps the interface's styles onto the frame's runs, and
// reads and writes the text as RTF or in its own styled-text stream
// (StyledTextRecords.h). Every change made through the editor sets its
// modified flag (and so sends its change message).
#pragma once

#include "framework/controls/VTextEditorImp.h"

#include <string>
#include <vector>

class VFrameTextEdit;
class VStream;

class VRTFTextEditor : public VTextEditorImp {
public:
    VRTFTextEditor(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar);
    ~VRTFTextEditor() override;

    // --- frame ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    // Command keys the frame does not use go on (1); every other key is the
    // frame's (0).
    int16_t DoKey(const VKeySwitch& key) override;
    // A click in the editor's coordinates goes to the frame; Shift extends.
    bool OnMouseDown(VClic& click) override;
    // The style commands, then the text menu at the click.
    bool OnRightMouseDown(VClic& click) override;
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    // The edit commands 1 to 7 are the frame's; others go to the parent.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    int32_t GetEditCommandFlags() const override;

    // --- VTextEditorImp ---
    bool InsertText(const char* text, int32_t length, bool replaceAll) override;
    Handle CopyText(bool all) const override;
    // The characters as they are (UTF-16), without a trip through Mac Roman.
    void GetText(VString& out, bool all) const override;
    bool SetTextFromString(const VString& text, bool replaceAll) override;
    void DeleteText(bool all) override;
    int32_t GetTextLength(bool all) const override;
    void SetAlignment(int16_t kind) override;
    void SetFont(int16_t fontNumber) override;
    void SetSize(int16_t size) override;
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetUnderline(bool on) override;
    void SetOutline(bool on) override;
    void SetShadow(bool on) override;
    // No condensed or extended faces: nothing.
    void SetCondensed(bool) override {}
    void SetExtended(bool) override {}
    void SetPlain() override;
    // The field's background is white: kept, not drawn.
    void SetBackColor(uint32_t colour) override { fBackColour = colour; }
    void SetTextColor(uint32_t colour) override;
    bool GetFontName(VString& out) const override;
    bool GetFace(uint8_t& out) const override;
    bool GetSize(int16_t& out) const override;
    bool GetTextColor(uint32_t& out) const override;
    void SetSelection(int32_t start, int32_t end) override;
    void GetSelection(int32_t& start, int32_t& end) const override;
    void ShowSelection() override;
    int32_t FindText(int32_t from, const VString& pattern, bool select) override;
    bool ReplaceText(int32_t start, int32_t count, const VString& with) override;
    // The frame always keeps its history: enabling and disabling change
    // nothing, and undo is always on.
    void EnableUndo() override {}
    void DisableUndo() override {}
    bool IsUndoEnabled() const override { return true; }
    void ClearUndo() override;
    void Redo() override;
    void Undo() override;
    bool ApplyStyleRuns(const uint8_t* runs, int32_t size, bool asScrap) override;
    Handle GetStyleHandle() const override;

    // --- its own ---
    // The whole text from the stream's position to its end, as RTF (rtf) or
    // the styled-text stream; false when nothing could be read.
    bool ReadStyledText(VStream& stream, bool rtf);
    // The whole text written at the stream's position; the stream's error.
    int16_t WriteStyledText(VStream& stream, bool rtf) const;
    // The same on bytes.
    bool SetStyledBytes(const std::string& bytes, bool rtf);
    std::string GetStyledBytes(bool rtf) const;
    // The face names the text uses, in the order first used.
    std::vector<std::string> CollectFontNames() const;
    VFrameTextEdit& Field() const { return *fField; }

private:
    // After every change made through the editor.
    void Changed();
    uint32_t fBackColour = 0x00FFFFFF;
    VFrameTextEdit* fField = nullptr;   // a child: the view deletes it
};
