// Plug-in areas on forms: the runtime object of an active object shown as a
// plug-in area (display kind 11) or a chart area (10). The object turns what
// the form asks of it (drawing, clicks, keys, focus, activation, the edit
// menu, idle time, record and page changes) into events of the area
// protocol, sent through DeliverAreaEvent, and the plug-in's answers back
// into form behaviour: taking the focus (answer 101 to event 20), keeping it
// (103 to event 22), asking for a form event (301), asking for a redraw
// (1 to event 72), accepting a record change (1 to event 69). The area's
// routine is the plug-in command named by the object's title. The plug-in
// layer stands above the form runtime: it serves the sending through the
// PluginAreaDelegate the composition root installs; without one an area has
// no routine (it gets nothing and answers 4444). One thread: the fiber of
// the process that shows the form.
#pragma once

#include "forms/runtime/VFormObject.h"

#include "framework/core/AreaEventRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFormContext;
class VFormObject_Plugin;

// Area event codes the form areas send (the external windows' are in the
// plug-in layer).
constexpr int16_t kFormAreaIdle = 0;
constexpr int16_t kFormAreaDraw = 6;
constexpr int16_t kFormAreaDeinit = 17;
constexpr int16_t kFormAreaMouseMoved = 18;
constexpr int16_t kFormAreaOptions = 20;
constexpr int16_t kFormAreaActivate = 21;
constexpr int16_t kFormAreaDeactivate = 22;
constexpr int16_t kFormAreaMoved = 25;
constexpr int16_t kFormAreaPrintBegin = 27;
constexpr int16_t kFormAreaPrintHeight = 28;
constexpr int16_t kFormAreaPrint = 29;
constexpr int16_t kFormAreaSelect = 40;
constexpr int16_t kFormAreaDeselect = 41;
constexpr int16_t kFormAreaAdjustEditMenu = 43;
constexpr int16_t kFormAreaRecordChanged = 69;
constexpr int16_t kFormAreaRecordState = 70;
constexpr int16_t kFormAreaPageChange = 71;
constexpr int16_t kFormAreaNeedsUpdate = 72;
// Drags over an area and drops on it.
constexpr int16_t kFormAreaDragTest = 80;
constexpr int16_t kFormAreaDragFeedback = 81;
constexpr int16_t kFormAreaDrop = 82;
constexpr int16_t kFormAreaDragFeedbackFirst = 83;
constexpr int16_t kFormAreaDragDecide = 84;
// A form turned into a web page: how the area shows (128), its picture
// (129), the release of the data answered to either (130), a click on its
// image map (131); the initialisation's message for a web page (-2).
constexpr int16_t kFormAreaWebShape = 128;
constexpr int16_t kFormAreaWebPicture = 129;
constexpr int16_t kFormAreaWebRelease = 130;
constexpr int16_t kFormAreaWebClick = 131;
constexpr int32_t kFormAreaForWebPage = -2;
constexpr int16_t kFormAreaExtendedInit = 602;
constexpr int16_t kFormAreaExtendedInitMore = 607;
// Modes of sending (as the plug-in layer takes them).
constexpr int16_t kFormAreaSendInit = 0;
constexpr int16_t kFormAreaSendAsIs = 1;
constexpr int16_t kFormAreaSendDeinit = 2;
constexpr int16_t kFormAreaSendMouseMoved = 3;
// Answers.
constexpr int32_t kFormAreaNoRoutine = 4444;
constexpr int32_t kFormAreaTakesFocus = 101;
constexpr int32_t kFormAreaKeepsFocus = 103;
constexpr int32_t kFormAreaDrawAgain = 112;
constexpr int32_t kFormAreaSendFormEvent = 301;
constexpr int32_t kFormAreaProgramCloses = 130;
// A plug-in's yes and no to a drag ("OK", "NO"), in modifiers.
constexpr int16_t kFormAreaDragYes = 0x4F4B;
constexpr int16_t kFormAreaDragNo = 0x4E4F;
constexpr int32_t kFormAreaNoDrawing = 104;
constexpr int16_t kFormAreaYes = 1;
constexpr int16_t kFormAreaMoreInit = 2304;
constexpr int16_t kFormAreaSkipInit = 1536;
// The form event a plug-in area sends when it asks for one without
// choosing another.
constexpr uint8_t kFormAreaDefaultEvent = 19;

// What the plug-in layer does for the form areas.
class PluginAreaDelegate {
public:
    virtual ~PluginAreaDelegate() = default;
    // Sends gAreaEvent to the area in the mode (pairing and mode rules of
    // the protocol); the answer is left in gAreaEvent, the area's private
    // data and pairing bytes follow the call. Without a routine message
    // becomes 4444 and nothing is called.
    virtual void SendAreaEvent(VFormObject_Plugin& area, int16_t mode) = 0;
    // Initialises the area (the extended initialisation 602 and 607 for a
    // plug-in that declares it, then event 16 with the values given).
    virtual void InitPluginAreaObject(VFormObject_Plugin& area, int32_t message, int16_t modifiers, int32_t when,
        int16_t whereH) = 0;
    // Fills the area properties block (bytes 24 to 29 are the caller's).
    virtual void FillAreaProperties(const VFormObject_Plugin& area, uint8_t block[kAreaPropertiesSize]) = 0;
    // The area's change watches deliver what they saw.
    virtual void NotifyWatches(VFormObject_Plugin&) {}
    // Initialises an area of a list form's rows for the row whose record is
    // loaded: event 16 carrying the area properties block (its byte 25
    // clear), modifiers 0, when the form's table (or 1), where (0, 1).
    virtual void InitRowArea(VFormObject_Plugin&, int32_t /*when*/) {}
};
// The null delegate: no area has a routine.
void SetPluginAreaDelegate(PluginAreaDelegate& delegate);
void ResetPluginAreaDelegate();
PluginAreaDelegate& CurrentPluginAreaDelegate();

// An area's watches, owned by the area (the plug-in layer's list behind an
// opaque pointer and its deleter).
using PluginAreaWatches = std::unique_ptr<void, void (*)(void*)>;

class VFormObject_Plugin final : public VFormObject {
public:
    VFormObject_Plugin(VFormContext* context, FormObject* description, int32_t page);
    ~VFormObject_Plugin() override;

    // --- the area's description, as the protocol keeps it ---
    int32_t privateData = 0;
    uint8_t activePair = 0;
    uint8_t selectedPair = 0;
    // Set after the initialisation by the answer to event 20.
    bool focusable = false;
    bool offscreen = false;
    // Set by a plug-in (selector 597): the area takes the focus by Tab as
    // well as by a click.
    bool keyboardFocus = false;
    // Set when the area answered 104 to event 27: no draw events.
    bool noUpdate = false;
    // 1 after event 21, 0 after event 22.
    int16_t activeState = 0;
    // The form table's record counter the area last accepted.
    int16_t recordCounter = 0;
    // The saved area data and the drag-and-drop properties (as a plug-in
    // set them, selector 524; empty: none).
    std::vector<uint8_t> savedData;
    std::vector<uint8_t> dragProperties;
    PluginAreaWatches watches{nullptr, [](void*) {}};
    // The rectangle event 29 prints into.
    Rect printRect = {};

    bool Initialised() const { return fInitialised; }
    bool FullRedrawPending() const { return fFullRedraw; }
    // The routine's name: the object's title (Pascal, at most 31).
    void RoutineName(unsigned char name[32]) const;
    // The area's name, which is also its variable's: the object's name,
    // else the variable the object shows (Pascal, at most 31).
    void AreaName(unsigned char name[32]) const;
    // The area's rectangle in window coordinates (in a list form's rows,
    // the row's being drawn).
    Rect AreaRect() const { return fInRow ? fRowRect : GetLocalRect(); }

    // --- life ---
    // Mode 1: the areas wholly inside a list form's row template (none on
    // an input form), for the row whose record is loaded; the other modes
    // those that do not overlap it (0 a form on screen, 2 laid out only).
    void InitArea(int32_t mode);
    void ReleaseArea(int32_t mode);
    // An area of a list form's rows drawn on the row (window rectangle):
    // initialised for the row's record (loaded by the caller), drawn there
    // within the clip, then released. On a row shown inverted the area is
    // drawn plain and then inverted with its row.
    void DrawInRow(const Rect& rowRect, const Rect& clip, bool inverted);

    // --- record and page ---
    void SendRecordState(bool cancelling);
    void NotifyRecordChange();
    bool AskNeedsUpdate();
    // The form leaves a page (page: the one about to show) and shows it.
    void DisposeNativeParts(int32_t page);
    void CreateNativeParts(int32_t page);

    // --- input ---
    // A click (window coordinates): true when the area took it.
    bool HandleMouseDown(Point point, uint16_t modifiers, uint32_t when);
    // A key; answers the message the plug-in left (112: not handled).
    int32_t HandleKeyDown(uint8_t character, uint16_t modifiers);
    void OnMouseMove(Point point);
    // A wheel's event, its point in window coordinates.
    void HandleWheel(int16_t what, int32_t message, Point point, uint16_t modifiers);
    void Idle();

    // --- drags ---
    // A drag event (80 to 84) with the mouse at the global point and when;
    // message 0. The plug-in's answer (modifiers); the event record comes
    // back as it was.
    int16_t SendDragEvent(int16_t what, Point global, int32_t when);

    // --- focus ---
    bool CanEnter(int32_t mode) const override;
    void OnGettingFocus();
    // False when the area keeps the focus (answer 103).
    bool ValidateEdit(bool leaving);
    void SetActive(bool active, bool focused);

    // --- edit menu: the edit actions' area events ---
    void SendEditEvent(int16_t what);
    void GetEditMenuState(int32_t editMenu);

    // --- printing ---
    // The area of a form opened for printing: initialised (16 with message
    // -1), then told (27; answer 104: it gets no draw events).
    void InitForPrinting();
    // 28 asks the height the area needs, 29 prints it into the area's
    // rectangle cut to that height (printRect).
    void Print();
    // While the form prints, the area draws by 28 and 29 instead of 6.
    bool printing = false;

    // --- a form turned into a web page ---
    // Initialised for the page (16 with message -2, modifiers as given,
    // when the form's table or 1, where.h 1).
    void InitForWeb(int16_t modifiers);
    // How the area shows in the page (128): the plug-in's answer kind (1
    // its own page text, 2 a picture, 3 a picture as an image map; 4444 no
    // routine). For kind 1 *html gets a copy of the text, which is then
    // handed back (130).
    int16_t AskWebShape(std::string* html);
    // The area's picture (129): a copy of the bytes the plug-in answered
    // and their format (0 'PICT', its frame made the area's rectangle; 1
    // 'GIF '; 2 'JPEG'); the plug-in then gets its data back (130). False
    // when it answered none, or bytes that cannot be read.
    bool AskWebPicture(std::string* bytes, int16_t* format);
    // A click on the area's image map at the position (from the picture's
    // top left; when the tick count): 131.
    void SendWebClick(int16_t v, int16_t h, uint32_t when);

    // --- VFormObject ---
    bool IsActiveObject() const override { return fInitialised; }
    void DrawObject(VPainter& painter, int32_t mode) override;
    bool UpdateDisplay(bool marked) override;
    void UpdateOffPage() override;
    void OnMoved(const Rect& oldRect, const Rect& newRect) override;
    // The area draws itself: event 6 with the window's port current, after
    // the form's own drawing reached the window (the form draws through an
    // offscreen buffer).
    void DrawOnWindow(const Rect& area);

private:
    // While an area of a list form's rows is drawn on a row: that row's
    // rectangle.
    bool fInRow = false;
    Rect fRowRect = {};
    // The form table's record counter (0 without a table).
    int16_t FormRecordCounter() const;
    int32_t FormTableOrOne() const;
    // Sends in mode 1 (or the mode given) with the content rectangle as the
    // process's area rectangle.
    void Deliver(int16_t mode = kFormAreaSendAsIs);
    void SendChosenFormEvent();
    void SetCode(int16_t what, int32_t message = 0, int32_t when = 0);

    bool fInitialised = false;
    bool fFullRedraw = false;
    int32_t fNesting = 0;
};

// The most bytes a plug-in's answer to 128 or 129 may hand over.
constexpr int32_t kFormAreaWebBytesMax = 16 * 1024 * 1024;
// Copies count bytes from the 32-bit address a plug-in answered in the area
// event record; false (nothing copied) for a null address, a count out of 1
// to the limit, or memory the program cannot read there.
bool CopyPluginAreaBytes(int32_t address, int32_t count, std::string* out);

// The plug-in area object of a form object (null: none).
VFormObject_Plugin* PluginAreaOf(VFormObject* object);

// Sends gAreaEvent to the area of a form: the area is the process's current
// one and a plug-in call is under way while it runs; when the plug-in asked
// for a redraw of the context during the call, the context is drawn again.
// Answers the current area before the call.
VFormObject_Plugin* DeliverAreaEvent(VFormContext* context, VFormObject_Plugin& area, int16_t mode);
// The area being called (null: none), the process's area rectangle, and the
// redraw a plug-in asks for during a call.
VFormObject_Plugin* CurrentPluginArea();
Rect CurrentAreaRect();
void RequestAreaContextRedraw();

// The areas of a form opened for printing, and the printing switch.
void InitPluginAreasForPrinting(VFormContext& context);
void SetPluginAreasPrinting(VFormContext& context, bool printing);
// Every area of the context shown in the area (window coordinates) draws
// itself.
void DrawPluginAreas(VFormContext& context, const Rect& area);
// Each area of every page: the record state (input event 70).
void NotifyPlugInAreas(VFormContext& context, bool cancelling);
// The form event a plug-in area raises when its plug-in answers 301: 19 at
// start and again after each such event; set for the next answer.
void SetPlugInAnswerEventCode(uint8_t code);
uint8_t PlugInAnswerEventCode();
