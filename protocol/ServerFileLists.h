// The files a server offers (the structure's resource file, plug-ins,
// extras, a client upgrade): the requests that list and fetch them, the
// list reply's layout, and the check every name that arrives in it passes
// before it names a file on either side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;

// --- requests ---
constexpr int16_t req_getcheckres = 117;
constexpr int16_t req_getindresstruct = 121;
constexpr int16_t req_GetKQXCatInfo = 143;
constexpr int16_t req_GetFileFinder = 144;

// --- wire layout of the list reply (request 143) ---
constexpr int32_t kServerFileListHeaderSize = 66;
constexpr int32_t kServerFileEntrySize = 84;
constexpr int32_t kServerFileNameField = 32;      // Pascal, at most 31 characters
constexpr int32_t kServerFileBaseNameField = 64;  // Pascal, at most 63 characters
constexpr int32_t kServerFileRequestSize = 68;    // request 144's payload
constexpr int32_t kServerFileChunk = 2048;        // transfer buffer of a file
constexpr int32_t kStructureImageChunk = 512;     // transfer buffer of the structure image

// --- the requests' payloads ---
// 143 {u32 kind code}; 144 {u32 kind code, the file's Pascal name in a
// field of 64 bytes (the server reads the first 32, at most 31 characters)};
// 121 {s16 which image, 1}.
constexpr int32_t kServerFileRequestNameField = 64;

struct ServerFileListRequest {
    uint32_t kind = 0;
};

struct ServerFileFetchRequest {
    uint32_t kind = 0;
    // Pascal, at most kServerFileNameField - 1 characters.
    unsigned char name[kServerFileNameField] = {};
};

struct StructureImageRequest {
    int16_t which = 1;
};

std::vector<uint8_t> EncodeServerFileList(const ServerFileListRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const ServerFileListRequest& m, bool swap) { return EncodeServerFileList(m, swap); }
bool DecodeServerFileList(WireReader& reader, int32_t length, ServerFileListRequest* request);
// The name is cut to its field's characters.
std::vector<uint8_t> EncodeServerFileFetch(const ServerFileFetchRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const ServerFileFetchRequest& m, bool swap) { return EncodeServerFileFetch(m, swap); }
// False when the payload is shorter than the kind and the name's field; a
// longer length byte is cut to the field.
bool DecodeServerFileFetch(WireReader& reader, int32_t length, ServerFileFetchRequest* request);
std::vector<uint8_t> EncodeStructureImage(const StructureImageRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const StructureImageRequest& m, bool swap) { return EncodeStructureImage(m, swap); }
bool DecodeStructureImage(WireReader& reader, int32_t length, StructureImageRequest* request);

// One file the server offers (host order).
struct ServerFileEntry {
    unsigned char name[kServerFileNameField] = {};          // the file's name on the server
    unsigned char requestName[kServerFileNameField] = {};   // empty: ask by name
    uint32_t type = 0;
    uint32_t creator = 0;
    uint32_t modificationDate = 0;   // seconds since 1904
    int32_t dataLength = 0;
    int32_t resourceLength = 0;
};

// The reply to request 143.
struct ServerFileList {
    unsigned char baseName[kServerFileBaseNameField] = {};
    std::vector<ServerFileEntry> entries;
};

// Reads a list reply (already in host order) field by field. 0, or
// kServerFilesErrBadList for a reply shorter than its count says, a
// negative count, or a name longer than its field. list is written only on
// success.
constexpr int16_t kServerFilesErrBadList = -20002;
[[nodiscard]] int16_t ParseServerFileList(const uint8_t* bytes, int32_t length, ServerFileList* list);
// The reverse (host order), for the server and the tests: 0, or
// kServerFilesErrBadList when a name does not fit its field or the count
// does not fit 16 bits.
[[nodiscard]] int16_t WriteServerFileList(const ServerFileList& list, std::vector<uint8_t>* bytes);

// True when name (UTF-8) may be used as one item inside a folder: not
// empty, not "." or "..", no '/', '\' or zero byte.
bool IsSafeLocalName(const std::string& name);
