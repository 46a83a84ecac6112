// The runtime object of one object description of a loaded form. The base
// class serves the static objects (shapes, lines, static texts, pictures)
// and the drawing of the data objects (fields and variables shown as text,
// pictures or controls): it says where the object is in window
// coordinates, tests points against it, hides and shows it, marks it for
// redraw and refreshes it at idle time, reads the value it shows and draws
// it. The description belongs to the form record (owned by the context);
// the object holds only transient state. The active objects' own
// behaviour (entry, clicks, methods) belongs to the subclasses to come.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include "forms/appearance/VI_FormObjectFacts.h"

#include <cstdint>
#include <memory>
#include <string>

class VCVCache;
class VFormContext;
class saisierec;
class VFormObjectRef;
class VKQPointer;
class VFrameTextEdit;
class VPainter;
struct FormObject;
struct ValueCell;

// The description's flag of a hidden object.
constexpr uint8_t kFormObjectHiddenFlag = 0x02;

// Display kinds of active objects (type 9) that draw here.
constexpr uint8_t kDisplayEnterable = 0;
constexpr uint8_t kDisplayNonEnterable = 1;
constexpr uint8_t kDisplayButton = 2;
constexpr uint8_t kDisplayCheckBox = 3;
constexpr uint8_t kDisplayRadioButton = 4;
constexpr uint8_t kDisplayPopup = 5;
// Invisible buttons: a press inverts their rectangle; a highlight radio
// button that is on shows inverted.
constexpr uint8_t kDisplayHighlightButton = 8;
constexpr uint8_t kDisplayHighlightRadio = 9;
constexpr uint8_t kDisplayDefaultButton = 28;

class VGridView;
class VFormScroller;
struct FormDisplayText;
class VOffscreenPainter;

// The pixels a border style adds round an object on every side.
int32_t BorderThickness(uint8_t style);

// A value as an object shows it with its display format (Pascal): a
// boolean by the format's halves around ";" (else the common texts), a
// date or a time by the format number the format gives, a number through
// the number format (alignment 9, right), a text through the text format.
void ValueToDisplayText(const ValueCell* cell, const unsigned char* format, std::string* text, int16_t* alignment);


// The value of a cell as the text it is typed as, without a display
// format: a String, Text or fixed string whole (Mac text), a number in
// decimal, a date in the date format given, a time as hours, minutes and
// seconds. False (and empty) for a value of any other type.
bool ValueToEditText(const ValueCell& cell, int16_t dateFormat, std::string* text);

// While one lives, the fields of the context (drawn as themselves, not as
// a list's rows) keep the display text their update works out, and their
// drawing shows that text without reading and formatting the value again:
// for an update followed by its drawing with no change to the record in
// between (a printed record). The mark is the context's own, so that a
// scope left without its end (a process's stack let go) names no other
// context; scopes nest, the inner one's texts ending with it.
class FieldDisplayTextScope {
public:
    explicit FieldDisplayTextScope(VFormContext& context);
    ~FieldDisplayTextScope();
    FieldDisplayTextScope(const FieldDisplayTextScope&) = delete;
    FieldDisplayTextScope& operator=(const FieldDisplayTextScope&) = delete;

private:
    VFormContext& fContext;
    uint64_t fSavedGeneration;
};

// While one stands (a print job), the structure does not change: a field
// object finds its field's definition and type once and keeps them, as
// long as the open structure is the one it found them in. Scopes nest.
class SteadyStructureScope {
public:
    SteadyStructureScope();
    ~SteadyStructureScope();
    SteadyStructureScope(const SteadyStructureScope&) = delete;
    SteadyStructureScope& operator=(const SteadyStructureScope&) = delete;

private:
    uint64_t fSavedGeneration;
};

class VFormObject {
public:
    VFormObject(VFormContext* context, FormObject* description, int32_t page);
    virtual ~VFormObject();
    VFormObject(const VFormObject&) = delete;
    VFormObject& operator=(const VFormObject&) = delete;

    FormObject* Description() const { return fDescription; }
    VFormContext* Context() const { return fContext; }
    int32_t GetPage() const { return fPage; }
    uint8_t Type() const;
    // The object's name (Pascal, 32 bytes).
    const unsigned char* Name() const;
    // Whether the reference names this object, or points at what it shows.
    bool MatchesReference(const VFormObjectRef& reference) const;
    // The alignment a method set: 0 as stored, 8 left, 11 centre, 9 right.
    int16_t GetAlignment() const { return fAlignment; }
    void SetAlignment(int16_t alignment);

    // --- geometry ---
    // The description's rectangle (form coordinates) and the same in
    // window coordinates.
    Rect GetRect() const;
    Rect GetLocalRect() const;
    // The window rectangle grown by the border thickness; a line at most one
    // pixel thick in a direction gets its pen size there.
    virtual Rect GetBounds() const;
    virtual bool HitTest(Point point) const;
    bool HitTestIfVisible(Point point) const;
    // Converts the description's rectangle and calls OnMoved when it moved
    // in the window since the last call.
    void Relocate();
    // Stores the new rectangle (false when it is the stored one); with
    // redraw the old and the new place are invalidated; the context's
    // layout serial rises.
    bool MoveTo(const Rect& rect, bool redraw);
    virtual void OnMoved(const Rect& oldRect, const Rect& newRect);
    // The room of the object's scroll bars: a field's or a text
    // variable's to the right of and below its rectangle when its
    // description shows them.
    virtual int32_t GetVBarWidth() const;
    virtual int32_t GetHBarHeight() const;
    // The smallest size the layout (a splitter's move, the window's
    // minimum) leaves the object: active objects keep 10 pixels, the
    // others may vanish.
    virtual int32_t GetMinWidth() const;
    virtual int32_t GetMinHeight() const { return GetMinWidth(); }
    // A text object's scroll bars (null when it shows none), placed along
    // its rectangle; the bar's value is the first line shown.
    VFormScroller* TextScrollBars();
    // The border style the looks draw round a field or a variable (0:
    // none).
    uint8_t BorderStyle() const;

    // --- visibility and redraw ---
    bool IsHidden() const;
    // Flips the hidden bit; without noRedraw the object is marked for
    // redraw and told.
    void SetHidden(bool hidden, bool noRedraw);
    virtual void OnVisibilityChanged(bool hidden);
    // Whether the object lies in the row template of a list form (between
    // its header and detail lines, form coordinates): wholly, or with
    // partly, overlapping it at all. False outside a list form.
    bool IsInRowArea(bool partly) const;
    // The other area tests of a list form (its lines header, detail, break
    // and footer, form coordinates), false outside a list form: above the
    // header line (the top with useTop, else the bottom); in the break band
    // between the detail and break lines (wholly, or with partly its top
    // or its bottom inside it); below the break line (the bottom with
    // useBottom, else the top) and, unless openEnd, not past the footer.
    bool IsInHeaderArea(bool useTop) const;
    bool IsInBreakArea(bool partly) const;
    bool IsInFooterArea(bool useBottom, bool openEnd) const;
    // How what the object paints enters a region being gathered (both
    // form coordinates; objectRegion is the object's rectangle): by kind,
    // added, taken out, only its frame or its pen's line added, or left
    // out. A list asks it of the objects of its row template before it
    // moves the rows' pixels.
    void AdjustUpdateRegion(RgnHandle objectRegion, RgnHandle accumulated) const;
    // Hidden objects and objects of another page than the current one are
    // not shown (page 0 is on every page), nor an object of a list's row
    // band whose row visibility refuses the row being drawn (ShowsOnRow).
    bool IsShown() const;
    virtual bool IsActiveObject() const;
    // A control drawn as a button (a button, a check box, a radio
    // button...): the base object is none.
    virtual bool IsButtonKind() const { return false; }
    // An object that paints its area: every kind but lines, pictures,
    // subforms, groups, matrices and group boxes; shapes only when filled;
    // static texts never (the stored form keeps no opaque text).
    bool IsDrawnControl() const;
    // Which rows of a list draw the object (the list's drawing classes,
    // set before its rows are drawn).
    uint32_t StateFlags() const { return fStateFlags; }
    void SetStateFlags(uint32_t flags) { fStateFlags = flags; }
    // Forgets the field values kept for a list's rows.
    void EmptyRowCache();
    // In a list's row other than the one typed into: whether the object
    // takes part in that row's entry (a field both enterable and
    // modifiable in the structure; a variable unless shown non-enterable).
    // The base object: false.
    virtual bool IsActiveForRow(int32_t row) const;
    // Whether the object may be entered in a list's row other than the one
    // typed into (mode 2: a move by the keyboard): the entry rules without
    // those of the running entry and without reading the value.
    virtual bool CanEnterRow(int32_t mode, int32_t row) const;
    // Whether the object may be entered where it is typed into (mode: a
    // kFocusMode*; 2 a move by the keyboard): not while disabled; a field
    // unless its entry byte forbids it; an active object when its entry
    // byte allows it (a combo box over an array it can show).
    virtual bool CanEnter(int32_t mode) const;
    // Whether the list's (or the subform's) row mark lets the object show
    // on the row (-1: the row being drawn); see VFormListContext::ShowsOnRow.
    // True outside lists.
    bool ShowsOnRow(int32_t row) const;
    // Shown in the row (-1: the row the list draws): hidden objects, other
    // pages and rows whose mark the object's row visibility refuses never;
    // an object of a list's row template by
    // IsActiveForRow, unless the row is the one typed into; the others by
    // IsActiveObject.
    bool IsShownAt(int32_t row) const;
    // Enterable in the row (-1: the row the list draws) in the focus mode:
    // shown there, then for an object of a list's row template in a row
    // not typed into CanEnterRow, for the others CanEnter.
    bool IsEnterableAt(int32_t mode, int32_t row) const;
    // Whether a cell of a list's or a subform's row takes typing there:
    // enterable in the row, and its field enterable and modifiable in the
    // structure (read-only and non-enterable fields take no typing, even in
    // the row typed into).
    bool IsRowCellEnterable(int32_t mode, int32_t row) const;
    // Whether the object is disabled: an active object whose variable
    // carries the disabled mark (the variable's marker, set by the
    // enabling operations of the dialogs and the language); fields,
    // subforms and list boxes never; the static objects always (they take
    // no press). A disabled object is drawn dimmed, takes no press and no
    // focus.
    bool GetBoundValue() const;
    // Adds the bounds to the host window's update area (hidden objects only
    // when forced; never for another page), within the visible rectangle.
    void Invalidate(bool force);
    // Where the object may draw, in window coordinates: the context's
    // content (within its enclosing contexts'); in a list form an object
    // of the rows draws within the rows area, one above the rows above it
    // and one of the footer below it.
    Rect GetVisibleRect() const;
    void MarkDirty(bool force);
    bool NeedsRedraw() const { return fNeedsRedraw; }
    // A splitter's offset from its place in the form, as far as it moved.
    int32_t SplitterOffset() const { return fSplitterOffset; }
    void SetSplitterOffset(int32_t offset) { fSplitterOffset = offset; }
    // Idle-time refresh: an object marked dirty, or whose value changed, is
    // invalidated.
    void UpdateIfNeeded();
    virtual bool UpdateDisplay(bool marked);
    // The idle-time refresh of an object of another page than the one
    // shown: nothing (a plug-in area hears of the record there).
    virtual void UpdateOffPage() {}
    // The 32-byte set of the characters that end the object's entry and
    // move the focus on instead of reaching the object: Tab (9), Return
    // (13) and Enter (3). The set reads as one 256-bit number, most
    // significant byte first: code k is the bit 1 << (k & 7) of byte
    // 31 - k / 8. An object whose entry takes some of them itself leaves
    // them out while it does (a text of several lines Return and Enter).
    virtual void GetExitKeys(uint8_t set[32]) const;
    // Whether the character is one of the object's exit keys.
    bool IsExitKey(uint8_t character) const;
    // The same for a list box's grid once read (null: not read yet, or no
    // list box); it says whether a cell is edited.
    const VGridView* ReadListBoxGrid() const { return fGridRead ? fGrid.get() : nullptr; }

    // The object's help tip beside it, when the mouse rests at the point
    // (global) in the context's window: fields and active objects with a
    // help reference. True when the tip shows.
    bool ShowHelpTip(Point mouse);

    // --- values ---
    // The value shown: a field of the current record (type 1) or a process
    // variable (type 9); false (the cell undefined) for the others. A
    // field's value is the caller's to clear (*owned true); a variable's is
    // a shallow copy of the variable's own, which the caller must leave.
    bool GetValue(ValueCell* out, bool* owned) const;
    // Clears the cell when it is owned.
    static void ReleaseValue(ValueCell* cell, bool owned);
    // The value as text with the display format; the formatting's alignment
    // code (9 for numbers, 0 otherwise) in *alignment.
    bool GetDisplayString(std::string* text, int16_t* alignment) const;
    // Whether the value's stamp moved since it was last stored (with update
    // the new stamp is kept).
    bool HasValueChanged(bool update);
    // The text a pop-up shows: an array's element at its current index
    // (empty outside the array; a combo box's element 0), any other value
    // as GetDisplayString.
    bool GetComboElementText(std::string* text) const;
    // The value's text as it is typed into: a combo box's element (its
    // choice text); numbers, dates, times and texts without the display
    // format (ValueToEditText; dates in the format GetDateEditFormat gives
    // for the entry filter and the display format); any other value as
    // GetDisplayString.
    bool GetEditString(std::string* text) const;
    // The display format (Pascal, empty when none).
    void GetDisplayFormat(unsigned char format[256]) const;
    // Stores the display format (Pascal) of a field or an active object and
    // redraws it; the objects that read their format once read it again.
    virtual void SetDisplayFormat(const unsigned char* format);
    // The text a method gives an object (a button's title, a static
    // text's text) and sets: the title as stored. Objects without text
    // take none.
    std::string GetFormatText() const;
    virtual void SetFormatText(const std::string& text);
    // A field object's table (the form's own for a table byte of 0) and
    // field number; false (zeros) for other objects.
    bool GetDataSource(int16_t* table, int16_t* field) const;
    // What the object shows as a pointer: its field, its variable, a list
    // box's array (a column's while the column's method runs); the null
    // pointer for objects that show nothing.
    VKQPointer GetFieldRef() const;
    // The value as a number: a real, an integer, a longint, a boolean (1
    // for true); 0 for anything else.
    double GetValueAsReal() const;

    // --- events and the object method ---
    // The mouse, at the input form's idle time, came over the object (35),
    // left it (36), or moved or changed its modifier keys over it (37):
    // the object's method and the form's hear it as a notice.
    // Sends an event of the object to the input form's event executor:
    // the object's method and the form's hear it as a notice. The
    // method's answer.
    int32_t SendEvent(saisierec& entry, uint8_t event);
    void NotifyMouseEnter(saisierec& entry);
    void NotifyMouseLeave(saisierec& entry);
    void NotifyMouseMove(saisierec& entry);
    // What the object does as the mouse comes over it or leaves it: it
    // sends the event.
    virtual void OnMouseEnter(saisierec& entry);
    virtual void OnMouseLeave(saisierec& entry);
    // The object method's code id: fields and active objects; 0 for the
    // others and for objects without a method.
    int16_t GetScriptId() const;
    // The object's enabled events (bit n of word n / 32 for event n);
    // whether it has a method. Other than fields and active objects: an
    // empty set, false.
    virtual bool GetEventMask(uint32_t* first, uint32_t* second) const;
    // Codes 0 and 2 always; else the object's set (false without a
    // method), a double click taken as a click when the set has clicks
    // only. *effective gets the code delivered.
    virtual bool AcceptsEvent(uint8_t event, uint8_t* effective) const;
    // Runs the object's method for the event when the object takes it
    // (its code is loaded on first use and kept). The method's result: 0,
    // the runtime's form-event entry answers none.
    virtual int32_t RunObjectScript(uint8_t event);
    // How many runs of the object method are under way.
    int16_t MethodNesting() const { return fMethodNesting; }
    // The context a subform object shows (null: not a subform, or none yet).
    virtual VFormContext* SubformContext() const { return nullptr; }

    // --- drawing ---
    // A picture object's picture drawn once into a bitmap of the object's
    // size, kept until the picture or the size changes (or rebuild asks
    // for a new one); null for an object with no picture to draw or a
    // bitmap that cannot be made.
    VOffscreenPainter* GetPictureCache(bool rebuild);
    // The bitmap goes; the next drawing makes it again.
    void DisposePictureCache();
    virtual void DrawObject(VPainter& painter, int32_t mode);
    // While the list draws a highlighted row in the colours of its objects
    // (highlight style 1) and the object overlaps the row band: the look's
    // highlight colour as the foreground and the background (0x00RRGGBB;
    // the inactive highlight colour unless the list is the one the form in
    // front acts on) and, when text is given and the highlight is the
    // active one, the look's highlighted text colour (*text is left as it
    // is otherwise). False, and nothing set, when no highlight applies.
    bool GetHighlightColors(int32_t* foreground, int32_t* background, int32_t* text) const;
    // A list box's grid, read from its stored form and bound to its arrays
    // on first use; null for other objects and for a grid that cannot be
    // read.
    VGridView* ListBoxGrid();
    virtual bool HasEditFrame() const { return false; }
    // What the looks are told of the object drawn or tracked as a control
    // of the look kind: the facts, and the rectangle and texts they point
    // at (the tab information of a tab control is the caller's to hand on).
    struct LookFacts {
        VI_FormObjectFacts facts;
        Rect rect = {};
        unsigned char title[256] = {};
        unsigned char choice[256] = {};
    };
    void FillLookFacts(uint8_t lookKind, LookFacts* out) const;
    // A boolean field as the looks draw and track it: two radio buttons
    // named by the halves of its format "Yes;No", else a check box of its
    // title; the value 1 for true.
    void FillBooleanFieldFacts(bool value, LookFacts* out) const;
    // Whether the other object is of this one's radio group: both radio
    // buttons, highlight radio buttons or radio bevel buttons of the same
    // kind, and, while radio buttons are grouped by number, of the same
    // form group; objects outside groups (or with numbering off) by the
    // same first letter, upper-cased, of their variables' names.
    bool IsDragCompatible(const VFormObject& other) const;
    // Whether the object's value is true: a number other than 0 or True.
    bool GetValueAsBool() const;
    // Whether a highlight button is inverted in the highlight colour: the
    // first time it is asked, whether what lies under its rectangle (in
    // the painter) shows the background colour; kept from then on.
    bool UsesHighlightColor(VPainter& painter);
    // How far a multi-line text object's text is scrolled up, in pixels
    // (whole lines); 0 at its first line.
    int16_t TextScrollOffset() const { return fTextScroll; }
    void SetTextScrollOffset(int16_t offset) { fTextScroll = offset; }
    // What the object keeps to draw its text shown and not typed into
    // (made at the first use).
    FormDisplayText& DisplayText();
    // A tab control's first tab shown, when its row is scrolled by its
    // arrows (from 0).
    int16_t FirstVisibleTab() const { return fFirstTab; }
    void SetFirstVisibleTab(int16_t tab) { fFirstTab = tab; }

    // A picture button's state between idle calls: the time of its last
    // automatic step and whether the mouse is over it.
    uint32_t pictureStepTime = 0;
    bool pictureRollover = false;
    // A picture dragged in its frame: the time of the click last taken (0:
    // none), for the double click that chooses its drawing mode.
    uint32_t pictureClickTime = 0;

protected:
    int32_t ValueStamp() const;
    // A field's value read through the definition kept while the
    // structure stays (SteadyStructureScope), an alpha field's as a String
    // cell; false, nothing read, for any other object, outside such a
    // scope, or while a list draws its rows from its cache.
    bool ReadFieldSteadily(ValueCell* out, bool* owned) const;
    // Whether the display text kept by ValueStamp stands for the value now.
    bool HasKeptDisplayText() const;
    // ValueStamp after DrawObject drew the object: the stamp of the text it
    // drew, when it drew one.
    int32_t StampAfterDrawing();
    // The border of a field or a variable and its focus ring, through the
    // looks (lookKind 0 an object typed into, 1 one that is not).
    void DrawEditBorder(VPainter& painter, uint8_t lookKind);
    // The object's edit box in the area (the object's rectangle when null),
    // in the object's font, its lines following its caret.
    void DrawTextThroughEditFrame(VPainter& painter, VFrameTextEdit& box, const unsigned char* fontName,
        const Rect* area = nullptr);
    // The box's lines in the rectangle, clipped to it: what an edit box and
    // the shared drawing editor both draw with, so that a text looks the
    // same typed into or not.
    static void DrawEditBoxContent(VPainter& painter, VFrameTextEdit& box, const Rect& rect);
    // Gives the edit frame drawn in the area its clip: the part of the
    // area the painter's clip (the context's) leaves visible.
    static void UpdateEditClip(VPainter& painter, const Rect& rect);

private:
    void DrawShape(VPainter& painter);
    void DrawText(VPainter& painter);
    void DrawTextLookObject(VPainter& painter);
    // The object's text with the references it holds replaced by their
    // values as they are now (its own text when it holds none).
    const std::string& ExpandText();
    void DrawPicture(VPainter& painter);
    void DrawFieldObject(VPainter& painter);
    void DrawVariableObject(VPainter& painter);
    void DrawListBox(VPainter& painter);
    // The value's text in the object's rectangle: the value given when the
    // caller has read it already, else the object's value read now.
    void DrawValueText(VPainter& painter, int32_t fore, int32_t back, const ValueCell* value = nullptr);
    // Draws the object as a control of the look kind with the looks in
    // use; false when they drew nothing.
    bool DrawThroughLooks(VPainter& painter, uint8_t lookKind);
    // Pop-ups, drop-down lists and combo boxes (a combo box being typed
    // into shows its edit box over its text area); the format "!" draws
    // the drop-downs' own box.
    void DrawPopupControl(VPainter& painter, uint8_t kind);
    // A combo box's edit box, while it is typed into, in the text area.
    void DrawEdit(VPainter& painter, const Rect& area);
    // The tab controls, bevel buttons and button grids, through the looks.
    void DrawFormTabControl(VPainter& painter);
    void DrawFormBevelButton(VPainter& painter, uint8_t kind);
    void DrawFormButtonGrid(VPainter& painter);
    // A pop-up's own box with the text it shows, out of the looks; the
    // box's text area.
    Rect DrawPopupObject(VPainter& painter, const Rect& rect);
    // The local rectangle with the room of the object's scroll bars.
    Rect RectWithBars() const;
    // A text object's scroll bars, their values from its text as drawn.
    void DrawTextScrollBars(VPainter& painter);

    FormObject* fDescription;
    VFormContext* fContext;
    int32_t fPage;
    bool fNeedsRedraw = false;
    int32_t fSplitterOffset = 0;
    Rect fCachedLocal = {};
    bool fHasCachedLocal = false;
    int32_t fLastValueStamp = -1;
    // The stamp of the text DrawValueText drew last while the object was
    // drawn (DrawObject), else -1: the same text needs no second reading.
    int32_t fDrawnStamp = -1;
    // The display text ValueStamp worked out inside a FieldDisplayTextScope,
    // with the value's cell type, for the scope's generation (0: none).
    mutable std::string fKeptText;
    mutable int16_t fKeptAlignment = 0;
    mutable uint8_t fKeptType = 0;
    mutable uint64_t fKeptGeneration = 0;
    // The field's definition and type found under a SteadyStructureScope's
    // generation (0: none), in the open structure then.
    mutable Handle fSteadyDefinition = nullptr;
    mutable int16_t fSteadyType = -1;
    mutable uint64_t fSteadyGeneration = 0;
    mutable const void* fSteadyStructure = nullptr;
    uint32_t fStateFlags = 0;
    // The field's values on the rows of a list (see VFormContext::CachedRow).
    mutable std::unique_ptr<VCVCache> fRowCache;
    // The object method's code (chunk array), loaded on first use.
    Handle fMethodCode = nullptr;
    int16_t fMethodLines = 0;
    int16_t fMethodNesting = 0;
    std::unique_ptr<VGridView> fGrid;
    bool fGridRead = false;
    int16_t fAlignment = 0;
    int16_t fFirstTab = 0;
    int16_t fTextScroll = 0;
    // Where the caret of the object's edit box stood at its last drawing.
    int32_t fEditCaret = -1;
    std::unique_ptr<VFormScroller> fTextBars;
    std::unique_ptr<FormDisplayText> fDisplayText;
    // The picture drawn at the object's size, and what it was drawn from.
    std::unique_ptr<VOffscreenPainter> fPictureCache;
    const uint8_t* fCachedPicture = nullptr;
    size_t fCachedPictureSize = 0;
    // A static text's references as last drawn.
    std::string fShownText;
    uint8_t fHighlightTest = 0;   // 0 not yet tested, 1 plain inversion, 2 the highlight colour
};
