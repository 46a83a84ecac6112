// Form events: the enabling rule and the executor.
#include "forms/runtime/FormEvents.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "language/runtime/LanguageErrors.h"

#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"

#include "db/RelatedLookup.h"

#include "framework/util/ClipSaver.h"
#include "framework/util/FontSaver.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include "structure/FormObjects.h"

#include <cstdlib>
#include <optional>

namespace {

// The control kinds of the two plug-in areas.
constexpr uint8_t kPlugInAreaKind = 10;
constexpr uint8_t kPlugInAreaOtherKind = 11;

// While the methods of an event run, the form's window is the current port
// with its clip open over the whole plane, and the font in use comes back
// after: a method that draws or measures text sees the form's window, and
// leaves the form's drawing state as it found it.
class EventPortGuard {
public:
    explicit EventPortGuard(WindowPtr window)
    {
        if (window == nullptr)
            return;
        GrafPtr port = TbGetWindowPort(window);
        fPort.emplace(port);
        fClip.emplace(port);
        fFont.emplace(/*remember=*/true);
        TbClipRect(Rect{-32768, -32768, 32767, 32767});
    }
    EventPortGuard(const EventPortGuard&) = delete;
    EventPortGuard& operator=(const EventPortGuard&) = delete;
    ~EventPortGuard()
    {
        // The font first, on the form's port; then the clip; the port last.
        fFont.reset();
        fClip.reset();
        fPort.reset();
    }

private:
    std::optional<StPortSetter> fPort;
    std::optional<ClipSaver> fClip;
    std::optional<FontSaver> fFont;
};

// Counts a call in progress on the executor for the length of a scope.
class DepthGuard {
public:
    explicit DepthGuard(int32_t* depth) : fDepth(depth) { ++*fDepth; }
    ~DepthGuard() { --*fDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int32_t* fDepth;
};

NullFormPrintingDelegate sNullPrinting;
constinit FormPrintingDelegate* sPrinting = &sNullPrinting;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kPrintingSlotListed = (RegisterDelegateSlot("FormPrintingDelegate",
    [](const void*) { return sPrinting != &sNullPrinting; }, nullptr), true);

} // namespace

void SetFormPrintingDelegate(FormPrintingDelegate& delegate)
{
    sPrinting = &delegate;
}

void ResetFormPrintingDelegate()
{
    sPrinting = &sNullPrinting;
}

void FormEventExecutor::RecordPrintingOwner()
{
    const int16_t printing = sPrinting->PrintingProcess();
    fPrintingOwned = printing != 0 && std::abs(printing) == std::abs(CurrentProcessNumber());
}

void FormEventExecutor::CancelPrintingUnlessOwned() const
{
    if (!fPrintingOwned)
        CancelPrintingOfProcess(CurrentProcessNumber());
}

bool EventSetTakes(uint64_t set, uint8_t code, uint8_t* effective)
{
    if (effective != nullptr)
        *effective = code;
    if (code == 0 || code == kFormEventAlways)
        return true;
    if (code < 64 && (set & (uint64_t(1) << code)) != 0)
        return true;
    if (code == kFormEventDoubleClick && (set & (uint64_t(1) << kFormEventClick)) != 0) {
        if (effective != nullptr)
            *effective = kFormEventClick;
        return true;
    }
    return false;
}

bool FormEventEnabled(const FormObject* description, const VFormContext* context, uint8_t code,
    uint8_t* effective)
{
    if (effective != nullptr)
        *effective = code;
    if (description == nullptr)
        return false;
    if (description->kind == FormObjectKind::kFormRecord)
        return description->form != nullptr && EventSetTakes(description->form->enabledEvents, code, effective);
    const VFormObject* object = context != nullptr ? context->ObjectOf(description) : nullptr;
    return object != nullptr && object->AcceptsEvent(code, effective);
}

bool ObjectHasEvent(const FormObject* description, uint8_t code)
{
    if (code == 0 || code == kFormEventAlways)
        return true;
    if (description == nullptr)
        return false;
    if (description->kind != FormObjectKind::kFormRecord)
        return true;
    return description->form != nullptr && EventSetTakes(description->form->enabledEvents, code, nullptr);
}

bool IsPlugInAreaObject(const FormObject* description)
{
    return description != nullptr && description->kind == FormObjectKind::kActive
        && (description->objectType == kPlugInAreaKind || description->objectType == kPlugInAreaOtherKind);
}

int32_t FormEventExecutor::ExecuteFormEvent(uint8_t code, int16_t methodId, VFormObject* object,
    VFormContext* enclosing, bool notify)
{
    uint8_t formCode = code;
    uint8_t enclosingCode = code;
    uint8_t objectCode = code;
    const bool formWants = FormEventEnabled(fForm.FormRecord(), &fForm, code, &formCode);
    const bool enclosingWants =
        enclosing != nullptr && FormEventEnabled(enclosing->FormRecord(), enclosing, code, &enclosingCode);
    const bool objectWants = object != nullptr && object->AcceptsEvent(code, &objectCode);
    if (!formWants && !enclosingWants && !objectWants && methodId == 0)
        return 0;

    const EventPortGuard port(fForm.HostWindow());
    // Where this executor departs from the full round of an event, and why:
    // - a list's "UserSet" is not refreshed here: the list keeps its
    //   highlighted rows in that set itself, so it is current at all times;
    // - the reject byte and the rejected field are cleared by the accept
    //   and key steps that read them (saisierec), not at every event;
    // - no debugger window is serviced: the client has no debugger;
    // - no active override is lowered: no window command raises it;
    // - the window stack is not put back to the form's level after the
    //   event: the process's stack restores nothing while it holds no
    //   enabling block, and no one in the client gives it one, so the
    //   windows a method opens stay its current ones until it closes them;
    // - the pending menu choice is not taken and no internal dialog's
    //   callback runs: no plug-in area here posts a menu choice, and the
    //   program's dialogs hear their forms' events through their own form
    //   contexts;
    // - the page rebuild, focus and display refresh after the event are
    //   the input dispatch's (saisierec), which runs them once per event.
    LastLanguageError = 0;
    if (notify)
        fCurrentObject = object;
    int32_t result = 0;
    {
        DepthGuard depth(&fDepth);
        if (methodId != 0)
            (enclosing != nullptr ? *enclosing : fForm).RunMethodById(methodId, code);
        if (objectWants)
            result = object->RunObjectScript(objectCode);
        // A list's events run no table method.
        if (enclosingWants) {
            if (!fForm.IsListContext())
                enclosing->RunTableMethod(enclosingCode, -1, 0);
            enclosing->RunFormMethod(enclosingCode, -1, 0);
        }
        if (formWants) {
            if (!fForm.IsListContext())
                fForm.RunTableMethod(formCode, -1, 0);
            if (formCode == kFormEventOutsideCall)
                fForm.RunSubformMethods(formCode);
            fForm.RunFormMethod(formCode, -1, 0);
        }
        if (LastLanguageError == kMethodAborted)
            LastLanguageError = 0;
        if (notify && fDepth == 1)
            CancelPrintingUnlessOwned();
    }
    return result;
}
