/*
 * Delivers form events to a frame and to the sub-objects listed for it, running the sub-objects'
 * methods before the frame's own. A view leaves a context naming the event and the sub-object
 * concerned; FireEvent numbers the firing, activates that context and passes the event to the
 * sender. RunObjectScript reads the same counter and context to choose which references run, so
 * the context must be set before firing. The frame holds plain pointers to the references, while
 * each reference owns its loaded method code.
 */
#include "forms/runtime/VFormFrame.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/VFormContext.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/MethodExecution.h"


#include "framework/ui/VFrame.h"

#include <algorithm>

// --- VFrameScriptContext ---

VFrameScriptContext::VFrameScriptContext(uint8_t eventCode, const GridVariableName& variable, uint8_t kind,
    int16_t number)
    : fEventCode(eventCode)
    , fVariable(variable)
    , fNumber(number)
    , fKind(kind)
{
}

bool VFrameScriptContext::Activate(int32_t id)
{
    // An active context refuses a second activation, so a nested firing cannot take it over and
    // the outer firing's id stays in place.
    if (fActive)
        return false;
    fActive = true;
    fFiringId = id;
    return true;
}

bool VFrameScriptContext::Deactivate(int32_t id)
{
    if (!IsActiveFor(id))
        return false;
    fActive = false;
    return true;
}

bool VFrameScriptContext::Concerns(int32_t id, int16_t number) const
{
    return IsActiveFor(id) && (fKind == kScriptContextEvery || (fKind == kScriptContextOne && fNumber == number));
}

// --- VSubObjectScriptRef ---

VSubObjectScriptRef::VSubObjectScriptRef(const std::u16string& name, int16_t number, int16_t methodId,
    uint32_t eventsLow, uint32_t eventsHigh, const GridVariableName& variable)
    : fName(name)
    , fNumber(number)
    , fMethodId(methodId)
    , fEvents{eventsLow, eventsHigh}
    , fVariable(variable)
{
}

VSubObjectScriptRef::~VSubObjectScriptRef()
{
    if (fCode != nullptr)
        ReleaseMethodCode(fMethodId, fCode, fLines);
}

bool VSubObjectScriptRef::AcceptsEvent(uint8_t code, uint8_t* effective) const
{
    // The n < 64 test keeps the index inside the two words and makes 255 unacceptable. Code 37,
    // for instance, is bit 5 of word 1.
    const auto has = [this](uint8_t n) { return n < 64 && (fEvents[n / 32] & (1u << (n % 32))) != 0; };
    *effective = code;
    if (has(code))
        return true;
    if (code == kFormEventDoubleClick && has(kFormEventClick)) {
        *effective = kFormEventClick;
        return true;
    }
    return false;
}

bool VSubObjectScriptRef::Run(VFormContext* context, uint8_t effective)
{
    // Id 0 means there is no method to load. A failed load leaves fCode null, so the next run
    // tries again.
    if (fCode == nullptr && fMethodId != 0)
        fCode = LoadMethodCode(fMethodId, &fLines);
    if (fCode == nullptr)
        return false;
    ++fNesting;
    RunFormEventMethod(fCode, fLines, context, effective, 0, nullptr, fMethodId);
    --fNesting;
    return true;
}

// --- IFrameOwner ---

void IFrameOwner::SetScriptContext(std::unique_ptr<VFrameScriptContext> context)
{
    fScriptContext = std::move(context);
}

void IFrameOwner::AddSubObjectRef(VSubObjectScriptRef* reference)
{
    // Duplicates are kept: a reference added twice runs twice for an event.
    if (reference != nullptr)
        fSubObjects.push_back(reference);
}

void IFrameOwner::ClearSubObjectResults()
{
    for (VSubObjectScriptRef* reference : fSubObjects)
        reference->SetResult(0);
}

bool IFrameOwner::FindSubObjectResult(int16_t number, int32_t* result) const
{
    // If several references share a number, the first one added answers; with no match, *result is
    // left untouched.
    for (const VSubObjectScriptRef* reference : fSubObjects)
        if (reference->Number() == number) {
            *result = reference->Result();
            return true;
        }
    return false;
}

// --- VFormFrame ---

VFormFrame::VFormFrame(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
}

bool VFormFrame::AcceptsEvent(uint8_t event, uint8_t* effective) const
{
    if (VFormObject::AcceptsEvent(event, effective))
        return true;
    // Each sub-object may turn a double click into a click for itself, so that code is discarded
    // here and the caller gets the original event. RunObjectScript works out the effective code
    // again for each reference.
    uint8_t ignored = event;
    const bool any = std::any_of(fSubObjects.begin(), fSubObjects.end(),
        [&](const VSubObjectScriptRef* reference) { return reference->AcceptsEvent(event, &ignored); });
    if (any && effective != nullptr)
        *effective = event;
    return any;
}

int32_t VFormFrame::RunObjectScript(uint8_t event)
{
    // Which sub-objects take part is decided once: a method may fire
    // again and replace the context meanwhile.
    const bool everyOne = fScriptContext == nullptr || fScriptContext->Concerns(fFiring, -1);
    // A context that is set but not active for the current firing makes both flags false, so no
    // sub-object runs; having no context at all lets every one take part.
    const bool concernsOne = fScriptContext != nullptr && fScriptContext->IsActiveFor(fFiring)
        && fScriptContext->Kind() == kScriptContextOne;
    const int16_t one = concernsOne ? fScriptContext->Number() : int16_t(0);
    // The list may change while a method runs (a column deleted): it is
    // walked over a copy, and a reference is run only while still listed.
    const std::vector<VSubObjectScriptRef*> references = fSubObjects;
    for (VSubObjectScriptRef* reference : references) {
        // The search compares addresses only, so a reference removed meanwhile is skipped before
        // anything is read through it.
        if (std::find(fSubObjects.begin(), fSubObjects.end(), reference) == fSubObjects.end())
            continue;
        const bool takesPart = everyOne || (concernsOne && reference->Number() == one);
        uint8_t effective = event;
        if (!takesPart || !reference->AcceptsEvent(event, &effective))
            continue;
        // While its method runs, the sub-object's variable is the object
        // the method works on.
        ProcessLanguageState* state = CurrentProcessState();
        void* savedSelf = state != nullptr ? state->currentObject : nullptr;
        if (state != nullptr)
            state->currentObject = this;
        // Saving the previous value lets a nested run on this frame hand back the outer sub-object
        // when it ends, which keeps RunningSubObjectVariable correct for the outer method.
        const VSubObjectScriptRef* savedRunning = fRunning;
        fRunning = reference;
        // A method that did not load is skipped.
        (void)reference->Run(Context(), effective);
        fRunning = savedRunning;
        // The method may have yielded: the state is this process's again.
        if ((state = CurrentProcessState()) != nullptr)
            state->currentObject = savedSelf;
    }
    // The frame's own method gets the original event, not a sub-object's effective code, and it
    // alone supplies the return value.
    return VFormObject::RunObjectScript(event);
}

int32_t VFormFrame::FireEvent(uint8_t code)
{
    // This pointer is kept to recognise the context after sending. A method may have replaced and
    // destroyed it, so the addresses are compared before it is used again.
    VFrameScriptContext* context = fScriptContext.get();
    const int32_t id = ++fFiring;
    const bool activatedHere = context != nullptr && context->Activate(id);
    int32_t result = 0;
    if (activatedHere) {
        // The context's own code wins over the argument: a context holding 4 sends 4 even when 255
        // was passed. If both are 255, nothing is sent, yet the context is still consumed.
        const uint8_t sent = context->EventCode() == kScriptContextGivenCode ? code : context->EventCode();
        if (fSender != nullptr && sent != kScriptContextGivenCode)
            result = fSender->ExecuteFormEvent(sent, 0, this, nullptr, /*notify=*/true);
    } else if (!fSuspended && code != kScriptContextGivenCode && fSender != nullptr) {
        result = fSender->ExecuteFormEvent(code, 0, this, nullptr, /*notify=*/true);
    }
    ClearSubObjectResults();
    // The context this firing consumed goes, unless a method replaced it.
    if (activatedHere && fScriptContext.get() == context && context->Deactivate(id))
        fScriptContext.reset();
    --fFiring;
    return result;
}

int32_t VFormFrame::FireOwnerEvent()
{
    // Passing the given-code value means that without a context to activate nothing is sent and
    // the result is 0.
    return fEventsEnabled ? FireEvent(kScriptContextGivenCode) : 0;
}

bool VFormFrame::PlaceView(VFrame& view)
{
    const Rect bounds = GetLocalRect();
    const int32_t width = int32_t(bounds.right) - bounds.left;
    const int32_t height = int32_t(bounds.bottom) - bounds.top;
    // Only the size is compared, so a frame that merely moved returns false.
    if (view.GetWidth() == width && view.GetHeight() == height)
        return false;
    view.Resize(width, height, kInvalidateNone);
    return true;
}

bool VFormFrame::RunningSubObjectVariable(GridVariableName* variable) const
{
    // An unbound variable counts as none, and *variable is then left unchanged.
    if (fRunning == nullptr || !fRunning->GetVariableRef().IsBound())
        return false;
    *variable = fRunning->GetVariableRef();
    return true;
}

VFormFrame* FormFrameOf(VFormObject* object)
{
    // A null object gives null as well, so callers need only one test.
    return dynamic_cast<VFormFrame*>(object);
}

const VFormFrame* FormFrameOf(const VFormObject* object)
{
    return dynamic_cast<const VFormFrame*>(object);
}
