// A picture object plays its picture once into a bitmap of its size and
// copies it from there at each drawing: what shows is what the picture
// itself draws, and the bitmap is made again only when the size or the
// picture changes or it was given up.
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include "structure/FormObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace formpicturecache {

std::vector<uint8_t> TwoSquares()
{
    VOffscreenPainter source(16, 16, 32);
    source.SetFillRGB(0xDD, 0x08, 0x06);
    source.FillRectXYWH(0, 0, 16, 16);
    source.SetFillRGB(0x00, 0x00, 0xD4);
    source.FillRectXYWH(4, 4, 8, 8);
    std::unique_ptr<VPictData> pict(source.MakePictData());
    if (pict == nullptr)
        return {};
    Handle data = pict->GetPictHandle();
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*data),
        reinterpret_cast<uint8_t*>(*data) + TbGetHandleSize(data));
}

std::vector<uint32_t> PixelsOf(const VOffscreenPainter& painter)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < painter.GetBufferHeight(); ++y)
        for (int32_t x = 0; x < painter.GetBufferWidth(); ++x)
            pixels.push_back(NativeBitmapGetPixel(painter.GetBitmap(), x, y));
    return pixels;
}

TEST(FormPictureCacheTest, APictureIsPlayedOnceAndDrawsAsThePictureItself)
{
    const std::vector<uint8_t> bytes = TwoSquares();
    ASSERT_FALSE(bytes.empty());
    formtest::FormBuilder form(1);
    FormObject* o = form.Add(1, FormObjectKind::kPicture, Rect{7, 5, 39, 53}, "Picture");
    o->picture = bytes;
    form.Add(1, FormObjectKind::kPicture, Rect{50, 5, 60, 53}, "Empty");
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    VFormObject* object = context.ObjectOf(o);
    ASSERT_NE(object, nullptr);

    // Played straight into a painter, as a printer gets it.
    VOffscreenPainter direct(64, 48, 32);
    direct.SetFillRGB(0x40, 0x80, 0x40);
    direct.FillRectXYWH(0, 0, 64, 48);
    VFormPictureRecord record;
    record.rect = object->GetLocalRect();
    record.picture = o->picture.data();
    record.length = int32_t(o->picture.size());
    DrawStaticPictureObject(direct, record);

    VOffscreenPainter screen(64, 48, 32);
    screen.SetFillRGB(0x40, 0x80, 0x40);
    screen.FillRectXYWH(0, 0, 64, 48);
    object->DrawObject(screen, 0);
    const VOffscreenPainter* cache = object->GetPictureCache(false);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetBufferWidth(), 48);
    EXPECT_EQ(cache->GetBufferHeight(), 32);
    object->DrawObject(screen, 0);
    EXPECT_EQ(object->GetPictureCache(false), cache) << "drawn again from the same bitmap";
    EXPECT_EQ(PixelsOf(screen), PixelsOf(direct));

    // Given up, or asked anew, it is made again and draws the same.
    object->DisposePictureCache();
    VOffscreenPainter again(64, 48, 32);
    again.SetFillRGB(0x40, 0x80, 0x40);
    again.FillRectXYWH(0, 0, 64, 48);
    object->DrawObject(again, 0);
    ASSERT_NE(object->GetPictureCache(false), nullptr);
    EXPECT_EQ(PixelsOf(again), PixelsOf(direct));
    EXPECT_NE(object->GetPictureCache(true), nullptr);

    // No picture, no bitmap.
    unsigned char name[] = "\x05" "Empty";
    VFormObject* empty = context.FindObjectByName(name);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPictureCache(false), nullptr);
}

} // namespace formpicturecache
