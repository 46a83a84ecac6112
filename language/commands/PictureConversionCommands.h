// Pictures converted through the picture bridge: to and from BLOBs in an
// image format, read from and written to picture files, scaled into
// thumbnails, documents' icons as the desktop shows them, and the list of
// formats the bridge exports. Picture files and BLOBs are outside input:
// the bridge's importers check what they decode. One thread.
#pragma once

#include <cstdint>

constexpr int16_t kCommandPictureToGif = 671;
constexpr int16_t kCommandReadPictureFile = 678;
constexpr int16_t kCommandMakeThumbnail = 679;
constexpr int16_t kCommandWritePictureFile = 680;
constexpr int16_t kCommandPictureExportTypes = 681;
constexpr int16_t kCommandBlobToPicture = 682;
constexpr int16_t kCommandPictureToBlob = 692;
constexpr int16_t kCommandConvertPicture = 355;
constexpr int16_t kCommandGetDocumentIcon = 700;
// Convert picture without its three arguments, or with a codec the bridge
// does not compress with: runtime error 97 with this code (or the
// bridge's).
constexpr int16_t kMessageConvertPicture = 97;
constexpr int16_t kErrConvertPictureArguments = -9955;

// The largest picture file read.
constexpr int32_t kMaxPictureFile = 64 * 1024 * 1024;

void RegisterPictureConversionCommands();
