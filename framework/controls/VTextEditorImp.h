// VTextEditorImp: the framework's text editor interface, a scroller view
// that declares the whole editing interface (text in and out, character
// styles, alignment, selection, find and replace, undo, modification) and
// does what does not depend on the engine underneath: the selection stack,
// the change message, the standard font, the style commands and loading
// text with its styles from a resource ('TEXT', 'TEXT' with 'styl', and the
// program's "HE" styled-text records, StyledTextRecords.h).
//
// Texts given as bytes are Mac Roman; offsets count characters from 0.
// Colours are 0x00BBGGRR; a face is the style byte of StyledTextRecords.h;
// sizes are points.
#pragma once

#include "framework/controls/VViewScroller.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

class VResourceSource;
class VString;

// The style commands UpdateStyleCommands publishes, and the text menu.
constexpr int32_t kTextEditorFontCommand = 541;
constexpr int32_t kTextEditorSizeCommand = 542;
constexpr int32_t kTextEditorColourCommand = 544;
constexpr int32_t kTextEditorBoldCommand = 545;
constexpr int32_t kTextEditorItalicCommand = 546;
constexpr int32_t kTextEditorUnderlineCommand = 547;
constexpr int32_t kTextEditorSizeCommandBase = 600;
constexpr int16_t kTextEditorContextMenu = 540;

// Alignments of SetAlignment.
constexpr int16_t kTextEditorAlignLeft = 0;
constexpr int16_t kTextEditorAlignCentre = 1;
constexpr int16_t kTextEditorAlignRight = 2;
constexpr int16_t kTextEditorAlignJustify = 3;

// The resource types LoadFromResource reads besides the "HE" family.
constexpr uint32_t kTextResourceType = 0x54455854;    // 'TEXT'
constexpr uint32_t kStyleResourceType = 0x7374796C;   // 'styl'

class VTextEditorImp : public VViewScroller {
public:
    VTextEditorImp(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar);
    ~VTextEditorImp() override;

    // --- state ---
    virtual bool IsModified() const { return fModified; }
    // Setting it to true sends the change message, when there is one, to
    // the parent frame (this editor as sender, 0 as data).
    virtual void SetModified(bool modified);
    virtual bool IsEditable() const { return fEditable; }
    virtual void SetEditable(bool editable) { fEditable = editable; }
    virtual bool GetOption() const { return fOption; }
    virtual void SetOption(bool option) { fOption = option; }
    void SetChangeMessage(int32_t message) { fChangeMessage = message; }
    int32_t GetChangeMessage() const { return fChangeMessage; }

    // --- text ---
    // Mac Roman bytes at the selection, or as the whole text.
    virtual bool InsertText(const char* text, int32_t length, bool replaceAll) = 0;
    virtual bool LoadFromResource(VResourceSource* source, uint32_t type, int16_t id, bool replaceAll);
    virtual bool SetTextFromString(const VString& text, bool replaceAll);
    bool SetString(const VString& text, bool replaceAll) { return SetTextFromString(text, replaceAll); }
    // A new handle (the caller disposes of it) with the Mac Roman bytes of
    // the whole text or of the selection; null when there is none.
    virtual Handle CopyText(bool all) const = 0;
    // The same without conversion, for editors whose bytes are stored as
    // they are: none by default (null, and false with nothing inserted).
    virtual Handle CopyTextRaw(bool all) const { return nullptr; }
    virtual bool InsertTextRaw(const char* text, int32_t length, bool replaceAll) { return false; }
    // Calls an extension of the editor may answer; no editor has one.
    virtual bool ExtensionQuery(int32_t selector, void* data) { return false; }
    virtual void ExtensionNotify(int32_t selector, void* data) {}
    virtual bool ExtensionCheck(int32_t selector, void* data, int32_t value) { return false; }
    using VFrame::GetText;
    virtual void GetText(VString& out, bool all) const;
    virtual void DeleteText(bool all) = 0;
    virtual int32_t GetTextLength(bool all) const = 0;

    // --- styles of the selection ---
    virtual void SetAlignment(int16_t kind) = 0;
    virtual void SetFont(int16_t fontNumber) = 0;
    virtual void SetSize(int16_t size) = 0;
    virtual void SetBold(bool on) = 0;
    virtual void SetItalic(bool on) = 0;
    virtual void SetUnderline(bool on) = 0;
    virtual void SetOutline(bool on) = 0;
    virtual void SetShadow(bool on) = 0;
    virtual void SetCondensed(bool on) = 0;
    virtual void SetExtended(bool on) = 0;
    virtual void SetPlain() = 0;
    void SetBackColorRGB(uint8_t red, uint8_t green, uint8_t blue);
    virtual void SetBackColor(uint32_t colour) = 0;
    void SetTextColorRGB(uint8_t red, uint8_t green, uint8_t blue);
    virtual void SetTextColor(uint32_t colour) = 0;
    // The look's interface font of the kind ("MS Sans Serif" 8 without one):
    // plain, then its name, size, bold and italic.
    virtual void ApplyStandardFont(int16_t kind);
    void SetFontByName(const VString& name);
    void SetBackColorIndex(int16_t index);
    void SetTextColorIndex(int16_t index);
    // Publishes the selection's style through the view's commands.
    virtual void UpdateStyleCommands();
    // Each answers whether the whole selection shares what it reports.
    virtual bool GetFontName(VString& out) const = 0;
    virtual bool GetFace(uint8_t& out) const = 0;
    virtual bool GetSize(int16_t& out) const = 0;
    virtual bool GetTextColor(uint32_t& out) const = 0;

    // --- selection ---
    virtual void SetSelection(int32_t start, int32_t end) = 0;
    virtual void GetSelection(int32_t& start, int32_t& end) const = 0;
    virtual void ShowSelection() = 0;
    virtual void SelectAll() { SetSelection(0, 0x7FFFFFFF); }
    virtual void MoveCaretToEdge(bool toEnd);
    void PushSelection();
    void PopSelection();

    // --- find and replace ---
    // The first offset at or after from where the pattern stands, -1 when
    // none; with select the match becomes the selection.
    virtual int32_t FindText(int32_t from, const VString& pattern, bool select) = 0;
    // [start, start + count) by the text (start -1: the selection; count -1:
    // the text's length).
    virtual bool ReplaceText(int32_t start, int32_t count, const VString& with) = 0;

    // --- undo ---
    virtual void EnableUndo() = 0;
    virtual void DisableUndo() = 0;
    virtual bool IsUndoEnabled() const = 0;
    virtual void ClearUndo() = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;

    // --- style runs ---
    // A style scrap (StyledTextRecords.h). asScrap: over the whole text from
    // each run's start; otherwise the same with the selection kept.
    virtual bool ApplyStyleRuns(const uint8_t* runs, int32_t size, bool asScrap);
    // A new handle with the style scrap of the selection; null when none.
    virtual Handle GetStyleHandle() const { return nullptr; }

private:
    std::vector<int32_t> fStartStack;
    std::vector<int32_t> fEndStack;
    int32_t fChangeMessage = 0;
    bool fModified = false;
    bool fEditable = true;
    bool fOption = true;
};
