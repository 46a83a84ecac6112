#include "web/WebServedForm.h"

#include "web/WebFormPost.h"
#include "web/WebHelpers.h"
#include "web/WebLanguage.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormContext.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"
#include "process/WindowTable.h"
#include "structure/FormObjects.h"

#include <algorithm>

namespace {

// The display kind of a plug-in's own area (a chart area is 10).
constexpr uint8_t kPluginAreaKind = 11;
constexpr int16_t kFormatGif = 1;
constexpr int16_t kFormatJpeg = 2;
// The display kinds of the buttons a browser posts when they are pressed.
constexpr uint8_t kButtonKind = 2;
constexpr uint8_t kDefaultButtonKind = 28;
// The display kinds of the other objects a post sets.
constexpr uint8_t kEnterableKind = 0;
constexpr uint8_t kRadioKind = 3;
constexpr uint8_t kCheckBoxKind = 4;
// The last of the kinds a post resets with the buttons.
constexpr uint8_t kOtherButtonKind = 29;

// The variable the object is bound to.
std::string VariableOf(const FormObject& o)
{
    if (o.block.size() <= size_t(kActiveName))
        return std::string();
    const size_t length = std::min<size_t>(o.block[kActiveName], size_t(kActiveNameMax));
    if (o.block.size() <= size_t(kActiveName) + length)
        return std::string();
    return std::string(reinterpret_cast<const char*>(o.block.data()) + kActiveName + 1, length);
}

// Calls fn for the plug-in area of every plug-in area object of every page.
template <typename Fn> void ForEachWebArea(VFormContext& context, Fn fn)
{
    for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject& o = *it.Current();
        if (o.kind != FormObjectKind::kActive || o.objectType != kPluginAreaKind)
            continue;
        if (VFormObject_Plugin* area = PluginAreaOf(context.ObjectOf(it.Current())))
            fn(*area, o);
    }
}

} // namespace

void InitWebPluginAreas(VFormContext& context, bool dialog)
{
    ForEachWebArea(context, [dialog](VFormObject_Plugin& area, const FormObject&) {
        area.InitForWeb(dialog ? int16_t(0) : int16_t(1));
    });
}

void ReleaseWebPluginAreas(VFormContext& context)
{
    ForEachWebArea(context, [](VFormObject_Plugin& area, const FormObject&) { area.ReleaseArea(0); });
}

WebServedForm::WebServedForm(int16_t table, int16_t formNumber, bool dialog, bool list)
{
    auto context = std::make_unique<VFormContext>(table, list);
    if (!context->LoadForm(formNumber))
        return;
    // The form's window: hidden, at (50, 50) to (300, 300), the running
    // process's and kept hidden by the window table.
    const Rect bounds{50, 50, 300, 300};
    static const unsigned char kNoTitle[1] = {0};
    fWindow = TbNewWindow(nullptr, bounds, kNoTitle, /*visible=*/false, 0, nullptr, false, 0);
    if (fWindow != nullptr) {
        NewProcessWindow(fWindow);
        SetWindowTableValue(fWindow, /*keepHidden=*/true);
        context->SetHostWindow(fWindow);
    }
    fContext = std::move(context);
    InitWebPluginAreas(*fContext, dialog);
}

WebServedForm::~WebServedForm()
{
    if (fContext)
        ReleaseWebPluginAreas(*fContext);
    fContext.reset();
    if (fWindow != nullptr) {
        TbHideWindow(fWindow);
        ForgetWindow(fWindow);
        TbDisposeWindow(fWindow);
    }
}

// --- events ---

void WebServedForm::Broadcast(uint8_t event)
{
    if (fContext)
        fContext->BroadcastEvent(event, /*skipTableMethod=*/false);
}

void WebServedForm::Timer()
{
    if (!fContext)
        return;
    FormEventExecutor executor(*fContext);
    (void)executor.ExecuteFormEvent(kFormEventTimer, 0, nullptr, nullptr, /*notify=*/true);   // no object answers it
}

void WebServedForm::ChangePage(int16_t page)
{
    if (!fContext)
        return;
    // A page the form does not have shows its first, as the page does.
    if (page < 1 || page > fContext->PageCount())
        page = 1;
    if (page == fContext->CurrentPage())
        return;
    // The form closes and opens again on the other page; it is not loaded
    // again and its plug-in areas live on.
    Broadcast(kFormEventUnload);
    (void)fContext->SetPage(page);   // loaded: cannot fail
    Broadcast(kFormEventLoad);
}

std::string WebServedForm::PostedButton(const std::string& posted) const
{
    if (!fContext || posted.empty())
        return std::string();
    for (VFormObjectIterator it(fContext->FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject& o = *it.Current();
        if (o.kind == FormObjectKind::kActive && (o.objectType == kButtonKind || o.objectType == kDefaultButtonKind)
            && EqualsNoCase(VariableOf(o), posted))
            return VariableOf(o);
    }
    return std::string();
}

bool WebServedForm::RunClickMethods(const std::string& variable)
{
    if (!fContext || variable.empty())
        return false;
    const FormObject* found = FindVariableObject(variable);
    VFormObject* clicked = found != nullptr ? fContext->ObjectOf(found) : nullptr;
    if (clicked == nullptr)
        return false;
    // As on the screen: the object's method when its events take the
    // click, then the table's and the form's methods when the form's
    // events list takes it (a served form is a form of a table, never one
    // of the program's own dialogs, so its table's method hears it too).
    FormEventExecutor executor(*fContext);
    (void)executor.ExecuteFormEvent(kFormEventClick, 0, clicked, nullptr, /*notify=*/true);   // read by no one
    return true;
}

void WebServedForm::ResetPostedControls()
{
    if (!fContext)
        return;
    for (VFormObjectIterator it(fContext->FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject& o = *it.Current();
        const std::string variable = VariableOf(o);
        if (o.kind == FormObjectKind::kActive
            && (o.objectType == kButtonKind || o.objectType == kDefaultButtonKind || o.objectType == kRadioKind
                || o.objectType == kCheckBoxKind || o.objectType == kOtherButtonKind)
            && !variable.empty())
            (void)WebRunStatement(variable + ":=0");   // a variable of the stored form; one of another type keeps its value
    }
}

void WebServedForm::AssignPostedVariables(const std::string& body)
{
    for (const WebPostedPair& pair : WebDecodeFormPost(body).pairs)
        if (pair.kind == WebPostedKind::kVariableObject)
            AssignPostedVariableObject(pair.target, pair.value, false);
        else if (pair.kind == WebPostedKind::kRadio)
            AssignPostedVariableObject(pair.value, "1", true);
}

const FormObject* WebServedForm::FindVariableObject(const std::string& variable) const
{
    if (!fContext || variable.empty())
        return nullptr;
    for (VFormObjectIterator it(fContext->FormRecord()); it.Current() != nullptr; it.Next())
        if (it.Current()->kind == FormObjectKind::kActive && EqualsNoCase(VariableOf(*it.Current()), variable))
            return it.Current();
    return nullptr;
}

void WebServedForm::AssignPostedVariableObject(const std::string& name, const std::string& value, bool radio)
{
    const FormObject* object = FindVariableObject(name);
    if (object == nullptr)
        return;   // nothing of the form shows it: ignored
    // The variable as the form names it: a posted name is never read as
    // code.
    const std::string variable = VariableOf(*object);
    if (object->objectType == kEnterableKind && !radio && object->block.size() > size_t(kActiveEntryByte)
        && object->block[kActiveEntryByte] != 0)
        AssignPostedProcessVariable(variable, value);
    else if (object->objectType == kCheckBoxKind || object->objectType == kRadioKind)
        AssignPostedProcessVariable(variable, "1");
}

void WebServedForm::RunFormMethod(uint8_t event)
{
    if (fContext)
        fContext->RunFormMethod(event, -1, 0);
}

int32_t WebServedForm::TimerTicks() const
{
    return fContext ? fContext->TimerInterval() : 0;
}

namespace {

VFormObject_Plugin* FindArea(VFormContext* context, const std::string& variable)
{
    VFormObject_Plugin* found = nullptr;
    if (context == nullptr || variable.empty())
        return nullptr;
    ForEachWebArea(*context, [&](VFormObject_Plugin& area, const FormObject& o) {
        if (found == nullptr && area.Initialised() && EqualsNoCase(VariableOf(o), variable))
            found = &area;
    });
    return found;
}

} // namespace

int16_t WebServedForm::Shape(const std::string& variable, std::string* html)
{
    html->clear();
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    return area != nullptr ? area->AskWebShape(html) : int16_t(0);
}

bool WebServedForm::Picture(const std::string& variable, std::string* bytes, std::string* type)
{
    bytes->clear();
    type->clear();
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    int16_t format = 0;
    if (area == nullptr || !area->AskWebPicture(bytes, &format))
        return false;
    if (format == kFormatGif)
        *type = "image/gif";
    else if (format == kFormatJpeg)
        *type = "image/jpeg";
    return true;
}

bool WebServedForm::AreaClick(const std::string& variable, int16_t v, int16_t h)
{
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    if (area == nullptr)
        return false;
    area->SendWebClick(v, h, TbTickCount());
    return true;
}
