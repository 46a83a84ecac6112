// Metafiles of the native drawing layer: opaque objects holding the bytes of
// an enhanced metafile (EMF) or a Windows metafile (WMF) in their published
// little-endian record formats. An object is only ever made from bytes that
// passed the checks below, so whoever reads its bytes back may walk its
// records without further bounds checks. Objects are owned by whoever made
// them and freed with the matching Delete (null is accepted and ignored).
//
// Checks made on creation:
// - EMF: an EMR_HEADER record first (type 1, record size at least 88 and a
//   multiple of 4), the signature " EMF" at offset 40, a total size (offset
//   48) between the header's size and the byte count, a multiple of 4, and
//   records that exactly tile that total (each at least 8 bytes, a multiple
//   of 4). Bytes beyond the total are not kept.
// - WMF: an optional placeable header (key 0x9AC6CDD7, 22 bytes; its
//   bounding box and units per inch give the frame), then the standard
//   header (type 1 or 2, header size 9 words, version 0x0100 or 0x0300) whose
//   size in words fits the bytes, and records (each at least 3 words) that
//   stay inside it up to the end record or the end. Only the standard part
//   is kept; the bytes read back are those of the standard metafile.
//
// Conversions between the two kinds keep every byte but translate no drawing
// record: an EMF made from WMF bytes carries the WMF in a Windows-metafile
// public comment (EMR_COMMENT, "GDIC", 0x80000001) between its header and
// end record, and the WMF made from an EMF carries the EMF in metafile
// comment escapes ("WMFC" chunks) followed by the mapping records, exactly
// as the system's own conversion embeds the original; making an EMF from
// such a WMF gives the embedded EMF back byte for byte. Playing metafiles is
// the painter's business.
#pragma once

#include <cstdint>

struct NativeMetafile;
using NativeMetafileRef = NativeMetafile*;
struct NativeWinMetafile;
using NativeWinMetafileRef = NativeWinMetafile*;

// A rectangle of a metafile header; frames are in hundredths of a millimetre
// with the right and bottom edges included, as the EMF header keeps them.
struct NativeMetafileRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Mapping modes of the conversions.
constexpr int32_t kNativeMapModeText = 1;
constexpr int32_t kNativeMapModeIsotropic = 7;
constexpr int32_t kNativeMapModeAnisotropic = 8;

// Record types and identifiers of the formats, for readers of the bytes.
constexpr uint32_t kEmfRecordHeader = 1;
constexpr uint32_t kEmfRecordEof = 14;
constexpr uint32_t kEmfRecordComment = 70;
constexpr uint32_t kEmfSignature = 0x464D4520;          // " EMF" as stored
constexpr uint32_t kEmfCommentGdic = 0x43494447;        // "GDIC" as stored
constexpr uint32_t kEmfCommentWindowsMetafile = 0x80000001;
constexpr uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kWmfRecordEof = 0x0000;
constexpr uint16_t kWmfRecordEscape = 0x0626;
constexpr uint16_t kWmfEscapeComment = 0x000F;           // MFCOMMENT
constexpr uint32_t kWmfCommentEmf = 0x43464D57;          // "WMFC" as stored

// --- enhanced metafiles ---
// A new metafile holding a copy of the bytes (the SetEnhMetaFileBits role);
// null when the bytes fail the checks or memory is short.
NativeMetafileRef NativeMetafileCreateFromBytes(const void* bytes, uint32_t length);
// A new metafile with the same bytes; null for null or when memory is short.
NativeMetafileRef NativeMetafileCopy(NativeMetafileRef metafile);
// The metafile's size in bytes (the GetEnhMetaFileBits role). With a buffer
// the bytes are copied into it when size holds them all, else nothing is
// copied and 0 is answered. Null metafile: 0.
uint32_t NativeMetafileGetBytes(NativeMetafileRef metafile, void* buffer, uint32_t size);
// The header's frame (rclFrame); false for null.
bool NativeMetafileGetFrame(NativeMetafileRef metafile, NativeMetafileRect* frame);
// The header's bounds in device pixels (rclBounds); false for null.
bool NativeMetafileGetBounds(NativeMetafileRef metafile, NativeMetafileRect* bounds);
void NativeMetafileDelete(NativeMetafileRef metafile);

// --- Windows metafiles ---
// The SetMetaFileBitsEx role, accepting a placeable header as well.
NativeWinMetafileRef NativeWinMetafileCreateFromBytes(const void* bytes, uint32_t length);
NativeWinMetafileRef NativeWinMetafileCopy(NativeWinMetafileRef metafile);
// The standard metafile's bytes (the GetMetaFileBitsEx role); buffer rules
// as for NativeMetafileGetBytes.
uint32_t NativeWinMetafileGetBytes(NativeWinMetafileRef metafile, void* buffer, uint32_t size);
// The frame of the placeable header in hundredths of a millimetre; false
// when the metafile came without one.
bool NativeWinMetafileGetFrame(NativeWinMetafileRef metafile, NativeMetafileRect* frame);
void NativeWinMetafileDelete(NativeWinMetafileRef metafile);

// --- conversions ---
// The SetWinMetaFileBits role: an enhanced metafile from WMF bytes (with or
// without a placeable header). A WMF that carries a complete embedded EMF
// gives that EMF. Otherwise the new EMF embeds the WMF (see above); its
// frame is (0, 0, xExt, yExt) for the isotropic and anisotropic modes with
// both extents above 0, else the placeable header's box, else the first
// window extent of the WMF taken as screen pixels, else empty. Null when
// the bytes fail the WMF checks or memory is short.
NativeMetafileRef NativeMetafileCreateFromWinMetafileBits(const void* bytes, uint32_t length, int32_t mapMode,
    int32_t xExt, int32_t yExt);
// The GetWinMetaFileBits role: WMF bytes for the metafile, the EMF embedded
// in comment escapes, then the mapping mode, the window origin at the
// frame's corner and the window extent of the frame's size (each cut to
// 16 bits), and the end record. Buffer rules as for NativeMetafileGetBytes.
uint32_t NativeMetafileGetWinMetafileBits(NativeMetafileRef metafile, int32_t mapMode, void* buffer,
    uint32_t size);
