// The picture bridge: import of image files and image data into QuickDraw
// pictures, export of pictures to image formats by their four-character
// subtypes ('PNGf', 'JPEG', 'GIFf', 'TIFF'), the list of those exporters,
// and picture compression with the JPEG codec. The codecs are the native
// layer's (NativeImageCodec.h; GIF is written by GIFWriter.h); pictures
// are rendered to pixels through the registered picture player
// (PictureDrawHooks.h).
//
// Memory: toolbox handles and QuickTime handles (QuickTimeMemory.h) never
// cross; every result handle belongs to the caller. Errors of the imports:
// 0, 100 (kPictErrMemory) when memory ran out, 600 (kPictErrImport) for any
// other failure. Everything runs on the program's one thread.
#pragma once

#include "framework/graphics/QuickTimeMemory.h"

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"

class VFile;
struct NativeDeviceContext;
struct Rect;
template <typename T>
class VArrayListPtrOf;

// The bridge's version, in the place of QuickTime's: the major version in
// the high byte. The gates of the callers are 3.0 and 4.0.
constexpr uint32_t kPictureBridgeVersion = 0x04000000;

// Exporters' component type and the subtypes offered.
constexpr uint32_t kGraphicsExporterType = 0x67726578;   // 'grex'
constexpr uint32_t kGraphicsImporterType = 0x67726970;   // 'grip'
constexpr uint32_t kExportSubtypePng = 0x504E4766;       // 'PNGf'
constexpr uint32_t kExportSubtypeJpeg = 0x4A504547;      // 'JPEG'
constexpr uint32_t kExportSubtypeGif = 0x47494666;       // 'GIFf'
constexpr uint32_t kExportSubtypeWbmp = 0x57424D50;      // 'WBMP'
constexpr uint32_t kExportSubtypeTiff = 0x54494646;      // 'TIFF'
constexpr uint32_t kCodecTypeJpeg = 0x6A706567;          // 'jpeg'

// Errors of the exports and the compression, in QuickTime's numbering.
constexpr int16_t kBridgeErrMemory = -108;          // memory ran out
constexpr int16_t kBridgeErrNotAvailable = -2;      // no counterpart here (dialogs, other codecs)
constexpr int16_t kBridgeErrBadPicture = -8960;     // the picture is empty or has no frame
constexpr int16_t kBridgeErrNoExporter = -2003;     // no exporter for the subtype
constexpr int16_t kBridgeErrNoPlayer = -2010;       // no picture player is registered

// The spatial compression settings (14 bytes in their stored form).
struct SpatialSettings {
    uint32_t codecType = kCodecTypeJpeg;
    uint32_t codec = 0;          // 0: any
    int16_t depth = 0;           // 0: the codec's default
    uint32_t spatialQuality = 512;   // 0 to kMaxSpatialQuality; 512 normal
};
constexpr int32_t kMaxSpatialQuality = 1024;

// One import or export format.
class VQT_IEComponentInfo : public VObject {
public:
    uint32_t fComponentType = 0;
    uint32_t fComponentSubtype = 0;
    VStr<255> fName;
    VStr<255> fInfo;
    uint32_t fFileType = 0;
    uint32_t fCreator = 0;
    uint32_t fExtension = 0;     // four characters, as a four-character code
};

// --- start-up and shutdown ---
// Starts the bridge and registers its file import with the picture values.
void PictureModuleStartup();
// The version the bridge offers (0 when the codecs cannot be used).
uint32_t QuickTimeStartup();
// Unregisters the file import; the version becomes 0.
void PictureModuleShutdown();
uint32_t GetQuickTimeVersion();

// --- import ---
// The image file as a QuickDraw picture in a new toolbox handle (header
// words in the machine's order); null with *error 100 or 600.
Handle ImportPictureFile(VFile& file, int16_t* error);
// The image bytes of the toolbox handle as a picture, the same way.
Handle ImportPictureFromData(Handle data, int16_t* error = nullptr);

// --- export ---
// The picture's image file in the subtype's format in a new toolbox handle;
// null when there is no exporter, no player or no memory.
Handle ExportPictureToHandle(Handle picture, uint32_t subtype);
// Writes the picture's image file at the file's path (made or replaced).
// The settings flag is ignored (no settings dialog here); the choose flag
// asks for a file dialog, which does not exist here: kBridgeErrNotAvailable.
// *outFile (when given) is always null: no file was chosen. 0 or an error.
int16_t ExportPictureToFile(VFile& file, Handle picture, uint32_t subtype, bool settingsFlag, bool chooseFlag,
    VFile** outFile);
// The formats of the component type ('grex'): a new list the caller owns
// (its elements with it); empty for any other type or without the bridge.
VArrayListPtrOf<VQT_IEComponentInfo*>* ListExportComponents(uint32_t componentType);

// --- compression ---
// The source picture compressed with the settings' codec and quality into
// the destination picture (its bytes replaced); JPEG only.
int16_t CompressPictureWithCodec(QTHandle source, QTHandle destination, const SpatialSettings& settings);
// An empty picture, as the destination of a compression; the caller's,
// freed with DisposeQTPicture.
QTHandle NewEmptyQTPicture();
void DisposeQTPicture(QTHandle picture);

// --- drawing ---
// The picture rendered at its frame size and copied into the destination
// rectangle of the device context, stretched (colour on colour) when the
// sizes differ. 0, or a bridge error with nothing drawn.
int16_t DrawQTPictureDIB(NativeDeviceContext* dc, QTHandle picture, const Rect& destination);
