// A picture shape: picture data (owned, may be null) in a box, with the
// display format and drawing mode by which the painter fits and copies it.
// Every shape operation is VShape's; the box follows the data only when
// the picture is made.
#pragma once

#include "framework/graphics/VShape.h"

#include <memory>

class VImageData;
class VResourceFile;
class VString;

// Display formats and drawing modes the painter gives a meaning to.
constexpr int16_t kPictureDisplayDefault = 1;
constexpr int16_t kPictureDisplayTiled = 3;
constexpr int16_t kPictureDrawCopy = 0;
constexpr int16_t kPictureDrawWhiteTransparent = 8;

constexpr uint32_t kPictureResourceType = FourCC("PICT");

class VPicture : public VShape {
public:
    // Takes the data; the box is (0, 0) with the data's size.
    explicit VPicture(VImageData* data);
    // The 'PICT' resource of the file, by name when a non-empty one is
    // given, else by id, copied into new kind-1 data (a resource file keeps pictures
    // big-endian; the copy has its header words in the machine's order).
    // Without such a resource the picture has no data and an empty box.
    VPicture(VResourceFile* file, int16_t id, const VString* name);
    // New data of the kind filled from a copy of the bytes; no data for a
    // kind without a class.
    VPicture(const void* bytes, int32_t length, int32_t kind);
    VPicture(const VPicture&) = delete;
    VPicture& operator=(const VPicture&) = delete;
    ~VPicture() override;

    // Deletes the current data and takes the given one; the box stays.
    void SetData(VImageData* data);
    VImageData* GetData() const { return fData.get(); }

    int16_t GetDisplayFormat() const { return fDisplayFormat; }
    void SetDisplayFormat(int16_t format) { fDisplayFormat = format; }
    int16_t GetDrawingMode() const { return fDrawingMode; }
    void SetDrawingMode(int16_t mode) { fDrawingMode = mode; }

private:
    void FitBoxToData();

    std::unique_ptr<VImageData> fData;
    int16_t fDisplayFormat = kPictureDisplayDefault;
    int16_t fDrawingMode = kPictureDrawCopy;
};
