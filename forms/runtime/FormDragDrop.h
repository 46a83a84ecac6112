// Drag and drop of form objects. Form objects are drawn by the form
// runtime into toolbox windows and are no framework frames, so a drag
// stands each source and target up as a short-lived frame (FrameKQObject)
// on a desk frame whose coordinates are the screen's: the framework's
// dragger (VDragDropDragger) follows the mouse over them, asks each target
// whether it takes the drag (its flavours, then its object method with the
// drag-over event, whose non-zero result refuses) and lets it draw its
// feedback (an outline of the object, or the list box's own mark of the
// row under the mouse). At the release the target copies the drag record
// of the drag into its input context and writes the target side there;
// the context runs the drop (the drop event to the object's and the
// form's methods) once the event that dropped is done.
//
// An object takes part by its stored options: a field or an active object
// by its drag options (kDragOptionSource, kDragOptionTarget), a list box
// by the drag and drop flags of its stored object. Every form object drags
// and accepts the one flavour "__OBJECTKQ__" with the drag kind 1024.
//
// The drag record (186 bytes, native byte order) is what plug-ins read of a
// drag; its 32-bit reference fields cannot hold an address of this
// machine, so they hold numbers: an object is named by its 1-based place in
// its form (the pages' chains in order), an input context by 0.
// One thread: the fiber of the process whose form was pressed.
#pragma once

#include "framework/controls/VDragDropProperties.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VView.h"

#include "platform/toolbox/TbPort.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DropReceiverFinder;
class VDragDropDragger;
class VFrame;
struct DragDescription;
class VFormContext;
class VFormObject;
class VFormObject_Plugin;
class VRect;
class saisierec;
struct FormObject;
struct TbWindowRecord;

// The drag kind every form object drags and accepts.
constexpr uint32_t kFormObjectDragKind = 1024;
// The flavour of form objects.
constexpr const char* kFormObjectFlavor = "__OBJECTKQ__";
// The frame kind code of the drag frames ('FRKQ').
constexpr uint32_t kFrameKQKind = 0x46524B51;
// The mouse moves this far from the press on either axis before a drag
// starts.
constexpr int32_t kDragStartDistance = 4;
// A frame's drag and drop positions before they are set.
constexpr int32_t kNoDragPosition = -1000;

// --- the drag record and the data reference ---

constexpr int32_t kDragRecordSize = 186;
constexpr int32_t kDataReferenceSize = 38;

// Offsets of the drag record.
constexpr int32_t kDragDelivered = 0;
constexpr int32_t kDragDropRunning = 1;
constexpr int32_t kDragTargetRef = 2;
constexpr int32_t kDragDropPosition = 10;
constexpr int32_t kDragSourceRef = 14;
constexpr int32_t kDragSourcePosition = 22;
constexpr int32_t kDragSourceProcess = 26;
constexpr int32_t kDragOutlineV = 28;
constexpr int32_t kDragOutlineH = 30;
constexpr int32_t kDragMouseV = 32;
constexpr int32_t kDragMouseH = 34;
constexpr int32_t kDragSourceContext = 36;
constexpr int32_t kDragSourceVariable = 40;
constexpr int32_t kDragSourceVariableKind = 72;
constexpr int32_t kDragSourceField = 74;
constexpr int32_t kDragSourceTable = 76;
constexpr int32_t kDragSourceFlavors = 78;
constexpr int32_t kDragTargetFlavors = 82;
constexpr int32_t kDragDataWord = 86;
constexpr int32_t kDragTargetProcess = 90;
constexpr int32_t kDragSourceAreaData = 94;
constexpr int32_t kDragTargetAreaData = 98;
constexpr int32_t kDragSourceData = 102;
constexpr int32_t kDragTargetData = 144;

// Offsets of the data reference.
constexpr int32_t kDataRefKind = 0;          // 0 field, 1 variable
constexpr int32_t kDataRefVariableKind = 1;
constexpr int32_t kDataRefField = 2;
constexpr int32_t kDataRefTable = 4;
constexpr int32_t kDataRefName = 2;          // Pascal, at most 31 characters
constexpr int32_t kDataRefElement = 34;

using DragRecord = std::array<uint8_t, kDragRecordSize>;
using DataReference = std::array<uint8_t, kDataReferenceSize>;

// The field or variable the object shows: an active object its variable
// (kind 2 for an interprocess one, else 1; element -1), a list box the
// name of its selection array, any other object its field and table (table
// 0 is the context's table, else 1); null gives zeros.
void GetDataReference(const FormObject* description, const VFormContext* context, DataReference* out);

// The plug-in view of the source named in the record (source variable,
// its kind, field and table) from the source object.
void FillPluginDragSource(const FormObject* source, DragRecord* record);

// The 32-bit number that names an object of a form in a drag record: its
// place in the form (from 1), 0 when not found.
int32_t ObjectReferenceNumber(const VFormContext& context, const FormObject* description);

// Whether the object offers its value for dragging (a flavour whose
// draggable byte is set), and whether it takes drops. With hierarchicalList
// a hierarchical list offers nothing: it starts its drags itself, once its
// list has taken the press.
bool ObjectHasDragFlavors(const VFormObject& object, bool hierarchicalList = false);
bool ObjectTakesDrops(const VFormObject& object);
// ObjectTakesDrops, or a plug-in area whose plug-in set drag properties.
bool AreaOrObjectTakesDrops(VFormObject& object);
// The object's drag-and-drop properties as its stored options give them;
// null when it has none.
std::unique_ptr<VDragDropProperties> MakeObjectDragProperties(const VFormObject& object);

// --- the frames ---

// One drag source or drop target of the form world, a child of the drag's
// desk frame placed at its screen rectangle.
class FrameKQ : public VView {
public:
    // bounds: the screen rectangle it stands for.
    FrameKQ(VView* desk, const VRect& bounds);
    ~FrameKQ() override;

    uint32_t GetKindCode() const override { return kFrameKQKind; }
    // The dragger's drop: handed to DeliverDrop with the drag's source when
    // it is a FrameKQ.
    void Drop(VDragDropDragger* drag, const VPoint& point, const DragDropInfo& info) override;

    virtual void BeginDrag(VDragDropDragger& drag, Point globalPress) = 0;
    virtual void RecordDragSource(VDragDropDragger& drag) = 0;
    virtual void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) = 0;
    virtual int32_t GetAreaData() const { return 0; }

    int32_t GetDragPosition() const { return fDragPosition; }
    void SetDragPosition(int32_t position) { fDragPosition = position; }
    int32_t GetDropPosition() const { return fDropPosition; }
    void SetDropPosition(int32_t position) { fDropPosition = position; }

private:
    int32_t fDragPosition = kNoDragPosition;
    int32_t fDropPosition = kNoDragPosition;
};

// A form object as a drag frame.
class FrameKQObject : public FrameKQ {
public:
    FrameKQObject(VView* desk, VFormObject& object);
    ~FrameKQObject() override;

    VFormObject& Object() const { return fObject; }

    void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info) override;
    bool AcceptsDrag(VDragDropDragger* drag, const VPoint& point) override;
    VDragDropProperties* GetDragDropProperties() const override { return fProperties.get(); }
    void BeginDrag(VDragDropDragger& drag, Point globalPress) override;
    void RecordDragSource(VDragDropDragger& drag) override;
    void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) override;

protected:
    // The drag-and-drop properties the frame answers with.
    void SetProperties(std::unique_ptr<VDragDropProperties> properties);

private:
    // Draws (and, drawn again, erases) the outline of the object and the
    // mark of the row.
    void DrawFeedback(int32_t row, const Rect& rowRect);

    VFormObject& fObject;
    std::unique_ptr<VDragDropProperties> fProperties;
    // What the feedback last drew, to be drawn again to erase it.
    bool fOutlined = false;
    int32_t fMarkedRow = -1;
    Rect fMarkedRect{};
};

// A plug-in area of an input form as a drag frame. The plug-in is asked
// first whether it takes the drag (area event 84: its "OK" decides through
// the object's own test); else, when the object's test takes it, the
// plug-in says yes or no (80: "OK", "NO"; any other answer takes the drag
// when it is 0). A plug-in that answered draws the feedback itself when it
// says so (83: "OK"), or leaves it to the program (81: 0 asks for the
// outline). The drag record, the feedback block and the area rectangle
// stay in the program: the plug-in finds the drag in the host's drag
// calls, the events carry no address (message 0); where is the mouse in
// global coordinates. An area that the form's receiver runs itself (a
// dialog's, DropReceiverFinder::ServesArea) is asked the same way through
// the receiver, with a DragDescription; a framework view serving it tracks
// the drag itself.
class FrameKQPlugIn final : public FrameKQObject {
public:
    FrameKQPlugIn(VView* desk, VFormObject_Plugin& area);

    void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info) override;
    bool AcceptsDrag(VDragDropDragger* drag, const VPoint& point) override;
    // The area's private data.
    int32_t GetAreaData() const override;
    // Whether the plug-in answered the last acceptance test.
    bool PluginAnswered() const { return fAnswered; }
    // The framework frame that serves the area (a view of the program's
    // own dialog living in it), which then tracks the drag itself; null
    // when none does.
    VFrame* GetHostedFrame() const;
    // The area offers the form objects' flavour for a drag its plug-in
    // started (it takes drops as its options say).
    void MakeDragSource();

private:
    // Sends the area event with the mouse point and, for a move, what the
    // drag does there; the answer (modifiers).
    int16_t Ask(int16_t what, VDragDropDragger* drag, const VPoint& point, int32_t code = 0);

    // The receiver that runs this area itself (a dialog's area), null when
    // the area is the plug-in layer's.
    DropReceiverFinder* Server() const;

    VFormObject_Plugin& fArea;
    bool fAnswered = false;
    bool fOutlined = false;
    // The feedback rectangle (global) the plug-in left at its last answer.
    Rect fFeedback{};
};

// --- windows of the structure editor ---

// What a structure window's kind handler reads and answers while a drag is
// over the window (the drag part of the window's record): action 11 finds
// the item under point (global) and answers it (0: none); action 12 draws
// the feedback of kind (0 entered, 1 left, 2 moved within the last
// rectangle) for item at packedPoint (h high, v low) and answers the
// feedback rectangle (window coordinates) and the drop position. A drop
// leaves its drag record in drag.
struct StructureDragState {
    int32_t hitItem = -1;
    int32_t answer = 0;
    Point point{};
    int16_t kind = 0;
    int32_t item = 0;
    int32_t packedPoint = 0;
    Rect feedback{};
    int32_t dropPosition = -1;
    DragRecord drag{};
};
constexpr int16_t kStructureActionFindItem = 11;
constexpr int16_t kStructureActionTrack = 12;

// The structure editor's side: which windows are its own, its state of
// each and its kind handler.
class StructureWindowHost {
public:
    virtual ~StructureWindowHost() = default;
    virtual bool IsStructureWindow(TbWindowRecord* window) = 0;
    // The window's drag state; null when it has none.
    virtual StructureDragState* StateOf(TbWindowRecord* window) = 0;
    virtual void CallHandler(TbWindowRecord* window, int16_t action, StructureDragState& state) = 0;
};
// Null takes the host away.
void SetStructureWindowHost(StructureWindowHost* host);

// The drag-and-drop properties of a structure window: the form objects'
// drag kind and their flavour, accepted and never offered, and the
// structure item under the mouse while a drag passes over the window (0:
// none).
class DragDropPropertiesKQStruct final : public VDragDropProperties {
public:
    DragDropPropertiesKQStruct();

    int32_t StructureItem() const { return fStructureItem; }
    void SetStructureItem(int32_t item) { fStructureItem = item; }

private:
    int32_t fStructureItem = 0;
};

// A window of the structure editor as a drop target: it takes what form
// objects drag (the flavour accepted, never offered) where its handler
// finds an item.
class FrameKQStruct : public FrameKQ {
public:
    FrameKQStruct(VView* desk, TbWindowRecord* window);
    ~FrameKQStruct() override;

    TbWindowRecord* Window() const { return fWindow; }
    void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info) override;
    bool AcceptsDrag(VDragDropDragger* drag, const VPoint& point) override;
    VDragDropProperties* GetDragDropProperties() const override { return fProperties.get(); }
    void BeginDrag(VDragDropDragger&, Point) override {}
    void RecordDragSource(VDragDropDragger&) override {}
    void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) override;

private:
    TbWindowRecord* fWindow;
    // Its structure item is the one the last feedback was for.
    std::unique_ptr<DragDropPropertiesKQStruct> fProperties;
};

// --- plug-in areas in windows of their own ---

// The plug-in layer's side of its external windows: which windows are
// theirs, the drag-and-drop properties their plug-ins set, the process
// that owns each, and the drag events sent to their areas.
class ExternalWindowDropHost {
public:
    virtual ~ExternalWindowDropHost() = default;
    // Whether the window is an external window; its area data and the
    // properties block its plug-in set (empty: none).
    virtual bool AreaOfWindow(TbWindowRecord* window, int32_t* areaData, std::vector<uint8_t>* properties) = 0;
    // The process that owns the window of the area, 0 when none.
    virtual int16_t ProcessOfArea(int32_t areaData) = 0;
    // Sends the drag event (80, 81, 82, 83) to the area, the mouse global
    // in where; the plug-in's answer (modifiers), 0 when it is not sent.
    virtual int16_t SendDragEvent(int32_t areaData, int16_t what, Point global, int32_t when) = 0;
};
// Null takes the host away.
void SetExternalWindowDropHost(ExternalWindowDropHost* host);

// An external window as a drop target: its plug-in decides (80: "OK"
// takes the drag, "NO" or anything else refuses), and, having answered,
// draws the feedback first (83) or is told to (81). The drop goes to the
// current input context of the process that owns the window, which tells
// the area (82) when it runs the drop. The target side of the record names
// no object (target reference 0) and carries the area's data.
class FrameKQExternal final : public FrameKQ {
public:
    FrameKQExternal(VView* desk, TbWindowRecord* window, int32_t areaData, const std::vector<uint8_t>& properties);
    ~FrameKQExternal() override;

    TbWindowRecord* Window() const { return fWindow; }
    void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info) override;
    bool AcceptsDrag(VDragDropDragger* drag, const VPoint& point) override;
    VDragDropProperties* GetDragDropProperties() const override { return fProperties.get(); }
    void BeginDrag(VDragDropDragger&, Point) override {}
    void RecordDragSource(VDragDropDragger& drag) override;
    void DeliverDrop(VDragDropDragger& drag, FrameKQ* source) override;
    int32_t GetAreaData() const override { return fAreaData; }
    // Whether the plug-in answered the last acceptance test.
    bool PluginAnswered() const { return fAnswered; }

private:
    int16_t Ask(int16_t what, const VPoint& point, int32_t code = 0);

    TbWindowRecord* fWindow;
    int32_t fAreaData;
    std::unique_ptr<VDragDropProperties> fProperties;
    bool fAnswered = false;
};

// The item of the structure window under the global point, 0 when none
// (the window's kind handler, action 11).
int32_t FindStructureDropItem(TbWindowRecord* window, Point globalPoint);

// The row of a list box or a hierarchical list under the global point, in
// the object's window coordinates its rectangle; -1 past the last row (the
// rectangle then the line below it) and for any other object (its
// rectangle). While a drag is tracked (scrolled given), a hierarchical list
// within half a row of its top or bottom edge moves one row that way, when
// it can; *scrolled tells whether it did.
int32_t FindDropRow(VFormObject& object, Point globalPoint, Rect* rowRect, bool* scrolled = nullptr);

// --- text dragged out of a text object ---

// The flavour of dragged text.
constexpr const char* kTextDragFlavor = "TEXT";

// Fills the source side of the drag record for the object (null: none)
// whose drag starts at the position (row or element, -1 none).
void RecordDragSourceInfo(VDragDropDragger& drag, VFormObject* object, int32_t position);

// Text dropped on a text object, held by the input context of the object's
// form until it takes its next event (at once when the drag was its own):
// the object becomes the current one and the text goes into its edit box
// where the mouse was released; a control then hears the after-edit event.
class FrameTextEditDropEvent : public VKQEvent {
public:
    // point: the release in the form window's coordinates; option: the
    // edit box's four drop-state bytes.
    FrameTextEditDropEvent(saisierec& context, const FormObject* target, std::u16string text, Point point,
        const uint8_t option[4]);

    bool Perform() override { return Deliver(); }
    // Whether the text went in.
    bool Deliver();

    const FormObject* Target() const { return fTarget; }
    const std::u16string& Text() const { return fText; }

private:
    saisierec& fContext;
    const FormObject* fTarget;
    std::u16string fText;
    Point fPoint;
    uint8_t fOption[4] = {};
};

// A press at the point (window coordinates) on the selected text of the
// object the context types into: when the mouse moves kDragStartDistance
// before the button goes up, the selected text is dragged and may be
// dropped on any object of an input form that takes typing. True when a
// drag ran; false when the press is no text drag (the button went up
// first: the press is a click).
bool StartTextDrag(saisierec& context, Point local);

// --- starting a drag and running the drop ---

// A press at the point (window coordinates) of the context's window on an
// object that offers its value: follows the mouse while the button is
// down; when it moved kDragStartDistance from the press, the drag runs to
// the release. True when a drag ran (the press is then used), false when
// the button went up before (the press is a click) or the object offers
// nothing. A drop that an input form took is run at once when it is this
// context's, else when its context takes its next event; a drop on another
// form that takes drops (DropReceiverFinder) is handed to it at once.
bool DragFormObjectAt(VFormContext& context, Point local);
// The same for the object given (pressed at local), whatever its kind.
bool DragFormObject(VFormContext& context, VFormObject& object, Point local);
// A drag of the object that a plug-in starts from a press (window
// coordinates) with its own drag data word (added to the form objects'
// kind): as DragFormObjectAt once the mouse moved far enough, a plug-in
// area dragging as its own frame. False when the button was released
// before; *received gets the drag record the drop left with its receiver
// (all zero when nothing was dropped). The drop on the source's own form
// runs at its next event.
bool StartObjectDrag(VFormObject& object, Point local, uint32_t dragWord, DragRecord* received);

// A drag out of an external window that its plug-in starts from a press
// (window coordinates) with its own drag data word (added to the form
// objects' kind): once the mouse moved far enough, the window drags as its
// own frame, offering what its plug-in's drag-and-drop properties offer.
// False when the window is no external window or the button was released
// before; *received gets the drag record the drop left with its receiver
// (all zero when nothing was dropped). A drop on a form of the window's
// process runs at that form's next event.
bool StartExternalWindowDrag(TbWindowRecord* window, int32_t areaData, Point local, uint32_t dragWord,
    DragRecord* received);

// The forms besides the input forms that take drops (the program's own
// dialogs), found by their window; the program hands its own.
class DropReceiverFinder {
public:
    virtual ~DropReceiverFinder() = default;
    // The context shown in the window, null when none takes drops.
    virtual VFormContext* ContextOfWindow(TbWindowRecord* window) = 0;
    // The drop on the target object of that context; the source (null when
    // the drag came from elsewhere) lives while this runs.
    virtual void ReceiveDrop(VFormContext& context, VFormObject& target, VFormContext* sourceContext,
        VFormObject* source, const DragRecord& record) = 0;
    // Whether the receiver runs the plug-in area of that context itself
    // (its own area routines): its drag events then go through
    // SendAreaDragEvent, and a frame serving it (HostedFrame) tracks the
    // drag and lends the area its drag-and-drop properties.
    virtual bool ServesArea(VFormContext& /*context*/, VFormObject& /*area*/) { return false; }
    virtual VFrame* HostedFrame(VFormContext& /*context*/, VFormObject& /*area*/) { return nullptr; }
    // Sends the drag event (80, 81, 83, 84) with the drag's description
    // to the area it serves; the plug-in's answer (modifiers). The plug-in
    // may write its feedback rectangle into the description.
    virtual int16_t SendAreaDragEvent(VFormContext& /*context*/, VFormObject& /*area*/, int16_t /*what*/,
        DragDescription& /*description*/)
    {
        return 0;
    }
};
// Null takes the finder away.
void SetDropReceiverFinder(DropReceiverFinder* finder);
DropReceiverFinder* CurrentDropReceiverFinder();

// The contexts a drag may drop on, input forms and list forms: each one
// that takes events is known by its window until it goes. On a list form
// the drop falls on an object of the row under the mouse; its drop
// position is the row (from 1).
void RegisterDropReceiver(VFormContext& context);
void ForgetDropReceiver(const VFormContext& context);

// Runs the drop a drag left for the context: the drop event to the
// target object's and the form's methods (on a list form with the row
// made current and its record loaded), or the text dropped. False when
// none waited.
bool RunPendingDrop(VFormContext& context);
// Runs the drops that another process's drag left on forms of the current
// process that the drop finder knows (dialogs): their owners hear of them
// in this process. Each goes once; a form closed since takes nothing.
// Answers how many ran.
int32_t RunHandedDrops();
// The drop record the context received last (its drop running or run),
// null when none; kept until the next drop.
const DragRecord* ReceivedDragRecord(const VFormContext& context);
