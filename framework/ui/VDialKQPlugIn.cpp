// The dialog class's plug-in areas: binding a routine to an area, the
// routine that makes and feeds the area's view, and the list of views.
#include "framework/ui/VDialKQ.h"

#include "framework/core/HostParamBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int16_t kHostBindArea = -221;
constexpr int16_t kHostDialogOfWindow = -261;
constexpr int16_t kAreaEnds = 17;
constexpr int16_t kAreaInit = 16;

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
    if (plugIn != nullptr && std::find(fPlugIns.begin(), fPlugIns.end(), plugIn) == fPlugIns.end())
        fPlugIns.push_back(plugIn);
}

void VDialKQ::RemovePlugIn(DialogPlugInView* plugIn)
{
    fPlugIns.erase(std::remove(fPlugIns.begin(), fPlugIns.end(), plugIn), fPlugIns.end());
}

void VDialKQ::DeletePlugIns()
{
    // Each view leaves the list as it goes.
    while (!fPlugIns.empty()) {
        DialogPlugInView* plugIn = fPlugIns.back();
        fPlugIns.pop_back();
        delete plugIn;
    }
}
