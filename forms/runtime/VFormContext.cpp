// The form context: loading, pages and chains, navigation, coordinates,
// size, scrolling, drawing and the idle-time refresh.
//
// The current chain is page 0's objects followed by the current page's: the
// loader's GetFormPageObjects links page 0's last description to the page's
// first while that page is current and cuts the link when page 0 is asked
// for. Before the record is disposed, page 0 is made current again so that
// every chain ends where the record's page table says.
#include "forms/runtime/VFormContext.h"

#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/runtime/ArrayListObject.h"

#include "forms/runtime/FormRecordCheck.h"

#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"

#include "forms/appearance/VIObj.h"
#include "forms/runtime/VFormGrid.h"

#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/Subform.h"

#include "db/TableState.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "process/PendingUpdates.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "framework/core/TextCompare.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VShape.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Without a size-giving setting, the extent is the objects' edges plus this.
constexpr int32_t kExtentMargin = 5;
// The margin kept when a span is scrolled into view.
constexpr int32_t kRevealMargin = 10;

int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

bool IsEmpty(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

Rect Intersect(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right)};
}

// The box around two rectangles (an empty one counts for nothing).
Rect Union(const Rect& a, const Rect& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
        std::max(a.right, b.right)};
}

VTableDef* TableDefinitionOf(int16_t table)
{
    VStructure* structure = OpenStructure();
    return structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
}

// A chain's largest right or bottom edge: lines count their larger end;
// other objects their edge plus the room of their scroll bar.
int32_t ChainEdge(const VFormContext* context, FormObject* chain, bool bottom)
{
    int32_t edge = 1;
    for (FormObject* o = chain; o != nullptr; o = o->next) {
        if (o->kind == FormObjectKind::kFormRecord)
            continue;
        VFormObject* object = context != nullptr ? context->ObjectOf(o) : nullptr;
        if (context != nullptr && object == nullptr)
            continue;
        const Rect& r = o->bounds;
        const int32_t bar = object == nullptr || o->kind == FormObjectKind::kLine ? 0
            : bottom                                                         ? object->GetHBarHeight()
                                                                             : object->GetVBarWidth();
        edge = std::max(edge, (bottom ? int32_t(std::max(r.top, r.bottom)) : int32_t(std::max(r.left, r.right))) + bar);
    }
    return edge;
}

} // namespace

int32_t GetObjectsRightExtent(const VFormContext* context, FormObject* chain)
{
    return ChainEdge(context, chain, /*bottom=*/false);
}

int32_t GetObjectsBottomExtent(const VFormContext* context, FormObject* chain)
{
    return ChainEdge(context, chain, /*bottom=*/true);
}

// --- the iterator ---

VFormObjectIterator::VFormObjectIterator(FormObject* form) : fForm(form)
{
    Next();
}

void VFormObjectIterator::Next()
{
    if (fForm == nullptr || fForm->kind != FormObjectKind::kFormRecord || fForm->form == nullptr) {
        fCurrent = nullptr;
        return;
    }
    if (fCurrent != nullptr)
        fCurrent = fCurrent->next;
    if (fCurrent != nullptr && fCurrent != fEnd)
        return;
    const std::vector<FormPageChain>& pages = fForm->form->pages;
    for (++fPage; fPage >= 0 && size_t(fPage) < pages.size(); ++fPage) {
        if (pages[size_t(fPage)].first != nullptr) {
            fCurrent = pages[size_t(fPage)].first;
            fEnd = pages[size_t(fPage)].last != nullptr ? pages[size_t(fPage)].last->next : nullptr;
            return;
        }
    }
    fCurrent = nullptr;
}

// --- construction ---

VFormContext::VFormContext(int16_t table, bool list)
{
    Init(table, list);
}

VFormContext::VFormContext(int16_t table, VFormContext* enclosing) : fEnclosing(enclosing)
{
    Init(table, true);
}

void VFormContext::Init(int16_t table, bool list)
{
    fList = list;
    fTable = table;
    if (fTable == 0 && OpenStructure() != nullptr && OpenStructure()->CountTables() > 0)
        fTable = 1;
}

VFormContext::~VFormContext()
{
    DisposeForm();
    SetFormMethodId(0);
    if (fTableMethodCode != nullptr)
        ReleaseMethodCode(fTableMethodId, fTableMethodCode, fTableMethodLines);
}

// --- methods and events ---

namespace {

// Set by a method that must end the broadcast under way.
bool sBroadcastStopped = false;
// Why the last form record was refused.
std::string sLastRefusal;

} // namespace

void VFormContext::SetFormMethodId(int16_t id)
{
    if (fFormMethodCode != nullptr)
        ReleaseMethodCode(fFormMethodId, fFormMethodCode, fFormMethodLines);
    fFormMethodCode = nullptr;
    fFormMethodLines = 0;
    fFormMethodId = id;
}

void VFormContext::RunFormMethod(uint8_t event, int16_t value1, int32_t value2)
{
    // The code is loaded once for the form's life and never reloaded
    // before a run: the switch that reloads methods edited while they run
    // belongs to the design environment, which this program does not have.
    if (fFormMethodId == 0)
        return;
    if (fFormMethodCode == nullptr)
        fFormMethodCode = LoadMethodCode(fFormMethodId, &fFormMethodLines);
    if (fFormMethodCode == nullptr)
        return;
    // The values ask for no result (-1) or one; the runtime's form-event
    // entry answers none, so the method runs without parameters.
    (void)value1;
    (void)value2;
    RunWithoutCurrentObject(fFormMethodCode, fFormMethodLines, event, fFormMethodId);
}

void VFormContext::RunTableMethod(uint8_t event, int16_t value1, int32_t value2)
{
    // Every form event the table method is given runs it: the switch that
    // turns table methods on form events off is a design-environment
    // preference, which no structure or setting of this program carries.
    if (fTableMethodId == 0)
        return;
    if (fTableMethodCode == nullptr)
        fTableMethodCode = LoadMethodCode(fTableMethodId, &fTableMethodLines);
    if (fTableMethodCode == nullptr)
        return;
    // As for the form method: the runtime's form-event entry takes no values.
    (void)value1;
    (void)value2;
    RunWithoutCurrentObject(fTableMethodCode, fTableMethodLines, event, fTableMethodId);
}

void VFormContext::RunWithoutCurrentObject(Handle code, int16_t lines, uint8_t event, int16_t methodId)
{
    // The form's and the table's methods are no object's: an object whose
    // method made them run is not their current object, and is again after.
    ProcessLanguageState* state = CurrentProcessState();
    void* const saved = state != nullptr ? state->currentObject : nullptr;
    if (state != nullptr)
        state->currentObject = nullptr;
    RunFormEventMethod(code, lines, this, event, 0, nullptr, methodId);
    // The method may have yielded: the state is this process's again.
    if ((state = CurrentProcessState()) != nullptr)
        state->currentObject = saved;
}

void VFormContext::RunMethodById(int16_t methodId, uint8_t event)
{
    int16_t lines = 0;
    Handle code = LoadMethodCode(methodId, &lines);
    if (code == nullptr)
        return;
    RunFormEventMethod(code, lines, this, event, 0, nullptr, methodId);
    ReleaseMethodCode(methodId, code, lines);
}

void VFormContext::RunSubformMethods(uint8_t event)
{
    for (FormObject* entry = fChain; entry != nullptr; entry = NextObjectEntry(entry, false)) {
        if (entry->kind != FormObjectKind::kSubform)
            continue;
        const VFormObject* object = ObjectOf(entry);
        if (VFormContext* subform = object != nullptr ? object->SubformContext() : nullptr)
            subform->RunFormMethod(event, -1, 0);
    }
}

void VFormContext::StopBroadcast()
{
    sBroadcastStopped = true;
}

const std::string& VFormContext::LastRefusal()
{
    return sLastRefusal;
}

VFrameTextEdit* VFormContext::EditBoxOf(const VFormObject*) const
{
    return nullptr;
}

void VFormContext::BroadcastEvent(uint8_t event, bool skipTableMethod)
{
    // No debug log entry is opened around the form method and no debugger
    // window is serviced: this program has neither. The marks of the fields
    // assigned during the event are cleared by the entry before its next
    // click, key or menu choice (saisierec::ClearModificationMarks), not
    // here: nothing reads them in between.
    sBroadcastStopped = false;
    if (fChain == nullptr)
        return;
    uint8_t effective = event;
    if (!FormEventEnabled(fForm, this, event, &effective))
        return;
    for (VFormObjectIterator it(fForm); it.Current() != nullptr && !sBroadcastStopped; it.Next()) {
        VFormObject* object = ObjectOf(it.Current());
        if (object == nullptr)
            continue;
        if (VFormContext* subform = object->SubformContext())
            BroadcastToSubform(*subform, effective, skipTableMethod);
        else
            object->RunObjectScript(effective);
    }
    if (!skipTableMethod && !IsListContext())
        RunTableMethod(effective, -1, 0);
    RunFormMethod(effective, -1, 0);
}

void VFormContext::BroadcastToSubform(VFormContext& subform, uint8_t event, bool skipTableMethod)
{
    // A subform of a subtable hears the event once for each subrecord of
    // the record, that subrecord the field's current one meanwhile; the
    // current one is put back after. A subform of related records hears it
    // once: its rows are records of their own table, each saved by its own
    // entry, and the subform's form speaks for the one that is current.
    auto* rows = dynamic_cast<sousrec*>(&subform);
    FieldContextEntry* field = rows != nullptr && !rows->IsRelated() ? rows->FieldEntry() : nullptr;
    if (field == nullptr) {
        subform.BroadcastEvent(event, skipTableMethod);
        return;
    }
    RecordBuffer* const kept = field->currentSubrecord;
    const int32_t count = rows->RowCount();
    for (int32_t row = 0; row < count && !sBroadcastStopped; ++row) {
        RecordBuffer* node = rows->SubrecordAt(row);
        if (node == nullptr)
            break;
        field->currentSubrecord = node;
        subform.BroadcastEvent(event, skipTableMethod);
    }
    field->currentSubrecord = kept;
}

void VFormContext::SendEventToObjects(uint8_t event, int32_t filter)
{
    sBroadcastStopped = false;
    for (FormObject* o = fChain; o != nullptr && !sBroadcastStopped && LastLanguageError == 0; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr)
            continue;
        if (filter != -1) {
            const bool inArea = (filter & 0x0F) == 0x0F || IsInFilterArea(o, filter);
            if (inArea == ((filter & kFilterInvert) != 0))
                continue;
        }
        // What the method answers does not stop the others.
        (void)object->RunObjectScript(event);
    }
}

void VFormContext::SendEventToObjectsInBand(uint8_t event, int32_t top, int32_t bottom)
{
    sBroadcastStopped = false;
    for (FormObject* o = fChain; o != nullptr && !sBroadcastStopped && LastLanguageError == 0; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || o->bounds.top > bottom || o->bounds.bottom < top)
            continue;
        // What the method answers does not stop the others.
        (void)object->RunObjectScript(event);
    }
}

void VFormContext::DisposeForm()
{
    fObjectOf.clear();
    fObjects.clear();
    if (fForm != nullptr) {
        GetFormPageObjects(fForm, 0);
        DisposeFormChain(&fForm);
    }
    fForm = nullptr;
    fChain = nullptr;
}

// --- loading ---

Handle VFormContext::FieldDefinition(uint8_t tableIndex) const
{
    if (tableIndex != 0)
        return StructureTableDefinition(int16_t(tableIndex));
    Handle definition = StructureTableDefinition(fTable);
    return fSubtableField != 0 ? StructureSubtableDefinition(definition, fSubtableField) : definition;
}

bool VFormContext::LoadForm(int16_t position)
{
    // The form's and the table's method codes are loaded as their first
    // event runs them, never with the form: a form shown loads only the
    // methods its events need.
    if (fForm != nullptr)
        return false;
    VTableDef* table = TableDefinitionOf(fTable);
    if (table != nullptr && fSubtableField != 0)
        table = table->Subtable(fSubtableField);
    const VFormList* list = table != nullptr ? table->Forms() : nullptr;
    if (list == nullptr || position < 1 || position > list->CountForms())
        return false;
    // The entry is read whole before the form loads: the load may wait on
    // the server, and another process may read the table's form list anew
    // meanwhile, which replaces the list.
    const int16_t formId = list->FormId(position);
    const int16_t methodId = list->FormCodeId(position);
    const int16_t menuBar = list->FormMenuBar(position);
    unsigned char name[32] = {};
    list->FormName(position, name);
    // A subtable's definition names no method of its own.
    const int16_t tableMethodId = fSubtableField == 0 ? table->CodeId() : int16_t(0);
    if (LoadFormResource(formId, nullptr, /*resolveInheritance=*/true, name) != 0)
        return false;
    std::memcpy(fFormName, name, sizeof fFormName);
    if (!TakeFormRecord(TakeLastLoadedForm(), formId))
        return false;
    SetFormMethodId(methodId);
    fMenuBar = menuBar;
    fTableMethodId = tableMethodId;
    return true;
}

bool VFormContext::GetFormEntry(uint8_t entry[kFormEntryBytes]) const
{
    std::memset(entry, 0, size_t(kFormEntryBytes));
    VTableDef* table = TableDefinitionOf(fTable);
    if (table != nullptr && fSubtableField != 0)
        table = table->Subtable(fSubtableField);
    const VFormList* list = table != nullptr ? table->Forms() : nullptr;
    if (list == nullptr || fFormId == 0)
        return false;
    for (int16_t position = list->CountForms(); position >= 1; --position) {
        if (list->FormId(position) != fFormId)
            continue;
        if (const uint8_t* found = list->EntryAt(position)) {
            std::memcpy(entry, found, size_t(kFormEntryBytes));
            return true;
        }
    }
    return false;
}

bool VFormContext::LoadFormById(int16_t formId, int16_t methodId, int16_t* result, const FormRecordLoader& load)
{
    *result = 0;
    if (fForm != nullptr)
        return false;
    fTableMethodId = 0;
    FormObject* form = nullptr;
    *result = load(formId, &form);
    if (*result != 0) {
        DisposeFormChain(&form);
        return false;
    }
    if (!TakeFormRecord(form, 0))
        return false;
    SetFormMethodId(methodId);
    return true;
}

bool VFormContext::LoadFormByName(const unsigned char* name)
{
    VTableDef* table = TableDefinitionOf(fTable);
    if (table != nullptr && fSubtableField != 0)
        table = table->Subtable(fSubtableField);
    const VFormList* list = table != nullptr ? table->Forms() : nullptr;
    for (int16_t i = 1; list != nullptr && i <= list->CountForms(); ++i) {
        unsigned char entry[32] = {};
        list->FormName(i, entry);
        if (CompareNameOrRef(entry, name) == 0)
            return LoadForm(i);
    }
    return false;
}

bool VFormContext::TakeFormRecord(FormObject* form, int16_t formId)
{
    sLastRefusal.clear();
    if (form == nullptr)
        return false;
    if (fForm != nullptr || form->kind != FormObjectKind::kFormRecord || form->form == nullptr) {
        DisposeFormChain(&form);
        return false;
    }
    // The record came from outside bytes: what the runtime cannot hold is
    // refused before any object is built.
    std::string reason;
    if (!CheckFormRecord(form, &reason)) {
        sLastRefusal = reason;
        DisposeFormChain(&form);
        return false;
    }
    fForm = form;
    fFormId = formId;
    if (form->form != nullptr) {
        const FormSizeSettings& size = form->form->size;
        fWidthLimits.resizable = size.resizable;
        fHeightLimits.resizable = size.resizable;
        if (!size.noWidthLimits)
            fWidthLimits.Set(size.minWidth, size.maxWidth);
        if (!size.noHeightLimits)
            fHeightLimits.Set(size.minHeight, size.maxHeight);
    }
    InstantiateObjects();
    if (fCurrentPage == 0)
        fCurrentPage = 1;
    RebuildChain();
    ClampRange(&fMarkers[0], &fMarkers[1], &fMarkers[2], &fMarkers[3]);
    fComputedSerial = fLayoutSerial - 1;
    return true;
}

bool VFormContext::ReloadForm()
{
    if (fForm == nullptr)
        return false;
    const int32_t page = fCurrentPage;
    DisposeForm();
    if (LoadFormResource(fFormId, nullptr, true, fFormName) != 0)
        return false;
    fCurrentPage = page;
    TakeFormRecord(TakeLastLoadedForm(), fFormId);
    return fChain != nullptr;
}

int32_t VFormContext::InstantiateObjects()
{
    if (fForm == nullptr || fForm->form == nullptr)
        return 0;
    // Page 0 current: every page's chain ends at its own last object.
    GetFormPageObjects(fForm, 0);
    const std::vector<FormPageChain>& pages = fForm->form->pages;
    for (size_t page = 0; page < pages.size(); ++page) {
        for (FormObject* o = pages[page].first; o != nullptr; o = o->next) {
            // Subforms, array lists, plug-in areas and list boxes have a runtime object
            // of their own.
            std::unique_ptr<VFormObject> object;
            if (o->kind == FormObjectKind::kSubform)
                object = NewSubformObject(this, o, int32_t(page));
            else if (IsArrayListDescription(o))
                object = std::make_unique<VFormObject_Array>(this, o, int32_t(page));
            else if (IsPlugInAreaObject(o))
                object = std::make_unique<VFormObject_Plugin>(this, o, int32_t(page));
            else if (o->kind == FormObjectKind::kListGrid)
                object = std::make_unique<VFormGrid>(this, o, int32_t(page));
            else if (o->kind == FormObjectKind::kField || o->kind == FormObjectKind::kActive)
                // Fields and active objects keep their own edit frames.
                object = NewControlObject(this, o, int32_t(page));
            else
                object = std::make_unique<VFormObject>(this, o, int32_t(page));
            fObjectOf[o] = object.get();
            fObjects.push_back(std::move(object));
            if (o == pages[page].last)
                break;
        }
    }
    return fForm->form->pageCount;
}

int32_t VFormContext::PageCount() const
{
    return fForm != nullptr && fForm->form != nullptr ? fForm->form->pageCount : 0;
}

void VFormContext::RebuildChain()
{
    fChain = fForm != nullptr ? GetFormPageObjects(fForm, int16_t(fCurrentPage)) : nullptr;
}

int16_t VFormContext::SetPage(int32_t page)
{
    if (fForm == nullptr)
        return 0;
    if (page == fCurrentPage)
        return 1;
    fCurrentPage = page;
    RebuildChain();
    for (const auto& object : fObjects)
        object->Relocate();
    return 1;
}

void VFormContext::SetTimer(int32_t interval, uint32_t start)
{
    fTimerInterval = interval;
    fTimerStart = start;
}

bool VFormContext::TakeTimer(uint32_t now)
{
    if (fTimerInterval == 0)
        return false;
    // The distance either way: a tick count that went back (a clock set
    // back, a start given ahead) does not stop the timer.
    const int64_t passed = std::llabs(int64_t(now) - int64_t(fTimerStart));
    if (fTimerInterval > 0 && passed <= fTimerInterval)
        return false;
    fTimerStart = now;
    return true;
}

VFormObject* VFormContext::ObjectOf(const FormObject* description) const
{
    auto found = fObjectOf.find(description);
    return found != fObjectOf.end() ? found->second : nullptr;
}

// --- navigation ---

FormObject* VFormContext::LastOfChain() const
{
    FormObject* last = fChain;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return last;
}

FormObject* VFormContext::NextObjectEntry(FormObject* entry, bool wrap) const
{
    if (entry == nullptr)
        return fChain;
    if (entry->next != nullptr)
        return entry->next;
    if (!wrap)
        return nullptr;
    return fChain != entry ? fChain : nullptr;
}

FormObject* VFormContext::PrevObjectEntry(FormObject* entry, bool wrap) const
{
    if (entry == nullptr)
        return LastOfChain();
    FormObject* before = nullptr;
    for (FormObject* o = fChain; o != nullptr && o != entry; o = o->next)
        before = o;
    if (before != nullptr)
        return before;
    return wrap ? LastOfChain() : nullptr;
}

VFormObject* VFormContext::NextObject(VFormObject* object, bool wrap) const
{
    FormObject* next = NextObjectEntry(object != nullptr ? object->Description() : nullptr, wrap);
    return next != nullptr ? ObjectOf(next) : nullptr;
}

VFormObject* VFormContext::PrevObject(VFormObject* object, bool wrap) const
{
    FormObject* previous = PrevObjectEntry(object != nullptr ? object->Description() : nullptr, wrap);
    return previous != nullptr ? ObjectOf(previous) : nullptr;
}

bool VFormContext::IsObjectEnterable(FormObject* entry, int32_t mode) const
{
    const VFormObject* object = entry != nullptr ? ObjectOf(entry) : nullptr;
    return object != nullptr && object->IsEnterableAt(mode, -1);
}

FormObject* VFormContext::NextEnterableEntry(FormObject* entry, bool wrap) const
{
    FormObject* start = entry;
    FormObject* o = NextObjectEntry(entry, wrap);
    for (int32_t guard = 0; o != nullptr && guard <= int32_t(fObjects.size()) + 1; ++guard) {
        if (IsObjectEnterable(o, kEntryByKeyboard))
            return o;
        if (o == start)
            break;
        o = NextObjectEntry(o, wrap);
    }
    return nullptr;
}

FormObject* VFormContext::PrevEnterableEntry(FormObject* entry, bool wrap) const
{
    FormObject* start = entry;
    FormObject* o = PrevObjectEntry(entry, wrap);
    for (int32_t guard = 0; o != nullptr && guard <= int32_t(fObjects.size()) + 1; ++guard) {
        if (IsObjectEnterable(o, kEntryByKeyboard))
            return o;
        if (o == start)
            break;
        o = PrevObjectEntry(o, wrap);
    }
    return nullptr;
}

VFormObject* VFormContext::NextEnterableObject(const VFormObject* object, bool wrap) const
{
    FormObject* next = NextEnterableEntry(object != nullptr ? object->Description() : nullptr, wrap);
    return next != nullptr ? ObjectOf(next) : nullptr;
}

VFormObject* VFormContext::PrevEnterableObject(const VFormObject* object, bool wrap) const
{
    FormObject* previous = PrevEnterableEntry(object != nullptr ? object->Description() : nullptr, wrap);
    return previous != nullptr ? ObjectOf(previous) : nullptr;
}

VFormContext* VFormContext::GetEntryContext()
{
    for (VFormContext* context = this; context != nullptr; context = context->fEnclosing)
        if (dynamic_cast<saisierec*>(context) != nullptr)
            return context;
    return nullptr;
}

VFormObject* VFormContext::FindObjectAt(Point point, bool activeOnly) const
{
    VFormObject* found = nullptr;
    for (FormObject* o = fChain; o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || !object->HitTestIfVisible(point))
            continue;
        if (activeOnly && !(object->IsActiveObject() && object->IsShown()))
            continue;
        found = object;
    }
    return found;
}

VFormObject* VFormContext::FindObjectByName(const unsigned char* name) const
{
    for (VFormObjectIterator it(fForm); it.Current() != nullptr; it.Next()) {
        if (CompareNameOrRef(it.Current()->name, name) == 0)
            return ObjectOf(it.Current());
    }
    return nullptr;
}

void VFormContext::SortObjectChain(FormObject** first, FormObject** last)
{
    if (first == nullptr || *first == nullptr)
        return;
    auto normal = [](const FormObject* o) {
        const Rect& r = o->bounds;
        return Rect{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
            std::max(r.left, r.right)};
    };
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        FormObject** link = first;
        while (*link != nullptr && (*link)->next != nullptr) {
            FormObject* a = *link;
            FormObject* b = a->next;
            const Rect ra = normal(a);
            const Rect rb = normal(b);
            const bool above = rb.bottom + 1 < ra.top;
            const bool leftOnRow = ra.top >= rb.top - 1 && rb.left < ra.left;
            if (above || leftOnRow) {
                a->next = b->next;
                b->next = a;
                *link = b;
                exchanged = true;
            }
            link = &(*link)->next;
        }
    }
    if (last != nullptr) {
        FormObject* end = *first;
        while (end->next != nullptr)
            end = end->next;
        *last = end;
    }
}

void VFormContext::SortObjectChains()
{
    if (fForm == nullptr || fForm->form == nullptr || fForm->form->pages.empty())
        return;
    GetFormPageObjects(fForm, 0);
    FormPageChain& page0 = fForm->form->pages[0];
    SortObjectChain(&page0.first, &page0.last);
    RebuildChain();
}

// --- the window and coordinates ---

void VFormContext::SetHostWindow(WindowPtr window)
{
    // The window belongs to the VFormWindow that shows the context, which
    // disposes of it; the context only keeps it (a window replaced is its
    // shower's to close).
    fWindow = window;
}

WindowPtr VFormContext::FindFrame() const
{
    for (const VFormContext* c = this; c != nullptr; c = c->fEnclosing)
        if (c->fWindow != nullptr)
            return c->fWindow;
    return nullptr;
}

void VFormContext::SetAreaOrigin(int16_t left, int16_t top)
{
    fAreaLeft = left;
    fAreaTop = top;
}

Rect VFormContext::GetContentRect(bool includeParent) const
{
    Rect r = {fAreaTop, fAreaLeft, Clamp16(int32_t(fAreaTop) + fAreaHeight), Clamp16(int32_t(fAreaLeft) + fAreaWidth)};
    if (includeParent && fEnclosing != nullptr)
        r = Intersect(r, fEnclosing->GetContentRect(true));
    return r;
}

Rect VFormContext::FormToLocal(const Rect& rect) const
{
    const Rect content = GetContentRect(false);
    const int32_t dv = int32_t(content.top) - fVScroll;
    const int32_t dh = int32_t(content.left) - fHScroll;
    return Rect{Clamp16(rect.top + dv), Clamp16(rect.left + dh), Clamp16(rect.bottom + dv), Clamp16(rect.right + dh)};
}

bool VFormContext::IsFormResizable() const
{
    return fForm == nullptr || fForm->form == nullptr || fForm->form->size.resizable;
}

bool VFormContext::FollowsWindowWidth() const
{
    if (!IsFormResizable())
        return false;
    if (fHBarMode != 0)
        return fHBarMode == 1;
    return fScroller == nullptr || !fScroller->IsVisible() || !fScroller->HasHorizontal();
}

bool VFormContext::FollowsWindowHeight() const
{
    if (!IsFormResizable())
        return false;
    if (fVBarMode != 0)
        return fVBarMode == 1;
    return fScroller == nullptr || !fScroller->IsVisible() || !fScroller->HasVertical();
}

int32_t VFormContext::GetVScrollBarWidth() const
{
    return fEnclosing == nullptr && fScroller != nullptr && fScroller->IsVisible() && fScroller->HasVertical()
        ? kFormScrollBarWidth
        : 0;
}

int32_t VFormContext::GetHScrollBarHeight() const
{
    return fEnclosing == nullptr && fScroller != nullptr && fScroller->IsVisible() && fScroller->HasHorizontal()
        ? kFormScrollBarWidth
        : 0;
}

void VFormContext::SetScroller(std::unique_ptr<VFormScroller> scroller)
{
    // The bars that go (or move) leave their place to be drawn again.
    if (fScroller != nullptr && fEnclosing == nullptr) {
        InvalRect(fScroller->VerticalRect());
        InvalRect(fScroller->HorizontalRect());
    }
    fScroller = std::move(scroller);
    UpdateScroller();
}

std::unique_ptr<VFormScroller> VFormContext::ReleaseScroller()
{
    return std::move(fScroller);
}

void VFormContext::RestoreScroller(std::unique_ptr<VFormScroller> scroller)
{
    fScroller = std::move(scroller);
}

void VFormContext::UpdateScroller()
{
    if (fScroller == nullptr)
        return;
    fScroller->Relayout(GetContentRect(false));
    // A page is what the frame shows that way (a list's rows area).
    const Rect across = GetFrameRect(/*horizontal=*/true, /*vertical=*/false);
    const Rect down = GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
    const bool h = fScroller->UpdateHorizontal(fHScroll, GetMaxHScroll(), int32_t(across.right) - across.left);
    const bool v = fScroller->UpdateVertical(fVScroll, GetMaxVScroll(), int32_t(down.bottom) - down.top);
    // A bar whose values changed is drawn again.
    if (fEnclosing == nullptr && h)
        InvalRect(fScroller->HorizontalRect());
    if (fEnclosing == nullptr && v)
        InvalRect(fScroller->VerticalRect());
}

bool VFormContext::GetFormWidthLimits(int16_t* minimum, int16_t* maximum) const
{
    *minimum = fWidthLimits.minimum;
    *maximum = fWidthLimits.maximum;
    return fWidthLimits.resizable;
}

bool VFormContext::GetFormHeightLimits(int16_t* minimum, int16_t* maximum) const
{
    *minimum = fHeightLimits.minimum;
    *maximum = fHeightLimits.maximum;
    return fHeightLimits.resizable;
}

int32_t VFormContext::GetWidth() const
{
    const Rect r = GetFrameRect(/*horizontal=*/true, /*vertical=*/false);
    return int32_t(r.right) - r.left;
}

int32_t VFormContext::GetHeight() const
{
    const Rect r = GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
    return int32_t(r.bottom) - r.top;
}

void VFormContext::ClampRange(int16_t* footer, int16_t* header, int16_t* detail, int16_t* breakLine)
{
    if (*header < 0)
        *header = 0;
    if (*detail < *header)
        *detail = int16_t(*header + 1);
    if (*breakLine < *detail)
        *breakLine = *detail;
    if (*footer < *breakLine)
        *footer = *breakLine;
}

// --- size ---

void VFormContext::GetFormExtent(FormObject* form, FormObject* chain, const VFormContext* context, int32_t* width,
    int32_t* height)
{
    int32_t w = kExtentMargin;
    int32_t h = kExtentMargin;
    if (form != nullptr && form->kind == FormObjectKind::kFormRecord && form->form != nullptr) {
        const FormSizeSettings& size = form->form->size;
        const int32_t right = GetObjectsRightExtent(context, chain);
        const int32_t bottom = GetObjectsBottomExtent(context, chain);
        const int32_t widthSetting = size.widthSetting;
        const int32_t heightSetting = size.heightSetting;
        if (size.sizeObject[0] != 0) {
            // The object named by the form gives the size, its settings a
            // margin beyond it; one not on the page leaves the edges.
            const FormObject* named = nullptr;
            for (const FormObject* o = chain; o != nullptr && named == nullptr; o = o->next) {
                unsigned char own[32];
                FormObjectName(o, own);   // an unnamed variable goes by its variable's name
                if (o->kind != FormObjectKind::kFormRecord && CompareNameOrRef(own, size.sizeObject) == 0)
                    named = o;
            }
            w = named != nullptr ? std::abs(widthSetting) + named->bounds.right : right + kExtentMargin;
            h = named != nullptr ? std::abs(heightSetting) + named->bounds.bottom : bottom + kExtentMargin;
        } else {
            w = widthSetting >= 1 ? widthSetting : right - widthSetting;
            h = heightSetting >= 1 ? heightSetting : bottom - heightSetting;
        }
        if (size.resizable && !size.noWidthLimits)
            w = std::min<int32_t>(std::max<int32_t>(w, size.minWidth), size.maxWidth);
        if (size.resizable && !size.noHeightLimits)
            h = std::min<int32_t>(std::max<int32_t>(h, size.minHeight), size.maxHeight);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void VFormContext::GetContentExtent(int32_t* width, int32_t* height)
{
    // The form's own bars are not taken off the extent: the area the
    // window gives the form already leaves their room out (FormWindowSize
    // sets the area to the window less the bars), and the scroll range is
    // the extent less that area.
    int32_t w = 0;
    int32_t h = 0;
    const int32_t count = PageCount();
    if (fForm != nullptr && count > 0) {
        const int32_t current = fCurrentPage;
        for (int32_t page = count; page >= 1; --page) {
            FormObject* chain = GetFormPageObjects(fForm, int16_t(page));
            int32_t pw = 0;
            int32_t ph = 0;
            GetFormExtent(fForm, chain, this, &pw, &ph);
            w = std::max(w, pw);
            h = std::max(h, ph);
        }
        fChain = GetFormPageObjects(fForm, int16_t(current));
    }
    *width = w;
    *height = h;
}

void VFormContext::UpdateContentSize(bool force)
{
    if (!force && fComputedSerial == fLayoutSerial)
        return;
    int32_t w = 0;
    int32_t h = 0;
    GetContentExtent(&w, &h);
    fContentWidth = std::max(w, 0);
    fContentHeight = std::max(h, 0);
    fComputedSerial = fLayoutSerial;
    UpdateScroller();
}

// --- scrolling ---

int32_t VFormContext::GetMaxHScroll()
{
    UpdateContentSize(false);
    const Rect frame = GetFrameRect(/*horizontal=*/true, /*vertical=*/false);
    return std::max<int32_t>(0, fContentWidth + frame.left - frame.right);
}

int32_t VFormContext::GetMaxVScroll()
{
    UpdateContentSize(false);
    const Rect frame = GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
    return std::max<int32_t>(0, fContentHeight + frame.top - frame.bottom);
}

void VFormContext::SetHScroll(int32_t position, bool redrawNow)
{
    // A pending update is not drawn before the scroll: no bits are moved
    // here, the scroll draws the whole frame again (ScrollContent), the
    // pending area with it.
    position = std::clamp(position, 0, GetMaxHScroll());
    if (position == fHScroll)
        return;
    const int32_t old = fHScroll;
    fHScroll = position;
    UpdateScroller();
    ScrollContent(position - old, 0, redrawNow);
}

void VFormContext::SetVScroll(int32_t position, bool redrawNow)
{
    position = std::clamp(position, 0, GetMaxVScroll());
    if (position == fVScroll)
        return;
    const int32_t old = fVScroll;
    fVScroll = position;
    UpdateScroller();
    ScrollContent(0, position - old, redrawNow);
}

void VFormContext::ScrollContent(int32_t dh, int32_t dv, bool updateNow)
{
    for (FormObject* o = fChain; o != nullptr; o = o->next)
        if (VFormObject* object = ObjectOf(o))
            object->Relocate();
    if ((dh != 0 || dv != 0) && FindFrame() != nullptr) {
        const Rect frame = GetFrameRect(dh != 0, dv != 0);
        if (!IsEmpty(frame))
            InvalRect(frame);
    }
    if (updateNow)
        RedrawTopWindow();
}

bool VFormContext::ScrollHToShow(int32_t wantedLeft, int32_t wantedRight, int32_t visibleLeft, int32_t visibleRight)
{
    const int32_t margin = wantedRight - wantedLeft < visibleRight - visibleLeft ? kRevealMargin : 0;
    if (wantedLeft >= visibleLeft && wantedRight <= visibleRight)
        return false;
    if (wantedRight - wantedLeft >= visibleRight - visibleLeft && wantedLeft >= visibleLeft
        && wantedLeft < visibleRight)
        return false;
    int32_t position = fHScroll;
    if (wantedLeft < visibleLeft) {
        position = fHScroll + wantedLeft - visibleLeft - margin;
    } else if (wantedRight > visibleRight) {
        int32_t distance = wantedRight + margin - visibleRight;
        if (wantedLeft - distance < visibleLeft) {
            if (wantedLeft < visibleRight)
                return false;
            distance = wantedLeft + margin - visibleLeft;
        }
        if (distance <= 0)
            return false;
        position = fHScroll + distance;
    }
    const int32_t before = fHScroll;
    SetHScroll(position, false);
    return fHScroll != before;
}

bool VFormContext::ScrollVToShow(int32_t wantedTop, int32_t wantedBottom, int32_t visibleTop, int32_t visibleBottom)
{
    if (wantedTop >= visibleTop && wantedBottom <= visibleBottom)
        return false;
    if (wantedBottom - wantedTop >= visibleBottom - visibleTop && wantedTop <= visibleTop
        && wantedBottom >= visibleBottom)
        return false;
    int32_t position = fVScroll;
    if (wantedTop < visibleTop)
        position = fVScroll + wantedTop - visibleTop - kRevealMargin;
    else if (wantedBottom > visibleBottom)
        position = fVScroll + wantedBottom - visibleBottom + kRevealMargin;
    const int32_t before = fVScroll;
    SetVScroll(position, false);
    return fVScroll != before;
}

bool VFormContext::RevealRect(const Rect& formRect)
{
    if (FindFrame() == nullptr)
        return false;
    const Rect local = FormToLocal(formRect);
    const Rect content = GetContentRect(false);
    const bool h = ScrollHToShow(local.left, local.right, content.left, content.right);
    const bool v = ScrollVToShow(local.top, local.bottom, content.top, content.bottom);
    return h || v;
}

// --- drawing ---

void VFormContext::InvalRect(const Rect& rect)
{
    WindowPtr window = FindFrame();
    if (window == nullptr || IsEmpty(rect))
        return;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbInvalRect(rect);
    TbSetPort(saved);
}

void VFormContext::InvalRegion(RgnHandle region)
{
    WindowPtr window = FindFrame();
    if (window == nullptr || region == nullptr || TbIsEmptyRegion(region))
        return;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbInvalRegion(region);
    TbSetPort(saved);
}

VFormListContext* AsListContext(VFormContext* context)
{
    return dynamic_cast<sousrec*>(context) == nullptr ? dynamic_cast<VFormListContext*>(context) : nullptr;
}

const VFormListContext* AsListContext(const VFormContext* context)
{
    return AsListContext(const_cast<VFormContext*>(context));
}

void DrawBackgroundInRect(VPainter& painter, const Rect& rect, const VFormContext&)
{
    if (IsEmpty(rect))
        return;
    // The forms' background is plain white here: no background reference
    // of a form record chooses another look.
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top);
}

void VFormContext::DrawBackground(VPainter& painter, const Rect& rect)
{
    DrawBackgroundInRect(painter, rect, *this);
}

void VFormContext::DrawObjectsInRegion(VPainter& painter, RgnHandle region, int32_t mode, int32_t)
{
    // Every object of the chain that is shown is drawn: the callers here
    // draw whole forms (filter -1), and the list contexts draw their bands
    // and rows through their own list drawing. No object owns a native
    // child window on this platform (the toolbox draws every control), so
    // no native region is kept out, and one painter serves every object.
    // The objects draw through the painter, not the port: the port's font,
    // face and size are left as they were, with nothing to restore.
    if (region == nullptr || TbIsEmptyRegion(region))
        return;
    const Rect box = TbRegionBounds(region);
    VPainterClipSaver saver(painter);
    painter.ClipToRect(VShape(box.left, box.top, int32_t(box.right) - box.left, int32_t(box.bottom) - box.top),
        /*intersect=*/true);
    for (const FormObject* o = FirstShownDescription(fChain); o != nullptr; o = FirstShownDescription(o->next)) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr)
            continue;
        const Rect bounds = object->GetBounds();
        if (!ObjectIntersectsRect(box, bounds, uint8_t(o->kind)))
            continue;
        object->DrawObject(painter, mode);
    }
}

void VFormContext::DrawArea(const Rect* rect)
{
    WindowPtr window = FindFrame();
    if (window == nullptr)
        return;
    GrafPtr port = TbGetWindowPort(window);
    NativeDeviceContext* dc = TbGetPortDC(port);
    if (port == nullptr || dc == nullptr)
        return;
    Rect area = port->portRect;
    if (rect != nullptr)
        area = Intersect(area, *rect);
    area = Intersect(area, GetContentRect(true));
    if (IsEmpty(area)) {
        // Only the bars beside the area, when any, are in the rectangle.
        DrawScrollBars(rect);
        return;
    }
    GrafPtr saved = TbGetPort();
    TbSetPort(port);
    BeginOffscreenPortDrawing(area);
    VPainter* buffer = CurrentFormWorldPainter();
    // The kept painter in a new painter's state, for the time of the drawing.
    struct KeptPainterUse {
        VPainter* painter = nullptr;
        ~KeptPainterUse()
        {
            if (painter != nullptr)
                painter->EndUse();
        }
    } kept;
    std::optional<VPainter> direct;
    if (buffer == nullptr && fKeptPainter != nullptr) {
        kept.painter = fKeptPainter.get();
        kept.painter->SelectLook(-1);
        kept.painter->BeginUse(dc);
    } else {
        direct.emplace(dc, /*prepare=*/true);
    }
    VPainter& painter = buffer != nullptr ? *buffer : kept.painter != nullptr ? *kept.painter : *direct;
    {
        VPainterOriginGuard origin(painter, buffer != nullptr ? -area.left : 0, buffer != nullptr ? -area.top : 0);
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(area.left, area.top, int32_t(area.right) - area.left,
                               int32_t(area.bottom) - area.top),
            /*intersect=*/true);
        DrawBackground(painter, area);
        DrawAreaContent(painter, area);
    }
    EndOffscreenDrawing();
    // The plug-in areas draw themselves over what reached the window.
    DrawPluginAreas(*this, area);
    DrawScrollBars(rect);
    TbSetPort(saved);
}

void VFormContext::SetKeepsPainter(bool keep)
{
    if (!keep)
        fKeptPainter.reset();
    else if (fKeptPainter == nullptr)
        fKeptPainter = std::make_unique<VPainter>();
}

void VFormContext::DrawScrollBars(const Rect* rect)
{
    if (fScroller == nullptr || fEnclosing != nullptr || !fScroller->IsVisible()
        || (!fScroller->HasVertical() && !fScroller->HasHorizontal()))
        return;
    WindowPtr window = FindFrame();
    GrafPtr port = window != nullptr ? TbGetWindowPort(window) : nullptr;
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    UpdateScroller();
    const Rect v = fScroller->VerticalRect();
    const Rect h = fScroller->HorizontalRect();
    // The square where the two bars meet.
    const Rect corner = {h.top, v.left, h.bottom, v.right};
    Rect bars = Union(Union(v, h), fScroller->HasVertical() && fScroller->HasHorizontal() ? corner : Rect{});
    if (rect != nullptr)
        bars = Intersect(bars, *rect);
    if (IsEmpty(bars))
        return;
    VPainter painter(dc, /*prepare=*/true);
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(bars.left, bars.top, int32_t(bars.right) - bars.left, int32_t(bars.bottom) - bars.top),
        /*intersect=*/true);
    if (fScroller->HasVertical() && fScroller->HasHorizontal()) {
        painter.SetFillRGB(0xE0, 0xE0, 0xE0);
        painter.SetFillPattern(kPatternSolid);
        painter.FillRectXYWH(corner.left, corner.top, int32_t(corner.right) - corner.left,
            int32_t(corner.bottom) - corner.top);
    }
    fScroller->Draw(painter);
}

void VFormContext::DrawAreaContent(VPainter& painter, const Rect& area)
{
    DrawObjectsInRect(painter, area, 1, -1);
}

void VFormContext::DrawObjectsInRect(VPainter& painter, const Rect& rect, int32_t mode, int32_t filter)
{
    RgnHandle region = TbNewRegion();
    TbRectRegion(region, rect);
    DrawObjectsInRegion(painter, region, mode, filter);
    TbDisposeRegion(region);
}

bool VFormContext::RedrawTopWindow()
{
    VFormContext* top = this;
    while (top->fEnclosing != nullptr)
        top = top->fEnclosing;
    WindowPtr window = top->fWindow;
    if (window == nullptr)
        return false;
    // The update draws only where the window's update region says, and
    // that region may have been taken already (the update of a window
    // whose process was busy waits in its own list): the whole window is
    // marked first, so that the whole form is drawn, and the waiting
    // update, which this drawing covers, is dropped (drawn again later, it
    // would run the display events of what is shown a second time). What
    // is asked while the form draws waits as before.
    RemovePendingUpdate(FindPendingUpdateByWindow(window));
    top->InvalRect(TbGetWindowPort(window)->portRect);
    TbBeginUpdate(window);
    top->DrawArea(nullptr);
    TbEndUpdate(window);
    return true;
}

bool VFormContext::DrawPendingUpdate()
{
    WindowPtr window = FindFrame();
    if (window == nullptr)
        return false;
    RgnHandle pending = TbNewRegion();
    TbGetWindowUpdateRegion(window, pending);
    const bool any = !TbIsEmptyRegion(pending);
    if (any) {
        const Rect box = TbRegionBounds(pending);
        TbBeginUpdate(window);
        DrawArea(&box);
        TbEndUpdate(window);
    }
    TbDisposeRegion(pending);
    return any;
}

bool VFormContext::IsActive() const
{
    // The forms are laid out left to right only: the program has no
    // right-to-left layout direction, so no form is mirrored.
    const VFormContext* top = this;
    while (top->fEnclosing != nullptr)
        top = top->fEnclosing;
    if (top->fWindow == nullptr)
        return true;
    // The program is never in the background: the frame sends no suspend
    // or resume. A floating palette's form draws active, behind the front
    // document window too.
    if (top->fWindow == TbFrontWindow() || TbGetWindowDefinition(top->fWindow) == kTbFloatingProc
        || top->IsHostWindowActive())
        return true;
    return top->fActiveOverride != 0;
}

bool VFormContext::IsHostWindowActive() const
{
    WindowPtr window = FindFrame();
    return window != nullptr && TbIsWindowHilited(window);
}

// --- refresh ---

void VFormContext::UpdateForm()
{
    if (fUpdateGuard != 0)
        return;
    ++fUpdateGuard;
    for (const auto& object : fObjects)
        object->UpdateIfNeeded();
    if (fComputedSerial != fLayoutSerial)
        UpdateContentSize(true);
    --fUpdateGuard;
}

void VFormContext::InitPluginAreas(int32_t mode)
{
    for (VFormObjectIterator it(fForm); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(ObjectOf(it.Current())))
            area->InitArea(mode);
}

void VFormContext::ReleasePluginAreas(int32_t mode)
{
    for (VFormObjectIterator it(fForm); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(ObjectOf(it.Current())))
            area->ReleaseArea(mode);
}
