// The runtime state of one form while it is shown or examined: the table
// whose form it is, the loaded form record with its pages, the runtime
// objects built from the record's object descriptions, the current page
// and its chain (page 0's objects followed by the current page's), the
// window that shows it, the scroll positions, and the drawing of any part
// of it (double-buffered per drawn area) with the idle-time refresh. The
// context owns its form record and its objects; the host window is the
// caller's and must outlive the context or be unset first. Contexts live on
// the fiber of the process that made them. Form coordinates are 16-bit
// pixels from the form's top left; window coordinates add the form area's
// origin and take off the scroll positions, clamped to 16 bits.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class VFrameTextEdit;
class VFormContext;
class VFormListContext;
class VFormObject;
class VFormScroller;
class VPainter;
struct FormObject;
struct TbWindowRecord;
using WindowPtr = TbWindowRecord*;

// Walks every object of every page of a form record, page 0 first, never
// following the temporary link from page 0 into the current page.
class VFormObjectIterator {
public:
    explicit VFormObjectIterator(FormObject* form);
    FormObject* Current() const { return fCurrent; }
    int32_t Page() const { return fPage; }
    void Next();

private:
    FormObject* fForm;
    FormObject* fCurrent = nullptr;
    FormObject* fEnd = nullptr;
    int32_t fPage = -1;
};

// The largest right (bottom) edge of a chain's objects, at least 1: page
// containers do not count, a line counts its larger end, any other object
// its edge plus the room of its scroll bar; with a context, objects it has
// no runtime object for are skipped.
int32_t GetObjectsRightExtent(const VFormContext* context, FormObject* chain);
int32_t GetObjectsBottomExtent(const VFormContext* context, FormObject* chain);

// The context as a list form's, null when it is none (or null). A
// subform's list (sousrec) is a list context too, but no list form: its
// subform object draws and drives its rows, and null is answered for it.
VFormListContext* AsListContext(VFormContext* context);
const VFormListContext* AsListContext(const VFormContext* context);

// Draws the form's background in the rectangle for the context.
void DrawBackgroundInRect(VPainter& painter, const Rect& rect, const VFormContext& context);

class VFormContext {
public:
    // A context for a form of the table (0: the structure's first table).
    explicit VFormContext(int16_t table, bool list = false);
    // A context shown inside another one (subforms).
    VFormContext(int16_t table, VFormContext* enclosing);
    virtual ~VFormContext();
    VFormContext(const VFormContext&) = delete;
    VFormContext& operator=(const VFormContext&) = delete;

    // Whether the context shows its form as a list of records.
    bool IsListContext() const { return fList; }

    // --- loading ---
    // The form at the 1-based position of the table's form list: its record
    // is loaded, its objects built and page 1 made current. False when the
    // form is not in the list or its record cannot be loaded (nothing kept).
    bool LoadForm(int16_t position);
    // The same by the form's name (as the list holds it).
    bool LoadFormByName(const unsigned char* name);
    // A form that is no table's (the program's and plug-ins' dialogs), by
    // its resource id: load reads its record and answers 0, or its error,
    // which *result gets. The form runs the method (0: none) and no table
    // method; its entry is in no form list (its form id stays 0). False
    // when a form is loaded already, the load failed or the record is
    // refused.
    using FormRecordLoader = std::function<int16_t(int16_t formId, FormObject** form)>;
    bool LoadFormById(int16_t formId, int16_t methodId, int16_t* result, const FormRecordLoader& load);
    // Takes a form record already loaded (a record of another kind is
    // disposed and refused).
    // A record the runtime cannot hold (unknown kinds, too many objects,
    // rectangles out of range) is refused too: LastRefusal says why.
    bool TakeFormRecord(FormObject* form, int16_t formId);
    static const std::string& LastRefusal();
    bool ReloadForm();
    bool HasForm() const { return fForm != nullptr; }
    // The loaded form's entry in its table's form list (its 270 bytes, as
    // the structure stores them), found by the form's id from the last
    // entry backwards. Zero-filled and false without a table or a form id,
    // or when no entry has the id.
    static constexpr int32_t kFormEntryBytes = 270;
    bool GetFormEntry(uint8_t entry[kFormEntryBytes]) const;
    FormObject* FormRecord() const { return fForm; }
    int16_t FormId() const { return fFormId; }
    // The form's own menu bar as its form-list entry keeps it (0: none; n:
    // the bar's menus follow the process's; -n: it shows in their place).
    int16_t MenuBar() const { return fMenuBar; }
    int16_t TableNumber() const { return fTable; }
    // The context shows a subrecord of the table's subtable field (0: the
    // table's own record): its forms are the subtable's and its field
    // objects show the fields of the field's current subrecord. Set before
    // the form is loaded.
    void ShowSubtable(int16_t field) { fSubtableField = field; }
    int16_t SubtableField() const { return fSubtableField; }
    // The definition whose record a field object of the form shows, by the
    // object's table index (0: the context's table, or its subtable); null
    // when there is none.
    Handle FieldDefinition(uint8_t tableIndex) const;
    int32_t PageCount() const;
    // Makes the page current (0 when no form is loaded, else 1).
    int16_t SetPage(int32_t page);
    int32_t CurrentPage() const { return fCurrentPage; }
    // The page a method asked for (0: none); the loop that runs the form
    // shows it once the method hands back.
    void RequestPage(int32_t page) { fRequestedPage = page; }
    int32_t RequestedPage() const { return fRequestedPage; }
    FormObject* CurrentChain() const { return fChain; }
    // The runtime object of a description (null when it has none).
    VFormObject* ObjectOf(const FormObject* description) const;

    // --- the object chain of the current page ---
    FormObject* NextObjectEntry(FormObject* entry, bool wrap) const;
    FormObject* PrevObjectEntry(FormObject* entry, bool wrap) const;
    VFormObject* NextObject(VFormObject* object, bool wrap) const;
    VFormObject* PrevObject(VFormObject* object, bool wrap) const;
    // Entry order: only the objects that take entry (active objects shown
    // on the current page); one full pass at most.
    FormObject* NextEnterableEntry(FormObject* entry, bool wrap) const;
    FormObject* PrevEnterableEntry(FormObject* entry, bool wrap) const;
    // The same for the focus moves of an entry, by runtime object (null:
    // from the start, or the end; null answered when none is enterable).
    VFormObject* NextEnterableObject(const VFormObject* object, bool wrap) const;
    VFormObject* PrevEnterableObject(const VFormObject* object, bool wrap) const;
    // The entry context of the form: this context when it is an input
    // context, else the nearest input context enclosing it (a subform's
    // list is entered through the input form that holds it); null when
    // none is (a form only looked at by a command).
    VFormContext* GetEntryContext();
    // Whether the description's object may be entered in the focus mode
    // (0 the form's start, 1 a click, 2 the keyboard, 3 a method's request,
    // 4 a page rebuilt), in the row the list draws: its IsEnterableAt.
    // False for null or a description without its object.
    static constexpr int32_t kEntryByKeyboard = 2;
    bool IsObjectEnterable(FormObject* entry, int32_t mode) const;
    // The topmost shown object whose bounds hold the point (window
    // coordinates); with activeOnly only active objects count.
    VFormObject* FindObjectAt(Point point, bool activeOnly) const;
    // The first object of any page with the name (database comparison of
    // names, "@" a wildcard).
    VFormObject* FindObjectByName(const unsigned char* name) const;
    // Page 0's chain sorted top to bottom, then left to right (the default
    // entry order).
    void SortObjectChains();
    static void SortObjectChain(FormObject** first, FormObject** last);

    // --- the window and coordinates ---
    void SetHostWindow(WindowPtr window);
    WindowPtr HostWindow() const { return fWindow; }
    // The window of the first context up the enclosing chain that has one.
    WindowPtr FindFrame() const;
    VFormContext* Enclosing() const { return fEnclosing; }
    // While a list draws its rows: the row whose field values the objects
    // keep as they read them (-1: none, the base answer), and whether they
    // show the kept ones instead, the list loading no records for the rows
    // then (while one of its rows is typed into).
    virtual int32_t CachedRow() const { return -1; }
    virtual bool ReadsCachedRows() const { return false; }
    // While a list draws a highlighted row that shows its highlight through
    // its objects' colours (highlight style 1; never the row typed into):
    // the row band's lines (form coordinates, header and detail) and
    // whether the highlight is the active one (the list is the one the
    // form in front acts on). False otherwise, the base answer.
    virtual bool DrawsHighlightedRow(int16_t* /*header*/, int16_t* /*detail*/, bool* /*active*/) const
    {
        return false;
    }
    // Before an action of the form (a menu command, the close box): what
    // is typed where it shows is checked and kept. The base context keeps
    // its typing in its objects: nothing to do. A list ends the typing in
    // its row for code 1 (a refusal keeps the typing, which the caller
    // sees in the list) and answers true; a subform answers false when
    // its row's text is refused, so that its rows do not move.
    virtual bool PrepareForAction(int32_t /*code*/) { return true; }
    // (The context hands nothing on to its table's record context and
    // answers no variable table: the list and subform contexts reach the
    // table's state themselves (GetTableState), and the language finds its
    // variable tables itself, never through a form.)
    virtual void ValidatePendingEdit() {}
    // Whether the objects are edited elsewhere than where they show now
    // (a method runs on the form, or a list's row other than the one
    // drawn is typed into): the refresh after an event waits, and the
    // objects keep the change stamps they showed last. A context inside
    // another answers as that one.
    virtual bool IsEditingElsewhere() const { return fEnclosing != nullptr && fEnclosing->IsEditingElsewhere(); }
    void SetAreaOrigin(int16_t left, int16_t top);
    void SetAreaWidth(int16_t width) { fAreaWidth = width; }
    void SetAreaHeight(int16_t height) { fAreaHeight = height; }
    Rect GetContentRect(bool includeParent) const;
    // The rectangle the content scrolls in, for a horizontal scroll, a
    // vertical one, or both (a list keeps its header and footer out of it).
    virtual Rect GetFrameRect(bool /*horizontal*/, bool /*vertical*/) const { return GetContentRect(false); }
    virtual Rect FormToLocal(const Rect& rect) const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Puts the list area lines footer, header, detail and break in order:
    // 0 <= H <= D <= B <= F.
    static void ClampRange(int16_t* footer, int16_t* header, int16_t* detail, int16_t* breakLine);

    // --- size ---
    // The extent of a chain: the largest right and bottom edges (+ 5), or
    // the form's width and height settings when they are 1 or more, the
    // edges less the setting when it is a margin (0 or negative).
    static void GetFormExtent(FormObject* form, FormObject* chain, const VFormContext* context, int32_t* width,
        int32_t* height);
    virtual void GetContentExtent(int32_t* width, int32_t* height);
    void UpdateContentSize(bool force);
    int32_t ContentWidth() const { return fContentWidth; }
    int32_t ContentHeight() const { return fContentHeight; }
    // The form's own size limits in each direction (FormWindowSize.h reads
    // them for its window): whether the form may be resized that way, and
    // its smallest and largest size. A stored form without size settings
    // may be resized both ways, from 0 to 32000; one with them starts with
    // its stored limits (none kept when it has no limits that way).
    bool GetFormWidthLimits(int16_t* minimum, int16_t* maximum) const;
    // Whether the stored form lets its window be resized.
    bool IsFormResizable() const;
    // Whether the form's area follows its window's width (height): never
    // for a form that may not be resized; else as the bar mode of that
    // direction says (1 follows, any other but 0 does not), and with mode
    // 0 unless the form's scroller shows the bar of that direction (the
    // window is then narrower than the form, which scrolls instead).
    bool FollowsWindowWidth() const;
    bool FollowsWindowHeight() const;
    // The bar modes (0: the scroller decides).
    void SetBarModes(uint8_t horizontal, uint8_t vertical)
    {
        fHBarMode = horizontal;
        fVBarMode = vertical;
    }
    // The width of the vertical scroll bar and the height of the
    // horizontal one beside the form's area: a context shown in its own
    // window while its scroller shows that bar; 0 otherwise, and always
    // for a context inside another.
    int32_t GetVScrollBarWidth() const;
    int32_t GetHScrollBarHeight() const;
    // The form's own scroll bars (an input form whose window shows them),
    // null for none: the context keeps the scroller it is given, places
    // its bars beside its area, keeps their values with the scroll
    // positions and the content size, and draws them with the form.
    void SetScroller(std::unique_ptr<VFormScroller> scroller);
    VFormScroller* Scroller() const { return fScroller.get(); }
    // Sets the scroller aside (the layout that follows the window is
    // measured without its bars) and puts it back as it was.
    std::unique_ptr<VFormScroller> ReleaseScroller();
    void RestoreScroller(std::unique_ptr<VFormScroller> scroller);
    // The bars take the area's place and the context's scroll positions,
    // maxima and visible size.
    void UpdateScroller();
    bool GetFormHeightLimits(int16_t* minimum, int16_t* maximum) const;
    void SetFormWidthResizable(bool resizable) { fWidthLimits.resizable = resizable; }
    void SetFormHeightResizable(bool resizable) { fHeightLimits.resizable = resizable; }
    void SetFormWidthLimits(int16_t minimum, int16_t maximum) { fWidthLimits.Set(minimum, maximum); }
    void SetFormHeightLimits(int16_t minimum, int16_t maximum) { fHeightLimits.Set(minimum, maximum); }
    int16_t AreaWidth() const { return fAreaWidth; }
    int16_t AreaHeight() const { return fAreaHeight; }
    int16_t AreaLeft() const { return fAreaLeft; }
    int16_t AreaTop() const { return fAreaTop; }
    void RaiseLayoutSerial() { ++fLayoutSerial; }

    // --- scrolling ---
    int32_t HScroll() const { return fHScroll; }
    int32_t VScroll() const { return fVScroll; }
    int32_t GetMaxHScroll();
    // A list scrolls by whole rows.
    virtual int32_t GetMaxVScroll();
    // The position is kept within 0 and the maximum; the objects move and
    // the frame is to be redrawn (at once with redrawNow).
    void SetHScroll(int32_t position, bool redrawNow);
    void SetVScroll(int32_t position, bool redrawNow);
    // A list moves its rows instead.
    virtual void ScrollContent(int32_t dh, int32_t dv, bool updateNow);
    bool ScrollHToShow(int32_t wantedLeft, int32_t wantedRight, int32_t visibleLeft, int32_t visibleRight);
    bool ScrollVToShow(int32_t wantedTop, int32_t wantedBottom, int32_t visibleTop, int32_t visibleBottom);
    // Scrolls a form rectangle into view; false when nothing scrolled or
    // there is no window.
    bool RevealRect(const Rect& formRect);
    static constexpr int32_t kScrollStep = 10;
    // The pixels one step of the scroll bars (or a notch of the wheel)
    // scrolls the form by; lists step by rows.
    virtual int32_t GetHorizontalScrollStep() const { return kScrollStep; }
    virtual int32_t GetVerticalScrollStep() const { return kScrollStep; }

    // --- drawing ---
    // Draws that part of the form (window coordinates; null: all of it) at
    // once in the host window: the background, then the objects, through an
    // offscreen buffer of the area when one can be made.
    virtual void DrawArea(const Rect* rect);
    // With keep set, DrawArea draws straight into the window through one
    // painter the context keeps, taken up afresh for every drawing
    // (VPainter::BeginUse gives it a new painter's state), instead of a
    // painter made and dropped each time: for a window drawn again and
    // again (the records of a print job). The painter goes with the context.
    void SetKeepsPainter(bool keep);
    // The generation of the FieldDisplayTextScope over the context (0:
    // none), whose fields keep the display texts their update worked out.
    uint64_t KeptTextGeneration() const { return fKeptTextGeneration; }
    void SetKeptTextGeneration(uint64_t generation) { fKeptTextGeneration = generation; }
    // The form's own scroll bars (those of its scroller beside the area of
    // a context in its own window) where they meet the rectangle (null:
    // wholly).
    void DrawScrollBars(const Rect* rect);
    // What DrawArea draws over the background inside its clip (area in
    // window coordinates): the objects that meet it.
    virtual void DrawAreaContent(VPainter& painter, const Rect& area);
    // Draws the shown objects of the current chain that meet the region,
    // in chain order.
    void DrawObjectsInRegion(VPainter& painter, RgnHandle region, int32_t mode, int32_t filter);
    // The same for a rectangle.
    void DrawObjectsInRect(VPainter& painter, const Rect& rect, int32_t mode, int32_t filter);
    void DrawBackground(VPainter& painter, const Rect& rect);
    // Adds to the host window's update area (nothing without a window).
    void InvalRect(const Rect& rect);
    void InvalRegion(RgnHandle region);
    // Draws the whole form of the outermost context now; false without a window.
    bool RedrawTopWindow();
    // Draws what the host window's update area holds and empties it.
    bool DrawPendingUpdate();
    bool IsActive() const;
    // Whether the window the form is shown in (its own, else the first up
    // the enclosing chain) is active; false without one.
    bool IsHostWindowActive() const;
    void SetActiveOverride(int32_t value) { fActiveOverride = value; }
    // The edit box typed into while the object has the focus, drawn in
    // place of the object's value; null (the base answer) when the object
    // is not being edited.
    virtual VFrameTextEdit* EditBoxOf(const VFormObject* object) const;
    // Whether the object is a control that has the keyboard focus (drawn
    // with its focus frame); false (the base answer) for every object.
    virtual bool HasControlFocus(const VFormObject*) const { return false; }
    // A form shown for a query by example holds, for each field object of
    // its table, the example typed into it in place of the field's value;
    // false (the base answer) when the object shows its value.
    virtual bool ExampleTextOf(const FormObject& /*object*/, std::string* /*text*/) const { return false; }

    // --- methods and events ---
    // The form method's code id (0: none), from the table's form list.
    int16_t FormMethodId() const { return fFormMethodId; }
    void SetFormMethodId(int16_t id);
    // Runs the form method for the event (nothing without one); its code is
    // loaded on first use and kept.
    void RunFormMethod(uint8_t event, int16_t value1, int32_t value2);
    // The table's own method (its definition's code id; 0: none), taken
    // when a form of the table's form list is loaded; the program's own
    // dialogs, whose forms come from elsewhere, have none.
    int16_t TableMethodId() const { return fTableMethodId; }
    // Runs the table's method for the event (nothing without one); its code
    // is loaded on first use and kept. The event paths run it before the
    // form method, never for a list (its rows run no table method).
    void RunTableMethod(uint8_t event, int16_t value1, int32_t value2);
    // Runs the code for the event with no current object meanwhile.
    void RunWithoutCurrentObject(Handle code, int16_t lines, uint8_t event, int16_t methodId);
    // Runs the method with the code id in this context's frame for the
    // event; a method whose code cannot be loaded runs nothing.
    void RunMethodById(int16_t methodId, uint8_t event);
    // The form method of the context of every subform object of the
    // current page, in chain order.
    void RunSubformMethods(uint8_t event);
    // An event every object receives: when the form record takes it, each
    // object of every page runs its method with the effective code (until
    // a method stops the broadcast), then the table's method (unless
    // skipTableMethod, or the form is a list) and the form method run.
    void BroadcastEvent(uint8_t event, bool skipTableMethod);
    // The broadcast's step into a subform object's own context.
    void BroadcastToSubform(VFormContext& subform, uint8_t event, bool skipTableMethod);
    // The objects of the current chain that pass the filter run their
    // methods for the event, until a method stops the broadcast or ends in
    // an error: filter -1 every object; else the bits choose the list's
    // areas (1 its header, 2 its row template, 8 its footer; a form that is
    // no list has none), and 0x10 turns the choice around.
    void SendEventToObjects(uint8_t event, int32_t filter);
    // The objects of the current chain whose rectangle meets the band of
    // form pixels top to bottom run their methods for the event (a band a
    // command prints), until a method stops the broadcast or ends in an
    // error.
    void SendEventToObjectsInBand(uint8_t event, int32_t top, int32_t bottom);
    // Filter bits of SendEventToObjects.
    static constexpr int32_t kFilterHeader = 0x01;
    static constexpr int32_t kFilterRows = 0x02;
    static constexpr int32_t kFilterBreak = 0x04;
    static constexpr int32_t kFilterFooter = 0x08;
    static constexpr int32_t kFilterInvert = 0x10;
    // The list's break band test takes objects that reach into it.
    static constexpr int32_t kFilterPartly = 0x20;
    // Ends a broadcast under way after the object that runs (a method that
    // closes the form).
    static void StopBroadcast();

    // --- what the form's methods set ---
    // The form takes the timer event once more than interval ticks have
    // passed since the last one (0: no timer; -1, or any interval below 0:
    // at every idle tick), counted from start. TakeTimer answers true when
    // the event is due, and counts the next one from now.
    void SetTimer(int32_t interval, uint32_t start);
    bool TakeTimer(uint32_t now);
    int32_t TimerInterval() const { return fTimerInterval; }
    void SetFormCharacter(uint8_t character) { fFormCharacter = character; }
    uint8_t FormCharacter() const { return fFormCharacter; }

    // --- refresh ---
    // Idle time: every object refreshes itself when it needs to; the
    // content size follows the layout.
    void UpdateForm();
    // Every object of every page readies itself for the record shown: a
    // new record (outside lists and dialogs) gives the fields and the
    // variables their default values; the buttons, array lists and
    // subforms start afresh.
    void PrepareObjectsForRecord();

    // --- plug-in areas ---
    // The plug-in areas of every page initialise (release) their areas:
    // mode 1 those inside a list's row area, any other mode those outside
    // it (0 a form on screen, 2 a form laid out only).
    void InitPluginAreas(int32_t mode);
    void ReleasePluginAreas(int32_t mode);

protected:
    // Whether the object lies in an area the filter bits choose (a list's
    // header, rows or footer); the base context has no areas.
    virtual bool IsInFilterArea(const FormObject* /*entry*/, int32_t /*filter*/) const { return false; }

private:
    void Init(int16_t table, bool list);
    void DisposeForm();
    int32_t InstantiateObjects();
    void RebuildChain();
    FormObject* LastOfChain() const;

    VFormContext* fEnclosing = nullptr;
    WindowPtr fWindow = nullptr;
    int16_t fTable = 0;
    int16_t fSubtableField = 0;
    FormObject* fForm = nullptr;
    int16_t fFormId = 0;
    int16_t fMenuBar = 0;
    unsigned char fFormName[32] = {};
    int32_t fCurrentPage = 0;
    int32_t fRequestedPage = 0;
    int32_t fTimerInterval = 0;
    uint32_t fTimerStart = 0;
    uint8_t fFormCharacter = 0;
    FormObject* fChain = nullptr;
    bool fList = false;
    int16_t fMarkers[4] = {};
    int32_t fHScroll = 0;
    int32_t fVScroll = 0;
    struct SizeLimits {
        bool resizable = true;
        int16_t minimum = 0;
        int16_t maximum = 32000;
        // A minimum above the maximum is taken as both.
        void Set(int16_t low, int16_t high)
        {
            minimum = std::max<int16_t>(0, low);
            maximum = std::max(minimum, high);
        }
    };
    SizeLimits fWidthLimits;
    SizeLimits fHeightLimits;
    int16_t fAreaWidth = 0x7FFF;
    int16_t fAreaHeight = 0x7FFF;
    int16_t fAreaLeft = 0;
    int16_t fAreaTop = 0;
    int32_t fContentWidth = 0;
    int32_t fContentHeight = 0;
    int32_t fLayoutSerial = 0;
    int32_t fComputedSerial = -1;
    int32_t fActiveOverride = 0;
    int32_t fUpdateGuard = 0;
    uint8_t fHBarMode = 0;
    uint8_t fVBarMode = 0;
    std::unique_ptr<VFormScroller> fScroller;
    // The painter DrawArea takes up when the context keeps one.
    std::unique_ptr<VPainter> fKeptPainter;
    uint64_t fKeptTextGeneration = 0;
    int16_t fFormMethodId = 0;
    Handle fFormMethodCode = nullptr;
    int16_t fFormMethodLines = 0;
    int16_t fTableMethodId = 0;
    Handle fTableMethodCode = nullptr;
    int16_t fTableMethodLines = 0;
    std::vector<std::unique_ptr<VFormObject>> fObjects;
    std::unordered_map<const FormObject*, VFormObject*> fObjectOf;
};
