#include "app/dialogs/ToolbarsUserDialog.h"

#include "framework/controls/VArrayView.h"
#include "framework/controls/VPlugIn.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VDialKQ.h"

namespace {

// The list in a scroller filling the area.
class ToolbarsCheckList final : public VPlugIn {
public:
    ToolbarsCheckList(VDialKQ* dialog, const VString& name, const PlugInAreaParams& params, VArrayBoolean& visible,
        VArrayString& names)
        : VPlugIn(dialog, name, &params)
    {
        const VRect bounds(0, 0, params.bounds.right - params.bounds.left, params.bounds.bottom - params.bounds.top);
        fScroller = new VViewScroller(this, &bounds, /*verticalBar=*/true, /*horizontalBar=*/false,
            /*smallBars=*/false);
        fList = new VCheckList(fScroller, 0, 0);
        fList->SetArrays(&visible, &names);
        if (visible.GetCount() > 0)
            fList->SelectRow(1);
    }

    VCheckList* List() const { return fList; }

protected:
    void OnAreaInit(int32_t, int32_t) override
    {
        // The list takes the keys the area is given.
        fList->SetActive(true);
        fList->MakeDefault();
        (void)fList->TakeFocus();   // it takes the focus when the area has it
    }

private:
    VViewScroller* fScroller = nullptr;   // the view's child
    VCheckList* fList = nullptr;          // the scroller's view
};

class VToolbarsUserDialog final : public VDialKQ {
public:
    VToolbarsUserDialog(VArrayBoolean& visible, VArrayString& names)
        : VDialKQ(nullptr, kToolbarsUserForm), fVisible(visible), fNames(names)
    {
    }

protected:
    bool PrepareOpen() override
    {
        BindPlugInArea(kToolbarsUserArea);
        return true;
    }
    DialogPlugInView* CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params) override
    {
        if (areaName != kToolbarsUserArea)
            return nullptr;
        VStr<31> name;
        name.FromCString(areaName.c_str(), kSourceAnsi);
        return new ToolbarsCheckList(this, name, params, fVisible, fNames);
    }

private:
    VArrayBoolean& fVisible;
    VArrayString& fNames;
};

} // namespace

bool RunToolbarsUserDialog(VArrayBoolean& visible, VArrayString& names)
{
    VToolbarsUserDialog dialog(visible, names);
    return dialog.DoModal();
}
