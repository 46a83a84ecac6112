/*
 * Loads a form into its own context and lets callers reach its plug-in areas by the name of the
 * bound variable. One walk over the form's objects serves initialising, releasing and lookup, so
 * all three select the same objects. The constructor prepares context, window and areas in that
 * order, and the destructor undoes them in reverse. In between, Shape, Picture and Click each look
 * the area up afresh and pass the request to it; no result of a lookup is kept.
 */
#include "web/WebPluginAreas.h"

#include "web/WebHelpers.h"

#include "forms/runtime/FormPluginArea.h"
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

// The variable the object is bound to.
std::string VariableOf(const FormObject& o)
{
    if (o.block.size() <= size_t(kActiveName))
        return std::string();
    const size_t length = std::min<size_t>(o.block[kActiveName], size_t(kActiveNameMax));
    // The last character sits at kActiveName + length, so the block must be longer than that: a
    // name of 5 needs kActiveName + 6 bytes. A block cut short gives an empty name, not a partial
    // one.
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

// When the form does not load, both members stay null; lookups then find nothing and the
// destructor has nothing to undo.
WebFormPluginAreas::WebFormPluginAreas(int16_t table, int16_t formNumber, bool dialog)
{
    auto context = std::make_unique<VFormContext>(table);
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
        // Must come before the areas are initialised, so that they find their window from the
        // start. Without a window they are still initialised.
        context->SetHostWindow(fWindow);
    }
    fContext = std::move(context);
    InitWebPluginAreas(*fContext, dialog);
}

WebFormPluginAreas::~WebFormPluginAreas()
{
    // The areas are released while their context and window still exist; the context goes next,
    // since it was given the window as its host.
    if (fContext)
        ReleaseWebPluginAreas(*fContext);
    fContext.reset();
    if (fWindow != nullptr) {
        TbHideWindow(fWindow);
        // Leaves the window table before the disposal, while the pointer is still valid.
        ForgetWindow(fWindow);
        TbDisposeWindow(fWindow);
    }
}

namespace {

VFormObject_Plugin* FindArea(VFormContext* context, const std::string& variable)
{
    VFormObject_Plugin* found = nullptr;
    // An empty name must not reach the comparison: it would equal the empty result VariableOf
    // gives for a short block.
    if (context == nullptr || variable.empty())
        return nullptr;
    ForEachWebArea(*context, [&](VFormObject_Plugin& area, const FormObject& o) {
        // The first initialised match in iteration order wins when several objects share a
        // variable.
        if (found == nullptr && area.Initialised() && EqualsNoCase(VariableOf(o), variable))
            found = &area;
    });
    return found;
}

} // namespace

int16_t WebFormPluginAreas::Shape(const std::string& variable, std::string* html)
{
    html->clear();
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    return area != nullptr ? area->AskWebShape(html) : int16_t(0);
}

bool WebFormPluginAreas::Picture(const std::string& variable, std::string* bytes, std::string* type)
{
    bytes->clear();
    type->clear();
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    int16_t format = 0;
    if (area == nullptr || !area->AskWebPicture(bytes, &format))
        return false;
    // Any other format, 0 included, leaves the type empty and still counts as a picture.
    if (format == kFormatGif)
        *type = "image/gif";
    else if (format == kFormatJpeg)
        *type = "image/jpeg";
    return true;
}

bool WebFormPluginAreas::Click(const std::string& variable, int16_t v, int16_t h)
{
    VFormObject_Plugin* area = FindArea(fContext.get(), variable);
    if (area == nullptr)
        return false;
    // The result tells only that an area was found and sent the click.
    area->SendWebClick(v, h, TbTickCount());
    return true;
}
