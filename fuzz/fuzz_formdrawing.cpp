// Fuzz target: a form as the form runtime shows it, from a stored form
// description that arrives from the structure. The first byte chooses the
// scroll position and the point the objects are looked up at; the rest is
// the description. The form goes into a context, which builds its objects;
// the load event is broadcast (the objects' event sets decide; no method
// code is there to run), every page is drawn into an offscreen painter
// with the look manager's controls, walked in entry order, searched by
// point and by name, scrolled and sorted. The same description as a list
// form with a break band and a footer: what each object paints is
// gathered, the list decides whether its rows' pixels may move as it
// scrolls, and its header, break band and footer are placed and drawn.
#include "fuzz/FuzzSupport.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "forms/appearance/VI_Manager.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/core/VSystem.h"

#include "platform/toolbox/TbPort.h"

#include <memory>

namespace {

constexpr int16_t kWidth = 160;
constexpr int16_t kHeight = 120;

} // namespace

// Text falls back to fonts that fontconfig finds; fontconfig keeps the
// character sets of its configuration addressed by offsets, not pointers,
// so the leak checker cannot see that the configuration still holds them.
// They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    if (LookManager() == nullptr)
        CreateLookManager(VI_LookSettingsSource{});
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    FormObject* form = nullptr;
    if (ReadFormDescription(data + 1, int32_t(size - 1), &form) != 0)
        return 0;
    VFormContext context(int16_t(1));
    if (!context.TakeFormRecord(form, 1))
        return 0;
    context.SetAreaWidth(kWidth);
    context.SetAreaHeight(kHeight);
    context.BroadcastEvent(kFormEventLoad, false);
    VOffscreenPainter painter(kWidth, kHeight, 32);
    RgnHandle region = TbNewRegion();
    TbRectRegion(region, Rect{0, 0, kHeight, kWidth});
    const Point point = {int16_t((mode & 0x0F) * 8), int16_t((mode >> 4) * 8)};
    for (int32_t page = 1; page <= context.PageCount(); ++page) {
        context.SetPage(page);
        context.SetVScroll(mode * 3, false);
        context.SetHScroll(mode * 5, false);
        if (painter.HasBitmap())
            context.DrawObjectsInRegion(painter, region, 1, -1);
        FormObject* entry = nullptr;
        for (int i = 0; i < 8; ++i)
            entry = context.NextEnterableEntry(entry, true);
        (void)context.FindObjectAt(point, (mode & 1) != 0);   // only a crash or a leak counts
        context.UpdateForm();
    }
    unsigned char name[] = "\x01@";
    (void)context.FindObjectByName(name);   // only a crash or a leak counts
    context.SortObjectChains();
    FormObject* listForm = nullptr;
    VFormListContext list(int16_t(1));
    if (ReadFormDescription(data + 1, int32_t(size - 1), &listForm) != 0)
        DisposeFormChain(&listForm);
    if (listForm != nullptr && list.TakeFormRecord(listForm, 2)) {
        const int16_t header = int16_t((mode & 0x0F) * 6);
        const int16_t detail = int16_t(header + (mode >> 4) * 4 + 1);
        const int16_t breakLine = int16_t(detail + (mode & 3) * 7);
        list.SetListLines(header, detail, breakLine, int16_t(breakLine + ((mode >> 2) & 3) * 9));
        list.SetHighlightStyle(uint8_t(mode >> 7));
        list.SetAreaWidth(kWidth);
        list.SetAreaHeight(kHeight);
        RgnHandle gathered = TbNewRegion();
        RgnHandle part = TbNewRegion();
        for (int32_t page = 1; page <= list.PageCount(); ++page) {
            list.SetPage(page);
            for (FormObject* o = list.CurrentChain(); o != nullptr; o = o->next) {
                if (VFormObject* object = list.ObjectOf(o)) {
                    TbRectRegion(part, o->bounds);
                    object->AdjustUpdateRegion(part, gathered);
                }
            }
            int32_t left = 0;
            int32_t right = 0;
            (void)list.CanScrollRowsByCopy(&left, &right);   // only a crash or a leak counts
            // The header, the break band and the footer are drawn where they
            // are placed (the rows need a table's selection).
            for (FormObject* o = list.CurrentChain(); o != nullptr; o = o->next)
                (void)list.FormToLocal(o->bounds);   // only a crash or a leak counts
            (void)list.GetFrameRect(true, false);   // only a crash or a leak counts
            if (painter.HasBitmap())
                list.DrawAreaContent(painter, Rect{0, 0, kHeight, kWidth});
        }
        TbDisposeRegion(part);
        TbDisposeRegion(gathered);
    }
    TbDisposeRegion(region);
    return 0;
}
