// Drawing a form's picture object (a 64 x 64 picture of 64 coloured
// squares shown scaled in a 240 x 180 object) on a 256 x 192 bitmap. Ours
// is the form object's drawing, which plays the picture once into a bitmap
// of the object's size and copies it at each drawing; the peer plays the
// picture at each drawing, as the object did before. Each iteration draws
// the object once; both sides' pixels are compared before the runs.
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include "structure/FormObjects.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 192;
const Rect kObject = {6, 8, 186, 248};

std::vector<uint8_t> Squares()
{
    VOffscreenPainter source(64, 64, 32);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            source.SetFillRGB(uint8_t(x * 32), uint8_t(y * 32), uint8_t((x + y) * 16));
            source.FillRectXYWH(x * 8, y * 8, 8, 8);
        }
    std::unique_ptr<VPictData> pict(source.MakePictData());
    if (pict == nullptr)
        return {};
    Handle data = pict->GetPictHandle();
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*data),
        reinterpret_cast<uint8_t*>(*data) + TbGetHandleSize(data));
}

// A form of the one picture object, kept for the runs.
struct PictureForm {
    std::unique_ptr<VFormContext> context;
    FormObject* description = nullptr;
    VFormObject* object = nullptr;
};

PictureForm& Form()
{
    static PictureForm form = [] {
        PictureForm made;
        FormObject* record = NewFormObjectRecord(FormObjectKind::kFormRecord);
        record->form->pageCount = 1;
        record->form->pages.resize(2);
        FormObject* o = NewFormObjectRecord(FormObjectKind::kPicture);
        o->block.assign(size_t(kPictureBlockSize), 0);
        o->bounds = kObject;
        const int16_t bounds[4] = {kObject.top, kObject.left, kObject.bottom, kObject.right};
        for (int i = 0; i < 4; ++i)
            std::memcpy(o->block.data() + kBlockBounds + 2 * i, &bounds[i], 2);
        o->picture = Squares();
        record->form->pages[1].first = o;
        record->form->pages[1].last = o;
        made.context = std::make_unique<VFormContext>(1);
        if (!made.context->TakeFormRecord(record, 301))
            return made;
        made.description = o;
        made.object = made.context->ObjectOf(o);
        return made;
    }();
    return form;
}

void DrawPlayed(VPainter& painter, const FormObject& o)
{
    VFormPictureRecord picture;
    picture.rect = kObject;
    picture.picture = o.picture.data();
    picture.length = int32_t(o.picture.size());
    DrawStaticPictureObject(painter, picture);
}

std::vector<uint32_t> Pixels(const VOffscreenPainter& painter)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            pixels.push_back(NativeBitmapGetPixel(painter.GetBitmap(), x, y));
    return pixels;
}

bool Ready(benchmark::State& state)
{
    PictureForm& form = Form();
    if (form.object == nullptr || form.description->picture.empty()) {
        state.SkipWithError("the picture form could not be made");
        return false;
    }
    VOffscreenPainter ours(kWidth, kHeight, 32);
    VOffscreenPainter peer(kWidth, kHeight, 32);
    form.object->DrawObject(ours, 0);
    DrawPlayed(peer, *form.description);
    if (Pixels(ours) != Pixels(peer)) {
        state.SkipWithError("the two drawings differ");
        return false;
    }
    return true;
}

void BM_DrawPictureObject_Ours(benchmark::State& state)
{
    if (!Ready(state))
        return;
    VOffscreenPainter painter(kWidth, kHeight, 32);
    VFormObject& object = *Form().object;
    for (auto _ : state) {
        object.DrawObject(painter, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DrawPictureObject_Peer(benchmark::State& state)
{
    if (!Ready(state))
        return;
    VOffscreenPainter painter(kWidth, kHeight, 32);
    const FormObject& o = *Form().description;
    for (auto _ : state) {
        DrawPlayed(painter, o);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DrawPictureObject_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPictureObject_Peer)->Unit(benchmark::kMicrosecond);
