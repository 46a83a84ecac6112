// The plug-in area objects of forms: their life with the form's pages, their
// drawing, input, focus, edit menu, record and page events, and the sending
// of every event through DeliverAreaEvent.
#include "forms/runtime/FormPluginArea.h"

#include "forms/runtime/RowCellEditing.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormWindowDrawing.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "structure/FormObjects.h"

#include "process/StPortSetter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"
#include "framework/util/ClipSaver.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Stands in while no real delegate is installed. It answers each event with kFormAreaNoRoutine,
// which callers such as InitArea test before they read the rest of the answer, and it gives an
// area properties of zeros.
class NullPluginAreaDelegate final : public PluginAreaDelegate {
public:
    void SendAreaEvent(VFormObject_Plugin&, int16_t) override { gAreaEvent.message = kFormAreaNoRoutine; }
    void InitPluginAreaObject(VFormObject_Plugin&, int32_t, int16_t, int32_t, int16_t) override
    {
        gAreaEvent.message = kFormAreaNoRoutine;
    }
    void FillAreaProperties(const VFormObject_Plugin&, uint8_t block[kAreaPropertiesSize]) override
    {
        std::memset(block, 0, size_t(kAreaPropertiesSize));
    }
};
NullPluginAreaDelegate sNullDelegate;
// Not owned, and not null at start: it points at the null delegate, so the senders below call
// through it without a test.
PluginAreaDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kAreaSlotListed = (RegisterDelegateSlot("PluginAreaDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// The area whose event is being sent, null between events. DeliverAreaEvent sets it and puts the
// former one back, because a plug-in's answer can cause an event to another area.
VFormObject_Plugin* sCurrentArea = nullptr;
// The rectangle CurrentAreaRect hands out during an event. Deliver fills it with the form's
// content rectangle, Idle with the visible part of the area, so it has to be set before each
// sending.
Rect sAreaRect = {};
bool sRedrawAsked = false;
// The form event a plug-in chose for its area's method. SendChosenFormEvent uses it once and goes
// back to the default.
uint8_t sChosenEvent = kFormAreaDefaultEvent;

// Rectangles that do not meet give a reversed result, not a zeroed one: rows 0 to 10 with rows 20
// to 30 give top 20 and bottom 10. Test the result with Empty before using it.
Rect Intersect(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right)};
}

// Covers both zero size and the reversed rectangles that Intersect gives.
bool Empty(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

// Calls fn for every plug-in area of every page of the context. Only a
// description of a plug-in area has one (the others are not looked up).
template <typename Fn> void ForEachArea(VFormContext& context, Fn fn)
{
    // ObjectOf may give null or an object of another class, and PluginAreaOf turns both into null,
    // so fn gets real areas only.
    for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next())
        if (IsPlugInAreaObject(it.Current()))
            if (VFormObject_Plugin* area = PluginAreaOf(context.ObjectOf(it.Current())))
                fn(*area);
}

} // namespace

// Keeps the address only: the delegate has to live until ResetPluginAreaDelegate or another call
// here replaces it.
void SetPluginAreaDelegate(PluginAreaDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetPluginAreaDelegate()
{
    sDelegate = &sNullDelegate;
}

PluginAreaDelegate& CurrentPluginAreaDelegate()
{
    return *sDelegate;
}

// Null for a null object as well as for an object of another class, so callers can pass the result
// of a lookup directly.
VFormObject_Plugin* PluginAreaOf(VFormObject* object)
{
    return dynamic_cast<VFormObject_Plugin*>(object);
}

VFormObject_Plugin* CurrentPluginArea()
{
    return sCurrentArea;
}

Rect CurrentAreaRect()
{
    return sAreaRect;
}

// Has its effect only from inside an event: DeliverAreaEvent clears the flag before the sending
// and reads it right after, so the whole content is invalidated once however often this is called.
void RequestAreaContextRedraw()
{
    sRedrawAsked = true;
}

void SetPlugInAnswerEventCode(uint8_t code)
{
    sChosenEvent = code;
}

uint8_t PlugInAnswerEventCode()
{
    return sChosenEvent;
}

// Sends the event already laid out in gAreaEvent, and the answer comes back in the same record.
// Calls may nest: the current area and the redraw flag are kept in locals and put back, so an
// inner event's redraw wish is served here and does not leak into the outer one. With a null
// context the wish is dropped.
VFormObject_Plugin* DeliverAreaEvent(VFormContext* context, VFormObject_Plugin& area, int16_t mode)
{
    VFormObject_Plugin* previous = sCurrentArea;
    const bool redrawBefore = sRedrawAsked;
    sCurrentArea = &area;
    sRedrawAsked = false;
    {
        StPluginAreaCall call;
        sDelegate->SendAreaEvent(area, mode);
    }
    if (sRedrawAsked && context != nullptr)
        context->InvalRect(context->GetContentRect(true));
    sRedrawAsked = redrawBefore;
    sCurrentArea = previous;
    return previous;
}

// --- the object ---

VFormObject_Plugin::VFormObject_Plugin(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
}

VFormObject_Plugin::~VFormObject_Plugin()
{
    // An area can be deleted during its own event; CurrentPluginArea must not go on returning it.
    if (sCurrentArea == this)
        sCurrentArea = nullptr;
}

// Gives the title as a Pascal string, cut to 31 characters to fit the 32 bytes: a title of 40
// gives a length byte of 31. The bytes after the text are left as they were.
void VFormObject_Plugin::RoutineName(unsigned char name[32]) const
{
    const std::string& title = Description()->title;
    name[0] = uint8_t(std::min<size_t>(title.size(), 31));
    std::memcpy(name + 1, title.data(), name[0]);
}

// The description's own name goes first; without one, the name stored in its block is used. The
// buffer is zeroed beforehand, so an area with neither gives an empty Pascal string.
void VFormObject_Plugin::AreaName(unsigned char name[32]) const
{
    const FormObject& o = *Description();
    std::memset(name, 0, 32);
    if (o.name[0] != 0) {
        // The length byte is copied along with the text and then written again, since it may be
        // too large: a length of 40 copies 32 bytes and has to become 31.
        std::memcpy(name, o.name, size_t(std::min<int32_t>(o.name[0], 31)) + 1);
        name[0] = uint8_t(std::min<int32_t>(o.name[0], 31));
    } else if (o.block.size() > size_t(kActiveName)) {
        const uint8_t length = std::min<uint8_t>(o.block[kActiveName], uint8_t(kActiveNameMax));
        // The last character lies at kActiveName + length, so the block must be longer than that;
        // a shorter block leaves the name empty instead of being read past its end.
        if (o.block.size() > size_t(kActiveName) + length) {
            name[0] = length;
            std::memcpy(name + 1, o.block.data() + kActiveName + 1, length);
        }
    }
}

// The table's change count cut to 16 bits, for comparing with recordCounter as equal or different
// only: it wraps, so a smaller number does not mean an older state. A form without a table gives
// 0.
int16_t VFormObject_Plugin::FormRecordCounter() const
{
    const int16_t table = Context()->TableNumber();
    const TableState* state = table > 0 ? GetTableState(table) : nullptr;
    return state != nullptr ? int16_t(state->recordChanges) : int16_t(0);
}

int32_t VFormObject_Plugin::FormTableOrOne() const
{
    const int16_t table = Context()->TableNumber();
    return table > 0 && GetTableState(table) != nullptr ? table : 1;
}

// The usual way to send: the caller first fills gAreaEvent with SetCode and any other field the
// event needs, then reads the answer from the same record. Copy what is needed from it before the
// next event, which overwrites it.
void VFormObject_Plugin::Deliver(int16_t mode)
{
    sAreaRect = Context()->GetContentRect(true);
    (void)DeliverAreaEvent(Context(), *this, mode);   // the area called before is of no interest here
}

// Leaves whereV, whereH and modifiers untouched. They still hold the previous event's values or
// answers, so a caller whose event uses them, or reads an answer from them, sets them afterwards.
void VFormObject_Plugin::SetCode(int16_t what, int32_t message, int32_t when)
{
    gAreaEvent.what = what;
    gAreaEvent.message = message;
    gAreaEvent.when = when;
}

void VFormObject_Plugin::SendChosenFormEvent()
{
    // Taken and reset before the method runs: the choice serves for one event, and a new one made
    // while the method runs is kept for the next. On a form that is not an input form the choice
    // is dropped.
    const uint8_t code = sChosenEvent;
    sChosenEvent = kFormAreaDefaultEvent;
    if (auto* input = dynamic_cast<saisierec*>(Context()))
        // A notice: the method's answer stops nothing here.
        (void)input->Executor().ExecuteFormEvent(code, 0, this, nullptr, true);
}

// --- life ---

void VFormObject_Plugin::InitArea(int32_t mode)
{
    // Mode 1 starts an area for a single row, and DrawInRow releases it again after the drawing.
    // The options are not asked for there, so focusable and offscreen keep their values.
    if (mode == 1) {
        // The rows' areas: wholly inside the row template.
        if (!IsInRowArea(/*partly=*/false))
            return;
        fFullRedraw = false;
        fInitialised = true;
        sAreaRect = Context()->GetContentRect(true);
        sDelegate->InitRowArea(*this, FormTableOrOne());
        return;
    }
    // An area that reaches into the rows belongs to no mode but 1.
    if (IsInRowArea(/*partly=*/true))
        return;
    fFullRedraw = false;
    fInitialised = true;
    focusable = false;
    offscreen = false;
    // Tells the plug-in whether data may be changed: in mode 0, 1 for yes and 2 for no, and a
    // context that is no input form counts as yes. Other modes send 0.
    int16_t modifiers = 0;
    if (mode == 0) {
        const auto* input = dynamic_cast<const saisierec*>(Context());
        modifiers = input == nullptr || input->ModificationAllowed() ? 1 : 2;
    }
    sAreaRect = Context()->GetContentRect(true);
    sDelegate->InitPluginAreaObject(*this, 0, modifiers, FormTableOrOne(), int16_t(GetPage()));
    SetCode(kFormAreaOptions);
    gAreaEvent.modifiers = 0;
    Deliver();
    // Two answers share the message: the low byte says whether the area takes the focus, the next
    // byte whether it is offscreen. 0x01 in the second byte sets offscreen whatever the low byte
    // holds. Without a routine both stay false as set above.
    if (gAreaEvent.message != kFormAreaNoRoutine) {
        focusable = (gAreaEvent.message & 0xFF) == kFormAreaTakesFocus;
        offscreen = ((gAreaEvent.message >> 8) & 0xFF) == 1;
    }
}

// Starts the area with -1 in place of the 0 a form on screen passes, and always for page 1. The
// answer to the print begin event may set noUpdate, which keeps DrawOnWindow from drawing the area
// unless its printing flag is on.
void VFormObject_Plugin::InitForPrinting()
{
    fFullRedraw = false;
    fInitialised = true;
    focusable = false;
    offscreen = false;
    sAreaRect = Context()->GetContentRect(true);
    sDelegate->InitPluginAreaObject(*this, -1, 0, FormTableOrOne(), 1);
    SetCode(kFormAreaPrintBegin);
    Deliver();
    noUpdate = gAreaEvent.message == kFormAreaNoDrawing;
}

void VFormObject_Plugin::ReleaseArea(int32_t mode)
{
    // Mirrors the choice InitArea makes for the same mode, so an area is released only by the kind
    // of pass that started it. An area not started, or released already, gets no second event.
    if (!fInitialised || (mode == 1 ? !IsInRowArea(/*partly=*/false) : IsInRowArea(/*partly=*/true)))
        return;
    // Cleared before the event, so that anything the plug-in sets off while closing finds the area
    // already released. The watches go only after it has answered.
    fInitialised = false;
    SetCode(kFormAreaDeinit, kFormAreaProgramCloses);
    Deliver(kFormAreaSendDeinit);
    watches.reset();
}

// --- record and page ---

void VFormObject_Plugin::SendRecordState(bool cancelling)
{
    // Sent only to an area that is up to date with the form's record: one that has yet to take a
    // change, or awaits its full redraw, hears nothing.
    if (FormRecordCounter() != recordCounter || fFullRedraw)
        return;
    SetCode(kFormAreaRecordState, 0, cancelling ? 1 : 0);
    Deliver();
}

void VFormObject_Plugin::NotifyRecordChange()
{
    const int16_t table = Context()->TableNumber();
    if (!fInitialised || table <= 0 || GetTableState(table) == nullptr)
        return;
    const int16_t counter = FormRecordCounter();
    if (counter == recordCounter)
        return;
    // The message carries the page on show and when the area's own page, so the plug-in can tell
    // whether it is visible.
    SetCode(kFormAreaRecordChanged, Context()->CurrentPage(), GetPage());
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = 0;
    Deliver();
    // Only a yes brings recordCounter up to date. Otherwise the difference stays, and
    // UpdateDisplay recognises by it that the plug-in did not take the change.
    if (gAreaEvent.modifiers == kFormAreaYes) {
        recordCounter = counter;
        fFullRedraw = false;
    }
}

bool VFormObject_Plugin::AskNeedsUpdate()
{
    if (!fInitialised)
        return false;
    // The question may be put while another event's answer is still to be read, so the whole
    // record is kept and put back.
    const AreaEventRecord saved = gAreaEvent;
    SetCode(kFormAreaNeedsUpdate, Context()->CurrentPage(), GetPage());
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = 0;
    Deliver();
    const bool yes = gAreaEvent.modifiers == kFormAreaYes;
    gAreaEvent = saved;
    return yes;
}

// Disposes of nothing itself: it tells the plug-in about the page change. The given page travels
// in when and the current one in whereH; CreateNativeParts places them the other way round. Page 2
// given here with 3 current sends the same pair as page 3 given there with 2 current. Page 0 sends
// nothing.
void VFormObject_Plugin::DisposeNativeParts(int32_t page)
{
    if (page <= 0)
        return;
    SetCode(kFormAreaPageChange, 0, page);
    gAreaEvent.whereH = int16_t(Context()->CurrentPage());
    Deliver();
}

void VFormObject_Plugin::CreateNativeParts(int32_t page)
{
    if (page <= 0)
        return;
    SetCode(kFormAreaPageChange, 0, Context()->CurrentPage());
    gAreaEvent.whereH = int16_t(page);
    Deliver();
}

// Brings the area up to date with its value, its watches and the record, and invalidates it if any
// of them calls for it. The shared event record is put back at the end, since several events may
// be sent on the way.
bool VFormObject_Plugin::UpdateDisplay(bool marked)
{
    const AreaEventRecord saved = gAreaEvent;
    sDelegate->NotifyWatches(*this);
    const bool valueChanged = HasValueChanged(/*update=*/true);
    const int16_t counter = FormRecordCounter();
    // Has to be taken before NotifyRecordChange, which may make the counters equal. With
    // recordCounter 4 and counter 5, a plug-in that takes the change leaves 5 and 5, yet the area
    // still needs drawing.
    const bool counterDiffered = counter != recordCounter && fInitialised;
    NotifyRecordChange();
    if (fInitialised && recordCounter != counter) {
        // The plug-in did not take the change: its next draw is a full one.
        recordCounter = counter;
        fFullRedraw = true;
    }
    // Asked even when a redraw is already certain, so the plug-in gets the question at each
    // update.
    const bool asked = AskNeedsUpdate();
    bool redrawn = false;
    if (valueChanged || counterDiffered || asked) {
        Invalidate(marked);
        redrawn = true;
    }
    gAreaEvent = saved;
    return redrawn;
}

void VFormObject_Plugin::UpdateOffPage()
{
    // A change the plug-in does not take leaves recordCounter behind, so the next UpdateDisplay
    // still sees the difference and asks for a full redraw.
    NotifyRecordChange();
    (void)AskNeedsUpdate();   // an area off the page is not drawn: its wish waits for its page
}

void VFormObject_Plugin::OnMoved(const Rect&, const Rect&)
{
    // Page 0 belongs to all pages, so its areas hear of a move whichever page is current.
    if (!fInitialised || (GetPage() != 0 && GetPage() != Context()->CurrentPage()))
        return;
    SetCode(kFormAreaMoved);
    Deliver();
}

// --- drawing ---

void VFormObject_Plugin::DrawObject(VPainter& painter, int32_t)
{
    // The form's pass: the area's background in its colour and, when it has
    // the focus, its frame; the plug-in draws over it once the pass reached
    // the window (DrawOnWindow).
    const Rect r = GetLocalRect();
    // The colour is packed as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
    const int32_t back = Description()->backColor;
    painter.SetFillRGB(uint8_t(back >> 16), uint8_t(back >> 8), uint8_t(back));
    painter.FillRectXYWH(r.left, r.top, int32_t(r.right) - r.left, int32_t(r.bottom) - r.top);
    if (Context()->HasControlFocus(this) && Context()->IsActive()) {
        const int32_t fore = Description()->foreColor;
        painter.SetLineRGB(uint8_t(fore >> 16), uint8_t(fore >> 8), uint8_t(fore));
        // The frame lies 2 pixels outside the area on each side, hence 4 more in width and height,
        // so the plug-in's drawing does not cover it.
        painter.FrameRectXYWH(r.left - 2, r.top - 2, int32_t(r.right) - r.left + 4, int32_t(r.bottom) - r.top + 4);
    }
}

// Lets the plug-in draw straight into the window, after DrawObject has painted the background. The
// printing flag turns the same call into Print and overrides noUpdate.
void VFormObject_Plugin::DrawOnWindow(const Rect& area)
{
    if (!fInitialised || (noUpdate && !printing) || !IsShown())
        return;
    WindowPtr window = Context()->FindFrame();
    if (window == nullptr)
        return;
    // The plug-in draws by itself in the window's port, so the clip is what holds it to its area,
    // the part being redrawn and the form's content.
    const Rect visible = Intersect(Intersect(AreaRect(), area), Context()->GetContentRect(true));
    if (Empty(visible))
        return;
    GrafPtr port = TbGetWindowPort(window);
    StPortSetter setter(port);
    ClipSaver clip(port);
    clip.ClipToRect(visible);
    if (printing) {
        Print();
        TbWindowDrawn(window);
        return;
    }
    // While the plug-in is still handling a click or a key (fNesting above 0), the draw is a plain
    // one and the full redraw stays pending for a later pass.
    const bool full = fFullRedraw && fNesting == 0;
    if (full)
        fFullRedraw = false;
    // The drawing port is named by its window's number: a 64-bit pointer
    // does not fit the event's 32-bit message, and the plug-in layer finds
    // the port of the window by that number.
    SetCode(kFormAreaDraw, int32_t(TbGetWindowNumber(window)), full ? 2 : 0);
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = 0;
    Deliver();
    // After a full draw the plug-in may ask for one more, sent as a plain draw. The second answer
    // is not looked at, so this cannot loop.
    if (full && gAreaEvent.message == kFormAreaDrawAgain) {
        SetCode(kFormAreaDraw, int32_t(TbGetWindowNumber(window)), 0);
        gAreaEvent.whereV = 0;
        gAreaEvent.whereH = 0;
        gAreaEvent.modifiers = 0;
        Deliver();
    }
    TbWindowDrawn(window);
}

// The point goes out in global coordinates, unlike the clicks, which are made relative to the
// area. The answer is read from modifiers before the event record is put back.
int16_t VFormObject_Plugin::SendDragEvent(int16_t what, Point global, int32_t when)
{
    const AreaEventRecord saved = gAreaEvent;
    SetCode(what, 0, when);
    gAreaEvent.whereV = global.v;
    gAreaEvent.whereH = global.h;
    gAreaEvent.modifiers = 0;
    Deliver();
    const int16_t answer = gAreaEvent.modifiers;
    gAreaEvent = saved;
    return answer;
}

// One object serves all the rows: for each it takes the row's rectangle, is started, drawn and
// released, so nothing started for one record lasts into the next.
void VFormObject_Plugin::DrawInRow(const Rect& rowRect, const Rect& clip, bool inverted)
{
    fInRow = true;
    fRowRect = rowRect;
    const Rect shown = Intersect(rowRect, clip);
    // Called before and after the drawing. The first inversion takes the highlight off so that the
    // plug-in draws on normal colours, the second puts it back over background and drawing
    // together. The drawing object lives only inside the lambda, so it is gone before the plug-in
    // uses the window.
    auto invert = [&] {
        FormWindowDrawing drawing(*Context());
        if (inverted && drawing.Painter() != nullptr && !Empty(shown))
            drawing.Painter()->InvertRect(VShape(shown.left, shown.top, int32_t(shown.right) - shown.left,
                int32_t(shown.bottom) - shown.top));
    };
    invert();
    InitArea(1);
    DrawOnWindow(clip);
    ReleaseArea(1);
    invert();
    fInRow = false;
}

// Works in two events: the plug-in first answers the height it needs, then prints within
// printRect.
void VFormObject_Plugin::Print()
{
    if (!fInitialised)
        return;
    SetCode(kFormAreaPrintHeight);
    Deliver();
    const Rect r = GetLocalRect();
    const int32_t needed = gAreaEvent.message;
    // Keeps the answer within the area: in one 100 high, an answer of 250 gives 100 and one of -5
    // gives 0.
    const int32_t height = std::clamp<int32_t>(needed, 0, int32_t(r.bottom) - r.top);
    printRect = Rect{r.top, r.left, int16_t(r.top + height), r.right};
    SetCode(kFormAreaPrint);
    Deliver();
}

// --- a form turned into a web page ---

bool CopyPluginAreaBytes(int32_t address, int32_t count, std::string* out)
{
    out->clear();
    // An address of 0, an empty count or one above the limit fails with the output empty, before
    // anything is allocated.
    if (address == 0 || count < 1 || count > kFormAreaWebBytesMax)
        return false;
    // The address comes from a plug-in: read through the system, which
    // refuses memory that is not there instead of faulting.
    std::string bytes(size_t(count), '\0');
    iovec local{bytes.data(), bytes.size()};
    // Widened through uint32_t so the sign is not extended: 0x80001000 stays that address instead
    // of becoming 0xFFFFFFFF80001000.
    iovec remote{reinterpret_cast<void*>(uintptr_t(uint32_t(address))), bytes.size()};
    // A read that stops partway counts as a failure too, and the output stays empty because the
    // bytes go to a local buffer first.
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != ssize_t(bytes.size()))
        return false;
    *out = std::move(bytes);
    return true;
}

// Unlike InitArea, sends no options event, so the area neither takes the focus nor counts as
// offscreen while the page is made.
void VFormObject_Plugin::InitForWeb(int16_t modifiers)
{
    fFullRedraw = false;
    fInitialised = true;
    focusable = false;
    offscreen = false;
    sAreaRect = Context()->GetContentRect(true);
    sDelegate->InitPluginAreaObject(*this, kFormAreaForWebPage, modifiers, FormTableOrOne(), 1);
}

int16_t VFormObject_Plugin::AskWebShape(std::string* html)
{
    html->clear();
    if (!fInitialised)
        return 0;
    SetCode(kFormAreaWebShape);
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = 0;
    Deliver();
    if (gAreaEvent.message == kFormAreaNoRoutine && gAreaEvent.modifiers == 0)
        return 0;
    const int16_t kind = gAreaEvent.modifiers;
    if (kind == 1 && gAreaEvent.message != 0) {
        // Copied out first, because the release event below reuses message and when to give the
        // same address and length back.
        const int32_t address = gAreaEvent.message;
        const int32_t length = gAreaEvent.when;
        (void)CopyPluginAreaBytes(address, length, html);   // unreadable: the page shows nothing of it
        // The plug-in's text goes back to it, copied or not.
        SetCode(kFormAreaWebRelease, address, length);
        gAreaEvent.modifiers = 0;
        Deliver();
    }
    // The kind is returned even when the text could not be read; the caller then gets an empty
    // html with it.
    return kind;
}

// Gives the picture's bytes and their format, 0 to 2. On failure both the bytes and the format are
// left empty or 0, also when the bytes were read but turned out unusable.
bool VFormObject_Plugin::AskWebPicture(std::string* bytes, int16_t* format)
{
    bytes->clear();
    *format = 0;
    if (!fInitialised)
        return false;
    SetCode(kFormAreaWebPicture);
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = 0;
    Deliver();
    const int32_t address = gAreaEvent.message;
    const int32_t length = gAreaEvent.when;
    const int16_t kind = gAreaEvent.modifiers;
    if (address == 0 || address == kFormAreaNoRoutine)
        return false;
    const bool copied = CopyPluginAreaBytes(address, length, bytes);
    // Sent before the answer is judged, so the plug-in gets its memory back on the failing paths
    // below as well.
    SetCode(kFormAreaWebRelease, address, length);
    gAreaEvent.modifiers = 0;
    Deliver();
    if (!copied || kind < 0 || kind > 2) {
        bytes->clear();
        return false;
    }
    // A picture's frame (bytes 2 to 9, big-endian) is the area's rectangle.
    constexpr size_t kPictFrameEnd = 10;
    if (kind == 0) {
        if (bytes->size() < kPictFrameEnd) {
            bytes->clear();
            return false;
        }
        const Rect& r = Description()->bounds;
        // In the frame's own order of top, left, bottom and right, each written high byte first: a
        // side of 300 (0x012C) becomes 0x01, 0x2C.
        const int16_t sides[4] = {r.top, r.left, r.bottom, r.right};
        for (size_t i = 0; i < 4; ++i) {
            (*bytes)[2 + 2 * i] = char(uint16_t(sides[i]) >> 8);
            (*bytes)[3 + 2 * i] = char(uint16_t(sides[i]) & 0xFF);
        }
    }
    *format = kind;
    return true;
}

void VFormObject_Plugin::SendWebClick(int16_t v, int16_t h, uint32_t when)
{
    if (!fInitialised)
        return;
    SetCode(kFormAreaWebClick, 0, int32_t(when));
    gAreaEvent.whereV = v;
    gAreaEvent.whereH = h;
    gAreaEvent.modifiers = 0;
    Deliver();
}

// --- input ---

bool VFormObject_Plugin::HandleMouseDown(Point point, uint16_t modifiers, uint32_t when)
{
    if (!fInitialised)
        return false;
    // The plug-in gets the point relative to its area: a press at v 130, h 60 in an area whose top
    // is 100 and left is 50 arrives as 30, 10.
    const Rect r = AreaRect();
    SetCode(1, 0, int32_t(when));
    gAreaEvent.whereV = int16_t(point.v - r.top);
    gAreaEvent.whereH = int16_t(point.h - r.left);
    gAreaEvent.modifiers = int16_t(modifiers);
    const int16_t before = FormRecordCounter();
    // Marks that the plug-in is busy with this event, so a redraw set off from inside it does not
    // use up the pending full redraw in DrawOnWindow.
    ++fNesting;
    Deliver();
    --fNesting;
    // The plug-in moved to another record itself: no event 69 for it.
    if (FormRecordCounter() != before)
        recordCounter = FormRecordCounter();
    auto* input = dynamic_cast<saisierec*>(Context());
    // An area that takes no focus gives its method a click event for each press; one that does
    // runs the method only when the plug-in asks, with the event it chose.
    if (!focusable) {
        if (input != nullptr)
            // A notice: the method's answer stops nothing here.
            (void)input->Executor().ExecuteFormEvent(kFormEventClick, 0, this, nullptr, true);
    } else if (gAreaEvent.message == kFormAreaSendFormEvent) {
        SendChosenFormEvent();
    }
    return true;
}

int32_t VFormObject_Plugin::HandleKeyDown(uint8_t character, uint16_t modifiers)
{
    // An area not started answers with the same code a plug-in may give, so the caller needs no
    // separate case.
    if (!fInitialised)
        return kFormAreaDrawAgain;
    // A character reaches the plug-in with its top bit set.
    SetCode(3, int32_t(0x80000000u | character), 0);
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    gAreaEvent.modifiers = int16_t(modifiers);
    const int16_t before = FormRecordCounter();
    ++fNesting;
    Deliver();
    --fNesting;
    if (FormRecordCounter() != before)
        recordCounter = FormRecordCounter();
    // Saved before the form's method runs: the method may cause further events, which overwrite
    // gAreaEvent.
    const int32_t answer = gAreaEvent.message;
    if (answer == kFormAreaSendFormEvent)
        SendChosenFormEvent();
    return answer;
}

void VFormObject_Plugin::OnMouseMove(Point point)
{
    if (!fInitialised)
        return;
    const Rect r = AreaRect();
    SetCode(kFormAreaMouseMoved);
    gAreaEvent.whereV = int16_t(point.v - r.top);
    gAreaEvent.whereH = int16_t(point.h - r.left);
    Deliver(kFormAreaSendMouseMoved);
    if (gAreaEvent.message == kFormAreaSendFormEvent)
        SendChosenFormEvent();
}

void VFormObject_Plugin::HandleWheel(int16_t what, int32_t message, Point point, uint16_t modifiers)
{
    if (!fInitialised)
        return;
    const Rect r = AreaRect();
    SetCode(what, message, 0);
    gAreaEvent.whereV = int16_t(point.v - r.top);
    gAreaEvent.whereH = int16_t(point.h - r.left);
    gAreaEvent.modifiers = int16_t(modifiers);
    Deliver();
}

// Gives the plug-in its regular turn, with port and clip set as for a draw because it may draw
// during it. Areas that are hidden or entirely out of view get none.
void VFormObject_Plugin::Idle()
{
    if (!fInitialised || !IsShown())
        return;
    WindowPtr window = Context()->FindFrame();
    const Rect visible = Intersect(AreaRect(), Context()->GetContentRect(true));
    if (window == nullptr || Empty(visible))
        return;
    GrafPtr port = TbGetWindowPort(window);
    StPortSetter setter(port);
    ClipSaver clip(port);
    clip.ClipToRect(visible);
    SetCode(kFormAreaIdle);
    gAreaEvent.modifiers = 0;
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 0;
    // Set here and sent through DeliverAreaEvent directly, since Deliver would replace the visible
    // part with the whole content rectangle.
    sAreaRect = visible;
    (void)DeliverAreaEvent(Context(), *this, kFormAreaSendAsIs);   // the area called before is of no interest here
    if (gAreaEvent.message == kFormAreaSendFormEvent)
        SendChosenFormEvent();
}

// --- focus ---

bool VFormObject_Plugin::CanEnter(int32_t mode) const
{
    // An area bound to a value never takes the focus, whatever the plug-in answered.
    if (GetBoundValue())
        return false;
    // Mode 2 also demands keyboardFocus; the other modes need only a started, focusable area.
    return fInitialised && focusable && (keyboardFocus || mode != 2);
}

void VFormObject_Plugin::OnGettingFocus()
{
    if (activeState != 0)
        return;
    // Set before the events, so that a second call caused by the plug-in's own answer sends
    // nothing.
    activeState = 1;
    SetCode(kFormAreaActivate);
    Deliver();
    SetCode(kFormAreaSelect);
    Deliver();
}

// Asks the plug-in to give up the focus and returns false when it refuses. With leaving false the
// area is deactivated and activated again, so it ends active; with leaving true it is deselected
// and ends inactive. An inactive area agrees without being asked.
bool VFormObject_Plugin::ValidateEdit(bool leaving)
{
    if (activeState == 0)
        return true;
    SetCode(kFormAreaDeactivate, leaving ? 0 : 1, 0);
    Deliver();
    activeState = 0;
    if (gAreaEvent.message == kFormAreaKeepsFocus) {
        // The area keeps the focus, and stays active: left inactive, the
        // next attempt to leave it would not ask the plug-in again and the
        // focus would go although the plug-in refused.
        activeState = 1;
        activePair = 1;
        return false;
    }
    if (leaving) {
        SetCode(kFormAreaDeselect);
        Deliver();
    } else if (activeState == 0) {
        SetCode(kFormAreaActivate, 1, 0);
        Deliver();
        activeState = 1;
    }
    return true;
}

void VFormObject_Plugin::SetActive(bool active, bool focused)
{
    const int16_t state = active ? 1 : 0;
    // No event for an unchanged state, unless focused is set: then the plug-in is told in any
    // case.
    if (state == activeState && !focused)
        return;
    SetCode(active ? kFormAreaActivate : kFormAreaDeactivate, 0, focused ? 1 : 0);
    Deliver();
    activeState = state;
}

// --- edit menu ---

void VFormObject_Plugin::SendEditEvent(int16_t what)
{
    SetCode(what);
    Deliver();
}

void VFormObject_Plugin::GetEditMenuState(int32_t editMenu)
{
    SetCode(kFormAreaAdjustEditMenu, editMenu);
    Deliver();
}

// --- the form's areas ---

void InitPluginAreasForPrinting(VFormContext& context)
{
    // Has to come before the printing pass: DrawOnWindow returns at once for an area that was not
    // started.
    ForEachArea(context, [](VFormObject_Plugin& area) { area.InitForPrinting(); });
}

void SetPluginAreasPrinting(VFormContext& context, bool printing)
{
    ForEachArea(context, [printing](VFormObject_Plugin& area) { area.printing = printing; });
}

namespace {

// The areas of a list form's rows, drawn on each row in view that meets
// the area with the row's record loaded; the table's current record comes
// back afterwards.
void DrawRowPluginAreas(VFormListContext& list, const Rect& area)
{
    std::vector<VFormObject_Plugin*> areas;
    // Only areas wholly inside the row template qualify, the same test InitArea(1) makes.
    ForEachArea(list, [&areas](VFormObject_Plugin& object) {
        if (object.IsInRowArea(/*partly=*/false) && object.IsShown())
            areas.push_back(&object);
    });
    const int16_t table = list.TableNumber();
    TableState* state = GetTableState(table);
    if (areas.empty() || state == nullptr)
        return;
    const int32_t first = list.TopRow();
    // One row more than a page holds, for a last row in view only in part. With the top row 10, 5
    // rows a page and 100 records, rows 10 to 15 are visited; with 12 records, 10 and 11.
    const int32_t last = std::min(list.RecordCount(), first + list.PageRows() + 1);
    if (first >= last)
        return;
    // The table's current record and position come back after the pass.
    const KeptCurrentRecord kept(table);
    const Rect clip = Intersect(area, list.RowsRect());
    // The highlighted records show inverted; while there are none, the
    // current row does.
    const bool byHighlight = state->userSet && state->userSet->Count() > 0;
    for (int32_t row = first; row < last; ++row) {
        // Tested before the record is loaded, so rows outside the redrawn part cost no loading. A
        // row whose record cannot be loaded is passed over.
        bool meets = false;
        for (VFormObject_Plugin* object : areas)
            meets = meets || !Empty(Intersect(list.RowObjectRect(*object, row), clip));
        if (!meets || !LoadRowRecord(table, row))
            continue;
        // Reads the record number after LoadRowRecord has made the row's record current; taken
        // earlier it would test the previous row's record.
        const bool inverted = byHighlight ? state->userSet->Contains(state->recordNumber) : row == list.CurrentRow();
        for (VFormObject_Plugin* object : areas)
            object->DrawInRow(list.RowObjectRect(*object, row), clip, inverted);
    }
}

} // namespace

void DrawPluginAreas(VFormContext& context, const Rect& area)
{
    // A list form's rows draw their areas row by row.
    ForEachArea(context, [&area](VFormObject_Plugin& object) {
        // Row areas are left out here because their place differs from row to row;
        // DrawRowPluginAreas draws them below.
        if (!object.IsInRowArea(/*partly=*/false))
            object.DrawOnWindow(area);
    });
    if (auto* list = AsListContext(&context))
        DrawRowPluginAreas(*list, area);
}

void NotifyPlugInAreas(VFormContext& context, bool cancelling)
{
    ForEachArea(context, [cancelling](VFormObject_Plugin& area) { area.SendRecordState(cancelling); });
}
