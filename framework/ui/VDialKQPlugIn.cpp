// The dialog class's plug-in areas: binding a routine to an area, the
// routine that makes and feeds the area's view, and the list of views.
#include "framework/ui/VDialKQ.h"

#include "framework/core/HostParamBlock.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kHostBindArea = -221;
constexpr int16_t kHostDialogOfWindow = -261;
constexpr int16_t kAreaEnds = 17;
constexpr int16_t kAreaInit = 16;

// Every dialog's views with the dialog's context: the views of a dialog
// that went with its process are found here without touching the dialog.
struct ContextView {
    const VDialKQ* dialog;
    int32_t context;
    DialogPlugInView* plugIn;
};
std::vector<ContextView> sViews;

void ForgetView(DialogPlugInView* plugIn)
{
    sViews.erase(std::remove_if(sViews.begin(), sViews.end(),
                     [plugIn](const ContextView& view) { return view.plugIn == plugIn; }),
        sViews.end());
}

} // namespace

DialogPlugInView::~DialogPlugInView() = default;

void VDialKQ::BindPlugInArea(const char* objectName, DialogAreaRoutine routine, const void* editor)
{
    HostParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.pointer = reinterpret_cast<void*>(routine != nullptr ? routine : &VDialKQ::HandlePlugInAreaEvent);
    block.param2 = editor != nullptr ? kPlugInAreaEditorData : 0;
    // Without the host the area stays unbound: its form shows it empty.
    (void)Call(kHostBindArea, block, objectName);
}

void VDialKQ::HandlePlugInAreaEvent(DialogAreaRecord* area, const unsigned char* areaName,
    const PlugInAreaParams* params, AreaEventRecord* event)
{
    if (area == nullptr || event == nullptr)
        return;
    if (event->what == kAreaInit || event->what == kPlugInAreaInitExtended) {
        if (area->plugIn == nullptr && params != nullptr && gHostEntryPoint != nullptr) {
            // The dialog whose form the area's window shows.
            HostParamBlock block;
            std::memset(&block, 0, sizeof block);
            block.pointer = params->window;
            gHostEntryPoint(kHostDialogOfWindow, &block);
            VDialKQ* dialog = block.error == 0 ? FindDialogOfContext(block.param1) : nullptr;
            if (dialog != nullptr) {
                const std::string name = areaName != nullptr
                    ? std::string(reinterpret_cast<const char*>(areaName + 1), areaName[0])
                    : std::string();
                area->plugIn = dialog->CreatePlugIn(name, *params);
            }
        }
        // The extended initialisation is the host's own: the view hears
        // the plain one.
        if (event->what == kPlugInAreaInitExtended)
            return;
    }
    DialogPlugInView* plugIn = area->plugIn;
    if (plugIn == nullptr)
        return;
    plugIn->HandleAreaEvent(*event, params != nullptr ? params->bounds : area->bounds);
    if (event->what == kAreaEnds) {
        area->plugIn = nullptr;
        if (VDialKQ* dialog = plugIn->Dialog())
            dialog->RemovePlugIn(plugIn);
        delete plugIn;
    }
}

void VDialKQ::AddPlugIn(DialogPlugInView* plugIn)
{
    if (plugIn == nullptr || std::any_of(sViews.begin(), sViews.end(), [plugIn](const ContextView& view) {
            return view.plugIn == plugIn;
        }))
        return;
    sViews.push_back(ContextView{this, fContext, plugIn});
}

void VDialKQ::RemovePlugIn(DialogPlugInView* plugIn)
{
    ForgetView(plugIn);
}

int32_t VDialKQ::CountPlugIns() const
{
    return int32_t(
        std::count_if(sViews.begin(), sViews.end(), [this](const ContextView& view) { return view.dialog == this; }));
}

void VDialKQ::DeletePlugIns()
{
    // Each view leaves the list before it goes.
    for (;;) {
        const auto own = std::find_if(sViews.rbegin(), sViews.rend(),
            [this](const ContextView& view) { return view.dialog == this; });
        if (own == sViews.rend())
            return;
        DialogPlugInView* plugIn = own->plugIn;
        ForgetView(plugIn);
        delete plugIn;
    }
}

void VDialKQ::DeletePlugInsOfContexts(const std::vector<int32_t>& contexts)
{
    std::vector<DialogPlugInView*> orphans;
    for (const ContextView& view : sViews)
        if (std::find(contexts.begin(), contexts.end(), view.context) != contexts.end())
            orphans.push_back(view.plugIn);
    // Their dialogs are no longer live: a view does not reach its dialog
    // as it goes.
    for (DialogPlugInView* plugIn : orphans) {
        ForgetView(plugIn);
        delete plugIn;
    }
}
