// NativeTextEdit: the program's own edit control. One per text-edit frame
// (VFrameTextEdit, which is its text engine: the text, the editing, the
// layout and the drawing stay there, and every operation here that the
// engine already has calls it). The control keeps a creation record with
// the program's defaults, the host of its engine (CTxtWinHost: the style,
// the maximum length, the margins, the event mask), and a numbered property
// interface of 23 properties; it adds formatting of the selection or the
// whole text, text exchange in UTF-16, ANSI and RTF, scrolling by lines,
// the zoom, the natural size, a paint clip, links that open in the web
// browser, a drop handler its owner may set, and the routing of input
// messages: the control's window procedure turns key and left-button
// messages into native events (VNativeEvent) posted to the active process,
// and HandleKeyEvent hands such an event, once the process has seen it,
// back to the engine.
//
// Units: positions and sizes are pixels of the control; font sizes are
// points of the toolbox layer (a point a pixel).
#pragma once

#include "framework/controls/CTxtWinHost.h"

#include "framework/ui/NativeFocusWindow.h"

#include "framework/core/VObject.h"
#include "platform/native/NativeMessage.h"

#include <cstdint>
#include <memory>
#include <string>

class VFrameTextEdit;
class VNativeEvent;
class VPainter;
struct TbEventRecord;

// Creation flags.
constexpr uint32_t kNativeEditMultiline = 0x2;
constexpr uint32_t kNativeEditVScroll = 0x4;
constexpr uint32_t kNativeEditAutoVScroll = 0x8;
constexpr uint32_t kNativeEditHScroll = 0x10;
constexpr uint32_t kNativeEditAutoHScroll = 0x20;
constexpr uint32_t kNativeEditLeftScrollBar = 0x40;
constexpr uint32_t kNativeEditTransparent = 0x80;
constexpr uint32_t kNativeEditWantReturn = 0x100;
constexpr uint32_t kNativeEditRightToLeft = 0x200;
constexpr uint32_t kNativeEditPassword = 0x400;
constexpr uint32_t kNativeEditReadOnly = 0x800;
constexpr uint32_t kNativeEditSunken = 0x1000;
constexpr uint32_t kNativeEditFlag13 = 0x2000;
constexpr uint32_t kNativeEditVertical = 0x4000;
constexpr uint32_t kNativeEditNoHideSelection = 0x8000;
constexpr uint32_t kNativeEditAutoLinks = 0x10000;
constexpr uint32_t kNativeEditFlag17 = 0x20000;
constexpr uint32_t kNativeEditEnabled = 0x40000;
constexpr uint32_t kNativeEditWordWrap = 0x80000;
constexpr uint32_t kNativeEditProperty20 = 0x100000;
constexpr uint32_t kNativeEditRichText = 0x200000;
constexpr uint32_t kNativeEditDragDrop = 0x400000;
constexpr uint32_t kNativeEditRedrawOff = 0x800000;

// Properties (SetProperty, GetProperty).
enum NativeEditProperty : int32_t {
    kNativeEditPropMultiline = 1,
    kNativeEditPropVScroll = 2,
    kNativeEditPropAutoVScroll = 3,
    kNativeEditPropHScroll = 4,
    kNativeEditPropAutoHScroll = 5,
    kNativeEditPropLeftScrollBar = 6,
    kNativeEditPropTransparent = 7,
    kNativeEditPropWantReturn = 8,
    kNativeEditPropRightToLeft = 9,
    kNativeEditPropPassword = 10,
    kNativeEditPropReadOnly = 11,
    kNativeEditPropSunken = 12,
    kNativeEditPropFlag13 = 13,
    kNativeEditPropNoHideSelection = 15,
    kNativeEditPropAutoLinks = 16,
    kNativeEditPropFlag17 = 17,
    kNativeEditPropEnabled = 18,
    kNativeEditPropWordWrap = 19,
    kNativeEditPropValue20 = 20,
    kNativeEditPropRichText = 21,
    kNativeEditPropDragDrop = 22,
    kNativeEditPropRedrawOff = 23,
};
constexpr int16_t kNativeEditPropDone = 0;
constexpr int16_t kNativeEditPropUnknown = 1;
constexpr int16_t kNativeEditPropSingleLine = 4;   // a multi-line property on a single-line control

// Answers of the format queries.
constexpr int16_t kNativeEditOff = 0;
constexpr int16_t kNativeEditOn = 1;
constexpr int16_t kNativeEditMixed = 2;

// Alignments (GetAlignment also answers 0 for another and 4 for mixed).
constexpr int32_t kNativeEditAlignLeft = 1;
constexpr int32_t kNativeEditAlignRight = 2;
constexpr int32_t kNativeEditAlignCentre = 3;
constexpr int32_t kNativeEditAlignMixed = 4;

// Kinds of GetTextLength.
constexpr int32_t kNativeEditLengthRtfBytes = 1;
constexpr int32_t kNativeEditLengthUnicodeBytes = 2;
constexpr int32_t kNativeEditLengthCharacters = 3;
constexpr int32_t kNativeEditLengthCapped = 4;
constexpr int32_t kNativeEditLengthCap = 32000;

// Kinds of dropped text as the drop handler gets them.
enum NativeEditDropKind : int32_t {
    kNativeEditDropRich = 1,
    kNativeEditDropUnicode = 2,
    kNativeEditDropAnsi = 3,
};

// The creation record.
struct NativeEditCreateInfo {
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    int32_t transparent = 0;
    uint32_t backColour = 0xFFFFFF;
    uint32_t textColour = 0;          // black: the program's choice
    int32_t maxLength = 32000;
    int32_t zoomNumerator = 1;
    int32_t zoomDenominator = 1;
    int32_t alignment = kNativeEditAlignLeft;
    std::string face = "Arial";
    int32_t fontSize = 10;           // points
    int32_t flag13 = 0;
    int32_t autoLinks = 0;
    int32_t flag17 = 0;
    int32_t richText = 0;
};

class NativeTextEdit : public VObject, public NativeInputWindow {
public:
    // The handler of dropped text (the control, the text, its length in
    // bytes, its kind, the point, the handler's data word); non-zero takes
    // the drop.
    using DropHandler = int32_t (*)(NativeTextEdit* control, const void* text, int32_t length,
        NativeEditDropKind kind, int32_t x, int32_t y, intptr_t data);

    // The control of the engine, with the creation flags (kNativeEdit*)
    // and margins. The window is the engine's frame.
    NativeTextEdit(VFrameTextEdit& engine, uint32_t flags, int32_t leftMargin, int32_t rightMargin);
    ~NativeTextEdit() override;

    NativeTextEdit(const NativeTextEdit&) = delete;
    NativeTextEdit& operator=(const NativeTextEdit&) = delete;

    // The record the flags give (the defaults of every control).
    static NativeEditCreateInfo InitCreateInfo(uint32_t flags);
    const NativeEditCreateInfo& CreateInfo() const { return fInfo; }
    CTxtWinHost& Host() { return *fHost; }
    const CTxtWinHost& Host() const { return *fHost; }

    // --- properties ---
    int16_t SetProperty(int32_t property, int32_t value);
    int32_t GetProperty(int32_t property) const;

    // --- character formats (selection or all) ---
    void SetSelTextColor(uint32_t colour);
    void SetAllTextColor(uint32_t colour);
    // The colour behind the characters (0x00BBGGRR).
    void SetSelBackColor(uint32_t colour);
    void SetAllBackColor(uint32_t colour);
    void SetSelAutoColor();
    void SetAllAutoColor();
    void SetSelBold(bool on);
    void SetSelItalic(bool on);
    void SetSelUnderline(bool on);
    void SetSelStrikeout(bool on);
    void SetAllBold(bool on);
    void SetAllItalic(bool on);
    void SetAllUnderline(bool on);
    void SetAllStrikeout(bool on);
    int16_t GetSelBold() const;
    int16_t GetSelItalic() const;
    int16_t GetSelUnderline() const;
    int16_t GetSelStrikeout() const;
    int16_t GetAllBold() const;
    int16_t GetAllItalic() const;
    int16_t GetAllUnderline() const;
    int16_t GetAllStrikeout() const;
    // A face (null: unchanged), a size in points (-1: unchanged). The text
    // is Unicode, so a character set chooses no code page: it is the face's
    // (kNativeCharSetSymbol for a symbol font, kNativeCharSetDefault for
    // any other), and asked for a symbol set the text keeps its symbol
    // face; any other set given changes nothing.
    void SetSelFont(const char* face, int32_t size, int32_t charSet);
    void SetAllFont(const char* face, int32_t size, int32_t charSet);
    // True when a part is mixed.
    bool GetSelFont(std::string* face, int32_t* size, int32_t* charSet) const;
    bool GetAllFont(std::string* face, int32_t* size, int32_t* charSet) const;
    // The character set of an installed face (kNativeCharSetSymbol or
    // kNativeCharSetDefault); -1 for a face not installed.
    static int32_t FindInstalledFont(const std::string& face);
    int32_t GetAlignment() const;
    // A mirrored control (its context laid out right to left) takes left
    // for right and right for left.
    void SetAlignment(int32_t alignment, bool keepSelection);
    void SetMirrored(bool mirrored) { fMirrored = mirrored; }
    bool IsMirrored() const { return fMirrored; }
    void SetBackgroundColor(uint32_t colour);

    // --- selection and edit commands ---
    void GetSelection(int32_t* start, int32_t* end) const;
    void SetSelection(int32_t start, int32_t end);
    void SelectAll();
    void Cut();
    void Copy();
    void Paste();
    void Undo();
    void Redo();

    // --- positions and scrolling ---
    int32_t CharFromPoint(int32_t x, int32_t y) const;
    void PointFromChar(int32_t index, int32_t* x, int32_t* y) const;
    int32_t GetLineCount() const;
    // The character at the view's top-left corner.
    int32_t GetFirstVisibleChar() const;
    // A positive count scrolls towards the start.
    void ScrollLines(int32_t lines);
    // The line of the selection's start (or end) becomes the view's first.
    void ScrollToSelection(bool useEnd);
    bool WasScrolled() const { return fScrolled; }
    void SetZoom(int32_t numerator, int32_t denominator);
    void GetZoom(int32_t* numerator, int32_t* denominator) const;
    void SetMaxLength(int32_t length);
    int32_t GetMaxLength() const { return fInfo.maxLength; }

    // --- text exchange ---
    int32_t GetTextLength(int32_t kind) const;
    // Units first..last (inclusive, within the text); 0 and -1: all.
    std::u16string GetTextRange(int32_t first, int32_t last) const;
    void ReplaceText(const std::u16string& text, bool selectionOnly);
    void SetRtfText(const std::string& rtf);
    void SetPlainText(const std::string& ansi);
    void Clear();

    // --- the window ---
    void MoveTo(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Show(bool show, bool activate);
    bool IsVisible() const;
    void Activate(bool on);
    void ActivateHost(bool on);
    bool IsActive() const { return fActive; }
    void SetMargins(int32_t left, int32_t right);
    // The rectangle painting keeps to (frame coordinates); null: none.
    void SetPaintClip(const int32_t* rect);
    const int32_t* PaintClip() const { return fHasPaintClip ? fPaintClip : nullptr; }
    DropHandler SetDropHandler(DropHandler handler, intptr_t data);
    void SetLinksNeedControl(bool on) { fLinksNeedControl = on; }
    bool LinksNeedControl() const { return fLinksNeedControl; }
    int32_t RestoreCaret() { return 0; }
    // The size the text takes at the format rectangle's width.
    void GetNaturalSize(int32_t* width, int32_t* height) const;
    // Draws the text into the painter at its origin.
    void DrawRect(VPainter& painter);
    // The control as the screen shows it, into another painter at its
    // origin: the field (or, transparent, what is there already), the text
    // in the area the scroll bars leave (a bar's width off the right, or
    // the left for a left scroll bar, and off the bottom), the scroll bars
    // and, sunken, the frame. Nothing while hidden.
    void DrawWindowInto(VPainter& painter);
    // The text alone, for printing and metafiles, in the bounds at the
    // painter's origin: a plain-text control drawn into a mirrored painter
    // swaps its left and right alignments for the drawing; a right-aligned
    // line ending in spaces keeps their width at the right edge.
    void DrawTextInto(VPainter& painter, bool mirroredTarget);
    // The scroll bars' breadth, and the sunken frame's colours.
    static constexpr int32_t kScrollBarBreadth = 16;
    // Completes an open composition of the input method; true when the
    // input method has given this control text.
    bool FinishComposition();

    // --- focus, input method and cursor ---
    // The control's window gains (the native window with the focus) or
    // loses the focus.
    void NoteFocus(bool focused);
    bool TakeKeyMessages(const TbEventRecord& event, const NativeMessage& keyDown,
        const NativeMessage& character, int16_t process) override;
    // The composition goes to the text, shown in place; the owner redraws
    // through the redraw handler.
    void TakeComposition(const std::u16string& text, int32_t cursor) override;
    void SetRedrawHandler(void (*handler)(void* data), void* data);
    // The cursor over a point of the control (WM_SETCURSOR's choice): the
    // arrow over read-only text or outside the client area, else the
    // I-beam (kCursorArrow, kCursorIBeam).
    int32_t CursorAt(int32_t x, int32_t y) const;

    // --- input routing ---
    // The window procedure: key-downs of event keys, characters and
    // left-button messages become native events posted to the active
    // process (the owner process without one). Answers 0.
    int32_t ControlWindowProc(const NativeMessage& message);
    // A key event of the owner (its native event, or null) handed to the
    // engine through the host; answers RestoreCaret's answer.
    int32_t HandleKeyEvent(const TbEventRecord& event, const VNativeEvent* native);
    // A mouse event of the owner (kinds button down and up): with its
    // native event, the press (and the double click) go to the text, and a
    // release that came before the owner handled the press follows it at
    // once; without one, the event's point (the control's coordinates)
    // goes to the text as a press and a release with its Shift and command
    // keys. Answers whether the release has reached the text.
    bool HandleMouseEvent(const TbEventRecord& event, const VNativeEvent* native);
    // The running process's event when it is this control's native event
    // of the record (without one, of a key event of the character, a
    // toolbox byte); null otherwise.
    const VNativeEvent* NativeEventFor(const TbEventRecord* record, uint8_t character) const;
    // A click on a link at the index: opened when the link may open.
    bool HandleLinkClick(int32_t index, bool controlDown);
    // A drop offer: the drop handler sees the first form offered.
    bool OfferDrop(const EditDropOffer& offer, int32_t x, int32_t y);
    // The notices of the host (kEditNotify*).
    static int32_t HostNotify(int32_t code, void* data, void* window);

    static bool IsEventKey(uint16_t virtualKey, bool controlDown);
    static bool IsMacControlChar(uint8_t character);
    // 0 for none.
    static uint16_t MacCharToVirtualKey(uint8_t character);

private:
    // The host's message entry, then the text services (the engine) for
    // what the host passes on; modifiers as VKeySwitch keeps them.
    int32_t SendToHost(const NativeMessage& message, uint8_t modifiers);
    void TextServicesMessage(const NativeMessage& message, uint8_t modifiers);
    bool CallDropHandler(const void* text, int32_t length, NativeEditDropKind kind, int32_t x, int32_t y);
    int16_t Effect(uint32_t effect, int32_t scope) const;
    bool FontOf(int32_t scope, std::string* face, int32_t* size, int32_t* charSet) const;
    void PostToProcess(const NativeMessage& message, const NativeMessage* following);

    VFrameTextEdit& fEngine;
    NativeEditCreateInfo fInfo;
    std::unique_ptr<CTxtWinHost> fHost;
    int32_t fValue20 = 0;
    int32_t fDragDropValue = 0;
    int32_t fRedrawOff = 0;
    int16_t fOwnerProcess = 0;
    bool fScrolled = false;
    bool fLinksNeedControl = false;
    bool fActive = false;
    bool fImeUsed = false;
    bool fHasPaintClip = false;
    int32_t fPaintClip[4] = {0, 0, 0, 0};
    DropHandler fDropHandler = nullptr;
    intptr_t fDropData = 0;
    NativeMessage fKeyDown{};
    NativeMessage fButtonDown{};
    NativeMessage fButtonUp{};
    NativeMessage fDoubleClick{};
    // The mouse hand-over between the window and the owner.
    bool fUpPendingForDown = false;
    bool fDownSeen = false;
    bool fUpPendingForDoubleClick = false;
    bool fDoubleClickSeen = false;
    bool fMirrored = false;
    // Events the window posted (a count, so a dispatch knows it posted).
    int32_t fPosted = 0;
    // While the scheduler dispatches a key to the window: its record and
    // the process it goes to.
    const TbEventRecord* fDispatchRecord = nullptr;
    int16_t fDispatchProcess = 0;
    void (*fRedrawHandler)(void*) = nullptr;
    void* fRedrawData = nullptr;
};

// Opens a link (UTF-8) in the web browser (KQ_WEB_BROWSER, else
// xdg-open), as its one argument and without a shell, when it is a web or
// mail address (http, https, ftp, mailto) without spaces or control
// characters; false for any other text or when no browser starts.
bool OpenEditLink(const std::string& url);
// Whether OpenEditLink would hand the text to the browser.
bool IsOpenableEditLink(const std::string& url);
