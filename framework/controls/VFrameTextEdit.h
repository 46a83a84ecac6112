// VFrameTextEdit: the framework's editable text area. A frame holding one
// text (UTF-16 code units, indexed by 32-bit positions so that no length is
// cut to 16 bits), its selection, the editor's modified mark and the frame's
// changed flag; it takes keystrokes, clicks, the clipboard commands and
// dropped text, keeps an undo history, and draws itself (a white field,
// none while it is transparent and lacks the focus, the selection, the text
// and the caret). Lines break at carriage returns and, in a multi-line
// control with its word-wrap property (option 0x80000), where a paragraph
// passes the frame's width (less the margins and the last column): at
// the last blank that fits, the blanks after it kept at the line's end; a
// word wider than the frame at the last unit that fits (at least one,
// never inside a surrogate pair). Each
// line is laid out by the native text layout (NativeTextLayout.h): in
// visual order by the BiDi algorithm, in clusters (a character with its
// marks, a ligature, a surrogate pair). With a font set (SetTextFont) the
// line is shaped in it, with fallback fonts, and lines are as high as its
// cell; without one every cluster is kTextEditCharWidth wide and lines
// kTextEditLineHeight high. The stored text stays in logical order. Left
// and Right move the caret in visual order as the layout steps it (across
// a direction boundary one index shows at two places: the caret keeps its
// place), with the command key a word at a time in reading order; Shift
// extends the selection from its anchor, and clicks land on the nearer
// edge of the cluster under them. An input filter (VInputFilter.h) may
// stand between the frame and its keystrokes and clicks. Lines are drawn
// from the left edge in either paragraph direction. Frames are
// identities: not copyable.
//
// Styled text: the character style operations (bold, italic, underline,
// strike-through, font name, size, colour; scope 0 the whole text, 1 the
// selection) keep style runs in the rich-edit document (NativeRichText.h),
// made on the first style change; a text without one is drawn wholly in the
// frame's font. A styled line is laid out with each unit as wide as its own
// font makes it, so the caret, hit testing and selection follow the
// styles; lines keep the frame font's height. Copy puts the selection's
// RTF beside its plain text on the program's clipboard and Paste takes the
// RTF back with its styles. Style changes are not undo steps; undoing and
// redoing a change of the text give back its characters in their styles.
//
// Every frame owns its edit control (NativeTextEdit.h), made from the
// frame's creation flags; the frame's option bits name the control's
// properties. The frame reads the control: a password draws a bullet a
// character and never reaches the clipboard; read-only text takes no
// typing, cutting, pasting, clearing, dropping or undoing (the caret still
// moves, copying still works); typed, pasted and dropped text that would
// pass the maximum length is refused whole (the text the program sets is
// not cut); fonts draw at the zoom; the margins keep the text off the
// edges; the first line shown can be any line (clicks count from it); the
// paint clip bounds the drawing; a click on a link opens it when the
// control detects links; a drop is offered to the control's owner first.
#pragma once

#include "framework/ui/VFrame.h"

#include "platform/native/NativeRichText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TextEditLine;
struct TextEditLineCache;
class NativeTextEdit;
class VInputFilter;
class VIntlMgr;
class VString;
struct Rect;
class VPainter;
class VPoint;
class VRect;
class NativeTextLayout;
struct NativeFont;
struct NativeDeviceContext;

// Creation flag: the editor starts visible.
constexpr uint32_t kTextEditCreateVisible = 0x40000;

// Options (SetOption, HasOption): bit n the control's property n + 1, the
// visible bit apart (bits above it the property of their own place).
constexpr uint32_t kTextEditOptionMultiline = 0x1;
constexpr uint32_t kTextEditOptionTransparent = 0x40;
constexpr uint32_t kTextEditOptionWantReturn = 0x80;
constexpr uint32_t kTextEditOptionRightToLeft = 0x100;
constexpr uint32_t kTextEditOptionPassword = 0x200;
constexpr uint32_t kTextEditOptionReadOnly = 0x400;
// The editor's own option 14, which the control has no property for: the
// frame keeps it.
constexpr uint32_t kTextEditOptionOwn14 = 0x2000;
constexpr uint32_t kTextEditOptionKeepSelection = 0x4000;
constexpr uint32_t kTextEditOptionLinks = 0x8000;
constexpr uint32_t kTextEditOptionEnabled = 0x20000;
constexpr uint32_t kTextEditOptionVisible = 0x40000;
constexpr uint32_t kTextEditOptionWordWrap = 0x80000;
constexpr uint32_t kTextEditOptionRedrawOff = 0x800000;

// Modes of SetText: the whole text, or the selection; or the whole text
// with its paragraphs at the alignment the first one had (its styles go,
// as with kTextEditReplaceAll, which starts the new text left-aligned).
constexpr int32_t kTextEditReplaceAll = 0;
constexpr int32_t kTextEditReplaceSelection = 1;
constexpr int32_t kTextEditReplaceKeepingAlignment = 2;

// Character codes of the editing keys as the editor reads them.
constexpr uint16_t kEditCharHome = 1;
constexpr uint16_t kEditCharEnd = 4;
constexpr uint16_t kEditCharBackspace = 8;
constexpr uint16_t kEditCharPageUp = 11;
constexpr uint16_t kEditCharPageDown = 12;
constexpr uint16_t kEditCharReturn = 13;
constexpr uint16_t kEditCharLeft = 28;
constexpr uint16_t kEditCharRight = 29;
constexpr uint16_t kEditCharUp = 30;
constexpr uint16_t kEditCharDown = 31;
constexpr uint16_t kEditCharDelete = 127;

// The standard edit commands as frame messages.
constexpr int32_t kEditMsgUndo = 1;
constexpr int32_t kEditMsgRedo = 2;
constexpr int32_t kEditMsgCut = 3;
constexpr int32_t kEditMsgCopy = 4;
constexpr int32_t kEditMsgPaste = 5;
constexpr int32_t kEditMsgClear = 6;
constexpr int32_t kEditMsgSelectAll = 7;

// Colours of the drawing (0x00BBGGRR).
constexpr uint32_t kTextEditBackColor = 0x00FFFFFF;
constexpr uint32_t kTextEditTextColor = 0x00000000;
constexpr uint32_t kTextEditSelectionColor = 0x00FFD6AD;   // pale blue under the selected text

// Metrics of the in-memory model: every character is as wide, every line
// as high.
constexpr int32_t kTextEditCharWidth = 7;
constexpr int32_t kTextEditLineHeight = 16;

// The clipboard kind of rich text (RTF bytes), kept inside the program.
constexpr uint32_t kClipKindRichText = FourCC("RTF ");

// Scopes of the style operations.
constexpr int32_t kTextEditScopeAll = 0;
constexpr int32_t kTextEditScopeSelection = 1;

// Drop-state bytes of InsertDroppedText.
constexpr int32_t kDropStateSameEditor = 0;   // the drag began in this editor
constexpr int32_t kDropStateCopy = 2;         // a copy is asked

class VFrameTextEdit : public VFrame {
public:
    // The frame part with the parent and bounds; the point is kept for the
    // native editor. Without kTextEditCreateVisible the editor starts hidden.
    VFrameTextEdit(VView* parent, uint32_t creationFlags, const VRect* bounds, const VPoint* point);
    ~VFrameTextEdit() override;

    // --- frame hooks ---
    // Through the input filter when there is one (its answer is returned),
    // else TakeKey.
    int16_t DoKey(const VKeySwitch& key) override;
    // Hands the keystroke to the editor; every key but a navigation key
    // (Home, End, Page Up, Page Down, the arrows) sets the changed flag.
    // A key that came through the edit control's window (the running
    // process's event is its native event) goes back through the control
    // (NativeTextEdit::HandleKeyEvent), which gives the text the character
    // as typed. Answers 0 (taken).
    int16_t TakeKey(const VKeySwitch& key);
    // The frame's control becomes the native window with the focus, and
    // leaves it (the composition shown goes with it).
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    // The I-beam over the text, the arrow over read-only text (the
    // control's answer).
    int32_t GetCursorId(const VClic& click) const override;
    // The filter keystrokes and clicks pass through (not owned; null: none).
    void SetInputFilter(VInputFilter* filter) { fFilter = filter; }
    VInputFilter* GetInputFilter() const { return fFilter; }
    // Sets the changed flag and the modified mark.
    void Idle() override;
    // The edit commands (kEditMsgUndo to kEditMsgSelectAll) are done here;
    // every other message goes up the chain.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    // What the edit commands can do now (kEditFlag* bits).
    int32_t GetEditCommandFlags() const override;
    // The white field, the selection, the text of every line and, when the
    // frame has the focus, the caret; local coordinates from the painter's
    // origin.
    void DrawContent(VPainter& painter) override;
    // One line (from 0) as DrawContent draws it: what a keystroke redraws.
    void DrawLine(VPainter& painter, int32_t line);
    // The line (from 0) an index stands on.
    int32_t LineOfIndex(int32_t index) const;
    using VFrame::SetText;

    // --- editing operations ---
    // The characters from start to end (end -1: the text's end) into out
    // (emptied first); answers their count.
    using VFrame::GetText;
    virtual int32_t GetText(VString& out, int32_t start, int32_t end) const;
    virtual void Cut();
    virtual void Copy();
    // Replaces the selection by the clipboard's text (SetText, mode 1).
    virtual void Paste();
    // Removes the selected text (the flag is not used).
    virtual void Clear(bool flag);
    // Inserts a dropped text at the position (dropState: 4 bytes, see
    // kDropStateSameEditor and kDropStateCopy) and selects it.
    virtual void InsertDroppedText(const VString& text, int32_t position, const uint8_t* dropState);
    // A click in local coordinates, through the input filter when there is
    // one, else TakeClick.
    virtual void ForwardClick(VClic& click);
    // The click goes to the edit control as a toolbox click
    // (NativeTextEdit::HandleMouseEvent), which hands it to ClickAt.
    void TakeClick(VClic& click);
    // The caret goes to the character under the point (local coordinates);
    // with Shift the selection is extended to it; a click on a link opens
    // it when the control says so.
    void ClickAt(int32_t x, int32_t y, bool shift, bool command);
    // Mode kTextEditReplaceAll replaces the whole text (the caret then at
    // its start), kTextEditReplaceSelection the selection (the caret after
    // the new characters); other modes do nothing.
    virtual void SetText(const VString& text, int32_t mode);

    // --- undo ---
    // Every change of the text is one step (a run of typed characters is
    // one); undoing a step puts the text and the selection back as they
    // were, redoing does the step again. A new change drops what could be
    // redone; replacing the whole text starts the history afresh.
    void Undo();
    void Redo();
    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    void ClearUndo();

    // --- the editor's own handling ---
    // One keystroke by its character code: a printable character replaces
    // the selection, Backspace and Delete remove, the navigation keys move
    // the caret. Sets the modified mark on a change; not the changed flag.
    // With the command key: Left and Right move by word (logical order,
    // ICU's word rules, so Thai words count too), Home and End go to the
    // text's start and end (without it, the line's), and Z, Y, X, C, V and
    // A are undo, redo, cut, copy, paste and select all.
    void HandleKey(uint16_t character, uint8_t modifiers);
    // SetText's work on UTF-16 units.
    void SetCharacters(const std::u16string& units, int32_t mode);
    const std::u16string& GetCharacters() const { return fText; }
    int32_t GetTextLength() const { return int32_t(fText.size()); }

    // --- selection ---
    // Character indexes from 0; end -1 is the text's end. Both are kept
    // inside the text and in order.
    void GetSelection(int32_t* start, int32_t* end) const;
    void SetSelection(int32_t start, int32_t end);
    void SelectAll();

    // --- layout and measuring ---
    // The font the lines are laid out in (retained; null: the fixed
    // metrics of the model), and the paragraphs' reading order.
    void SetTextFont(NativeFont* font);
    NativeFont* GetTextFont() const { return fFont; }
    void SetRightToLeft(bool rightToLeft);
    bool IsRightToLeft() const { return fRightToLeft; }
    int32_t GetLineHeight() const;
    int32_t GetLineCount() const;
    // Local coordinates: x from the line's start, y from the first line's top.
    int32_t CharFromPoint(int32_t x, int32_t y) const;
    void PointFromChar(int32_t index, int32_t* x, int32_t* y) const;
    // Where the caret (the selection's moving end) shows: the place it was
    // stepped or clicked to, else its index's leading edge.
    void GetCaretPoint(int32_t* x, int32_t* y) const;
    // How far the lines are scrolled to the left: a line wider than the
    // frame scrolls so that the caret stays in view when the frame draws
    // (clicks count from the scrolled place).
    int32_t GetScrollX() const { return fScrollX; }
    // The selection's anchor (the end that Shift keeps) and moving end.
    int32_t GetSelectionAnchor() const { return fAnchor; }
    int32_t GetSelectionActive() const { return fActive; }

    // --- character styles (scope: kTextEditScopeAll or
    // kTextEditScopeSelection; any other scope does nothing) ---
    // The setters answer 0. Only the low byte of on counts.
    int16_t SetBold(int32_t on, int32_t scope);
    int16_t SetItalic(int32_t on, int32_t scope);
    int16_t SetUnderline(int32_t on, int32_t scope);
    int16_t SetStrikeout(int32_t on, int32_t scope);
    // A face name (UTF-8); empty: the frame's font.
    int16_t SetFontName(const char* name, int32_t scope);
    // Points; 0 means 12.
    int16_t SetFontSize(int32_t size, int32_t scope);
    // 0x00BBGGRR.
    int16_t SetColorRef(uint32_t colour, int32_t scope);
    // The colour behind the characters (0x00BBGGRR), or
    // kNativeRichAutoBackColour: the field's.
    int16_t SetBackColorRef(uint32_t colour, int32_t scope);
    // The state (0 or 1) when it is the same over the range: result 0; a
    // mixed range answers 1 and leaves state alone; another scope gives
    // state 0 and result 0.
    int16_t GetBold(int16_t* state, int32_t scope) const;
    int16_t GetItalic(int16_t* state, int32_t scope) const;
    int16_t GetUnderline(int16_t* state, int32_t scope) const;
    int16_t GetStrikeout(int16_t* state, int32_t scope) const;
    // Points; the frame font's size where no run sets one.
    void GetFontSize(int32_t* size, int32_t scope) const;
    // Any effect bit of NativeRichText.h (outline and shadow draw hollow,
    // as NativeDCHollowTextOut draws them).
    int16_t SetEffect(uint32_t effect, int32_t on, int32_t scope);
    // The fields mask names (NativeRichText.h) over the scope's range.
    int16_t SetCharFormat(const NativeCharFormat& format, uint32_t mask, int32_t scope);
    // The format over the scope's range (the caret's with an empty
    // selection; the frame's font named where a run has none of its own)
    // and the fields that are the same over it (uniform may be null).
    NativeCharFormat GetCharFormat(int32_t scope, uint32_t* uniform) const;
    // The paragraph alignment of the paragraphs the scope touches; lines
    // are drawn, clicked and stepped at their alignment's place.
    int16_t SetAlignment(NativeRichAlign align, int32_t scope);
    // The alignment of the caret's paragraph.
    NativeRichAlign GetAlignment() const;
    // The units of [start, end) with their runs and paragraph formats, the
    // frame's font written out where a run has none of its own.
    NativeRichFragment GetRichFragment(int32_t start, int32_t end) const;
    // A fragment replaces the whole text or the selection (kTextEditReplace*).
    void SetRichFragment(const NativeRichFragment& fragment, int32_t mode);
    // Whether any character has a style of its own.
    bool IsStyled() const { return fRich != nullptr; }
    // Bumped by every change of the text or its styles.
    uint64_t GetRevision() const { return fRevision; }
    // The text with its styles as RTF (the frame's font written out where
    // a run has none of its own), and the whole text replaced by RTF (plain
    // bytes when they are not RTF).
    std::string GetRichText() const;
    void SetRichText(const std::string& rtf);

    // --- state ---
    // Set by every change made through the frame; owners read and reset it.
    bool IsChanged() const { return fChanged != 0; }
    void SetChanged(bool changed) { fChanged = changed ? 1 : 0; }
    // The editor's own modified mark.
    bool IsModifiedMark() const { return fModifiedMark; }
    void SetModifiedMark(bool modified) { fModifiedMark = modified; }
    // Option 0x4000: the selection shows while the frame lacks the focus.
    bool ShowsSelectionWithoutFocus() const { return fSelectionWithoutFocus; }
    void SetShowsSelectionWithoutFocus(bool shown) { fSelectionWithoutFocus = shown; }
    // Checks the whole text's spelling with the spelling dialog.
    void SpellCheck();
    bool IsEditorVisible() const { return fEditorVisible; }
    uint32_t GetCreationFlags() const { return fCreationFlags; }

    // --- options: each bit one property of the edit control ---
    // The control's creation flags of the frame's: the bits 0x1 to 0x20000
    // one bit higher, 0x80000 and above as they are (0x40000, visible,
    // stays the frame's).
    static uint32_t ConvertCreationFlags(uint32_t flags);
    // The control's answer (0 done, 4 a multi-line property of a
    // single-line control, 1 a bit of no property).
    int16_t SetOption(uint32_t option, bool on);
    bool HasOption(uint32_t option) const;
    // A byte the control keeps for its owner; form fields set it to 1.
    void SetHostFlag(uint8_t flag) { fHostFlag = flag; }
    uint8_t GetHostFlag() const { return fHostFlag; }
    // A hook that owners may call where the frame needs no work.
    void EmptyHook() {}

    // --- the part of the text the program sets by number, name and bits ---
    // The face name of a string (at most 255 bytes of it), through
    // SetFontName.
    int16_t SetFontNameString(const VString& name, int32_t scope);
    // The face name over the scope's range (the frame's font where a run has
    // none): 0, or 1 when it is mixed (out untouched).
    int16_t GetFontNameString(VString& out, int32_t scope) const;
    // The face of a toolbox font number; the password font (102) turns
    // password entry on, any other number turns it off.
    int16_t SetFontByNumber(int16_t number, int32_t scope);
    // The toolbox number of the face over the scope's range (the system
    // font's for a face the table lacks): 0, or 1 when it is mixed.
    int16_t GetFontNumber(int16_t* number, int32_t scope) const;
    // The text colour back to the automatic one (GetTextColour).
    int16_t SetAutoColor(int32_t scope);
    // The field's colour (0x00BBGGRR).
    void SetBackgroundColorRef(uint32_t colour) { SetBackColour(colour & 0x00FFFFFF); }
    // Every option bit at once (see SetOption), bit for bit.
    void SetOptionBits(uint32_t bits);
    uint32_t GetOptionBits() const;
    // Mac Roman bytes as the text (SetText's modes).
    void SetMacText(const uint8_t* bytes, int32_t length, int32_t mode);
    // The first line shown becomes the line of the selection's start
    // (endFlag 0) or end (1).
    void ScrollToSelectionLine(int32_t endFlag);
    // The drawing keeps to a toolbox rectangle (top, left, bottom, right;
    // frame coordinates); null: no clip.
    void SetPaintClipRect(const Rect* rect);
    // The international manager of the dialect replaces the frame's (the old
    // one released); answers the new one (null before the managers exist).
    VIntlMgr* SetIntlMgr(int32_t dialect);
    // The dialect of the frame's manager (the default one until a dialect is
    // set); -2 without one.
    int32_t GetDialect() const;
    // The frame's text into the painter in the rectangle (the painter's
    // coordinates): the field's colour unless the frame is transparent,
    // then the lines. The device flag asks for the printer's rendering,
    // which on this system is the screen's. Answers 0 (nothing drawn: 1).
    int32_t DrawToPainter(VPainter* painter, const VRect& rect, bool device);
    // The size the whole text needs: the widest line with the margins, and
    // the lines' height. The text is the frame's own (the argument is not
    // read).
    void MeasureText(int32_t* width, int32_t* height, const VString* text, bool device) const;

    // --- the edit control (NativeTextEdit.h) ---
    // The frame's control: its properties (password, read-only, maximum
    // length, zoom, margins, links) say how the frame edits and draws.
    NativeTextEdit& GetNativeEdit() const { return *fNative; }
    // Whether typed, pasted or dropped text may replace [start, end) by
    // count units: not while read-only, nor past the maximum length.
    bool AcceptsInput(int32_t start, int32_t end, size_t count) const;
    // The field's colour (0x00BBGGRR).
    void SetBackColour(uint32_t colour) { fBackColour = colour; }
    uint32_t GetBackColour() const { return fBackColour; }
    // The colour of text without a colour of its own (0x00BBGGRR; the
    // automatic colour).
    void SetTextColour(uint32_t colour) { fTextColour = colour & 0x00FFFFFF; }
    uint32_t GetTextColour() const { return fTextColour; }
    // The lines are laid out and drawn again (a property changed how).
    void ShowingChanged();
    // The first line the frame shows (lines above it are scrolled away).
    int32_t GetTopLine() const { return fTopLine; }
    void SetTopLine(int32_t line);
    int32_t LineStartOf(int32_t line) const;
    // Fonts drawn at numerator / denominator of their size.
    void SetZoom(int32_t numerator, int32_t denominator);
    // The text kept this far from the left and right edges.
    void SetMargins(int32_t left, int32_t right);
    // The widest line's width.
    int32_t GetTextWidth() const;
    NativeCharFormat GetCharFormatAt(int32_t index) const;
    // Shown without being drawn (the control's redraw is off: its owner
    // draws it).
    void SetEditorVisibleQuietly(bool visible)
    {
        SetHidden(!visible);
        SetVisibleFlag(visible);
    }
    // The input method's composition, shown in place: drawn at the caret
    // over the text (the text itself unchanged), underlined, with its own
    // cursor (UTF-16 units from its start). Empty: none.
    void SetComposition(const std::u16string& text, int32_t cursor);
    const std::u16string& GetComposition() const { return fComposition; }
    int32_t GetCompositionCursor() const { return fCompositionCursor; }
    // The web address the index stands in ("http://", "https://",
    // "ftp://", "mailto:" or "www." up to the next space); empty for none.
    std::u16string LinkTextAt(int32_t index) const;

protected:
    // The clipboard's text; empty when it holds none.
    std::u16string ClipboardText() const;
    // Replaces the units from start to end by the characters; the caret
    // goes after them.
    void ReplaceRange(int32_t start, int32_t end, const std::u16string& units);

private:
    // Whether the field's colour is drawn under the lines.
    bool DrawsField() const;
    // The composition over the caret's line (DrawLine).
    void DrawComposition(NativeDeviceContext* dc, int32_t caretLeft, int32_t top, int32_t lineHeight);
    // The property of an option bit (0 for none).
    static int32_t OptionProperty(uint32_t option);
    // The units the lines lay out and draw: the text, or a password's
    // bullets.
    const std::u16string& ShownText() const;
    void RemakeShownFont();
    // The line an index stands on: its first unit, and the end of its
    // units (the line break, the end of the text, or with word wrap the
    // start of the line after it). An index where word wrap cuts a line
    // stands at the start of the next one.
    int32_t LineStart(int32_t index) const;
    int32_t LineEnd(int32_t index) const;
    // Where End puts the caret on the index's line: its end, or before
    // its last unit where word wrap cut it (its end stands on the next).
    int32_t LineEndForCaret(int32_t index) const;
    // The start of the line after the one that starts at start; -1 after
    // the last line.
    int32_t NextLineStart(int32_t start) const;
    // Word wrap: whether the lines break at the frame's width, and the
    // width they fill.
    bool WrapsLines() const;
    int32_t WrapWidth() const;
    // With word wrap, the start of every line (the first at 0), remade when
    // the text, its font or the width changed.
    const std::vector<int32_t>& WrappedLineStarts() const;
    // Appends the starts of the lines paragraph [start, end) breaks into.
    void WrapParagraph(int32_t start, int32_t end, int32_t width, std::vector<int32_t>* starts) const;
    // Lays out the line of units [start, end).
    void LayoutLine(int32_t start, int32_t end, NativeTextLayout* layout) const;
    // The line [start, end) laid out, from the cache when the text has not
    // changed since (see TextEditLine in the .cpp); valid until the next
    // call or change.
    const TextEditLine& Line(int32_t start, int32_t end) const;
    // Every change of the text or its styles.
    void TextChanged();
    // The index and line-relative x a point lands on.
    int32_t HitPoint(int32_t x, int32_t y, int32_t* caretX) const;
    // One step of the moving end in visual order (direction -1 left, 1
    // right); Shift keeps the anchor.
    void StepVisually(int32_t direction, bool extend);
    // The selection from anchor to active (in either order).
    void Place(int32_t anchor, int32_t active);
    void MoveVertically(int32_t lines, bool extend);
    // Scrolls horizontally so that the caret shows, before a drawing.
    void KeepCaretInView();
    void PutOnClipboard(const std::u16string& units) const;
    // The word start after (direction 1) or before (-1) the index, else the
    // text's end or start.
    int32_t WordStop(int32_t from, int32_t direction) const;
    bool HandleCommandKey(uint16_t character, bool shift);
    // The style runs mirror the text: every change of fText calls this
    // with what it replaced.
    void MirrorChange(int32_t start, int32_t removed, const std::u16string& inserted);
    // Applies fields of a format over the scope's range (making the runs).
    int16_t ApplyStyle(const NativeCharFormat& format, uint32_t mask, int32_t scope);
    int16_t GetEffect(uint32_t effect, int16_t* state, int32_t scope) const;
    // Whether [start, end) holds any run with a style of its own.
    bool HasStylesIn(int32_t start, int32_t end) const;
    // The font a run's format draws in (cached; owned by the frame).
    NativeFont* RunFont(const NativeCharFormat& format) const;
    void DropRunFonts();
    // The rich text of [start, end) with the frame's font written out.
    std::string RichTextOf(int32_t start, int32_t end) const;
    // Makes the style runs when there are none yet.
    void EnsureRich();
    // How far right a line of this width starts at its paragraph's
    // alignment.
    int32_t AlignOffset(int32_t lineStart, int64_t lineWidth) const;
    // Puts runs' formats back over the units at start (undo and redo).
    void ApplyRuns(int32_t start, const std::vector<NativeRichRun>& runs);
    // Puts a fragment's formats over the units at start.
    void ApplyFragmentStyles(int32_t start, const NativeRichFragment& fragment);

    // One change of the text: at start, removed replaced by inserted; the
    // selection before it (anchor, active).
    struct Edit {
        int32_t start;
        std::u16string removed;
        std::u16string inserted;
        int32_t anchorBefore;
        int32_t activeBefore;
        bool typed;
        // The styles of the removed and (once undone) the inserted text,
        // when the text has styles.
        std::vector<NativeRichRun> removedRuns;
        std::vector<NativeRichRun> insertedRuns;
    };
    std::vector<Edit> fUndo;
    std::vector<Edit> fRedo;
    bool fTyping = false;

    std::u16string fText;
    int32_t fSelStart = 0;
    int32_t fSelEnd = 0;
    int32_t fAnchor = 0;
    int32_t fActive = 0;
    // The caret's x within its line for index fCaretIndex (-1: none kept).
    int32_t fCaretIndex = -1;
    int32_t fCaretX = 0;
    NativeFont* fFont = nullptr;
    std::unique_ptr<NativeRichText> fRich;
    // Every paragraph's alignment while the text has no runs of its own
    // (fRich null): an alignment alone does not make the text styled.
    NativeRichAlign fPlainAlign = NativeRichAlign::kLeft;
    uint64_t fRevision = 0;
    int32_t fScrollX = 0;
    mutable std::unique_ptr<TextEditLineCache> fLineCache;
    // The lines word wrap made, for the revision, width, font and password
    // state they were made for.
    struct WrapCache {
        uint64_t revision = 0;
        int32_t width = -1;
        const NativeFont* font = nullptr;
        bool password = false;
        std::vector<int32_t> starts;
    };
    mutable WrapCache fWrap;
    struct RunFontEntry {
        std::string face;
        int32_t sizeTwips;
        uint32_t effects;
        NativeFont* font;
    };
    mutable std::vector<RunFontEntry> fRunFonts;
    VInputFilter* fFilter = nullptr;
    // The font the lines are laid out in: fFont, or a zoomed copy (owned).
    NativeFont* fShownFont = nullptr;
    int32_t fZoomNumerator = 1;
    int32_t fZoomDenominator = 1;
    int32_t fTopLine = 0;
    int32_t fMarginLeft = 0;
    int32_t fMarginRight = 0;
    uint32_t fBackColour = kTextEditBackColor;
    uint32_t fTextColour = kTextEditTextColor;
    // What a password shows: a bullet a unit (remade when the length changes).
    mutable std::u16string fBullets;
    std::unique_ptr<NativeTextEdit> fNative;
    std::u16string fComposition;
    int32_t fCompositionCursor = 0;
    bool fRightToLeft = false;
    uint8_t fChanged = 0;
    bool fModifiedMark = false;
    bool fSelectionWithoutFocus = false;
    bool fEditorVisible = false;
    bool fOption14 = false;
    uint8_t fHostFlag = 0;
    uint32_t fCreationFlags = 0;
    VIntlMgr* fIntlMgr = nullptr;
    int32_t fPointH = 0;
    int32_t fPointV = 0;
};

// The character code the editor reads from a keystroke: its character,
// else the character byte of its key event, else the editing key its key
// number stands for (0 for any other key).
uint16_t TextEditCharacterOf(const VKeySwitch& key);
// Home, End, Page Up, Page Down and the arrows.
bool IsTextEditNavigationKey(uint16_t character);

// Converts a string's text to UTF-16 units, and back.
std::u16string TextEditUnitsOf(const VString& text);
void TextEditStringFromUnits(const std::u16string& units, VString& out);
// Mac text to the editor's UTF-16 units, and back (a character Mac Roman
// lacks becomes '?').
std::u16string TextEditUnitsOfMacText(const std::string& text);
std::string MacTextOfTextEditUnits(const std::u16string& units);
// How far right of a frame's left a line of the width starts at the
// alignment: the frame's last two pixels stay free, and a line that fills
// the rest starts at the left.
int32_t TextEditAlignOffset(NativeRichAlign align, int32_t frameWidth, int64_t lineWidth);

// A text of one line drawn as a hidden, transparent frame of one line draws
// it while it has no focus, nothing is selected and the caret stands at its
// start: the form objects' texts shown and not typed into, drawn record
// after record. It keeps its font and its laid-out text, and lays the text
// out again only when the text or the font changes.
class TextEditDisplayLine {
public:
    TextEditDisplayLine();
    ~TextEditDisplayLine();
    TextEditDisplayLine(const TextEditDisplayLine&) = delete;
    TextEditDisplayLine& operator=(const TextEditDisplayLine&) = delete;

    // The Mac text in the font (held until another one is set). False when
    // the line cannot draw it as the frame would (no font, a control
    // character such as a line break, a text the frame lays out in pieces,
    // a layout without glyphs): the caller draws through a frame then.
    bool Set(NativeFont* font, const std::string& macText);
    // The text set last at the painter's origin, where a frame of the width
    // draws it at the alignment, in the colour (0x00BBGGRR).
    void Draw(VPainter& painter, int32_t frameWidth, NativeRichAlign align, uint32_t colour) const;
    // How many times a text was laid out since the program started.
    static int64_t LayoutsMade();

private:
    NativeFont* fFont = nullptr;
    std::string fText;
    std::u16string fUnits;
    std::unique_ptr<NativeTextLayout> fLayout;
    bool fSet = false;
    bool fDrawable = false;
};

// The keystroke the editor reads for a toolbox key character (Mac Roman)
// and the toolbox modifiers: Backspace, Delete, the arrows, Home and End
// (and with returnIsKey, Return: a new line) by their key numbers, any
// other key by its character.
VKeySwitch TextEditKeyOfToolboxKey(uint8_t character, uint16_t modifiers, bool returnIsKey = false);

// Holds a frame's drawing off (option kTextEditOptionRedrawOff) while a
// batch of changes is made, and puts the option back as it found it, so
// that guards nest. With a null frame it does nothing.
class VNoDrawFrameTextEdit {
public:
    explicit VNoDrawFrameTextEdit(VFrameTextEdit* edit);
    ~VNoDrawFrameTextEdit();
    VNoDrawFrameTextEdit(const VNoDrawFrameTextEdit&) = delete;
    VNoDrawFrameTextEdit& operator=(const VNoDrawFrameTextEdit&) = delete;

private:
    VFrameTextEdit* fEdit;
    bool fWasOff = false;
};

// Shortens the text to its longest beginning that fits the width together
// with "..." and appends "...", widths measured in the font. When not even
// the empty beginning fits, one character stays. A surrogate pair is never
// cut in two.
void TruncateWithEllipsis(std::u16string& text, int32_t width, NativeFont* font);
