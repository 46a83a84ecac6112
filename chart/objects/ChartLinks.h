// What ties a chart document to files outside it: the document link records
// of an area (a named list of the page's objects published as a picture
// file), the file link record an object keeps after its fixed part (the
// linked file's modification time, type and name), the picture files the
// links read and write, and the module's answers about linked files.
//
// Linked files live in the module's current folder, named by at most 31
// characters; a name holding "/", or "." or "..", names no file. A picture
// file is 512 header bytes followed by the picture, whose size word and
// frame are big-endian in the file. A file's type is the one stored with
// it, else its extension's (".pict", ".pct": 'PICT'; ".txt", ".tab",
// ".ttr": 'TTR '). Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

constexpr uint32_t kLinkTypePicture = 0x50494354;   // 'PICT'
constexpr uint32_t kLinkTypeText = 0x54545220;      // 'TTR '

// The link errors.
constexpr int16_t kChartErrNoSuchLink = 5;
constexpr int16_t kChartErrNotLinkable = 21;
constexpr int16_t kChartErrLinkInUse = 22;
constexpr int16_t kChartErrNameInUse = 37;

constexpr int16_t kLinkNameMax = 31;
constexpr int32_t kPictureFileHeader = 512;
// The picture's size word and frame.
constexpr int32_t kPictureHeader = 10;
// Picture files and text files larger than these are refused.
constexpr int64_t kMostPictureFileBytes = 16 << 20;
constexpr int64_t kMostTextFileBytes = 8 << 20;
// The largest side of a picture placed in a document, in points.
constexpr int32_t kMostPictureSide = 7776;

// --- document link records ---
struct DocumentLinkRecord {
    Handle next;
    uint8_t changed;
    Handle members;      // the ids of the page's objects that belong to the link (32 bits each)
    Handle droppedCopy;  // kept when marked objects are dropped
    int32_t id;          // the link's kind ('PICT')
    unsigned char name[1];   // Pascal string, as long as its length byte says
};

inline DocumentLinkRecord* LinkOf(Handle record)
{
    return reinterpret_cast<DocumentLinkRecord*>(*record);
}

[[nodiscard]] OSErr NewLinkRecord(int16_t nameLength, Handle* out);
// A record of that id, name and members (nothing made on failure).
[[nodiscard]] OSErr NewNamedLinkRecord(int32_t id, const unsigned char* name, const std::vector<int32_t>& members,
    Handle* out);
[[nodiscard]] OSErr SetLinkName(const unsigned char* name, Handle record);
void GetLinkIdName(Handle record, int32_t* id, unsigned char* name);
void DisposeLinkRecord(Handle* variable);
void AppendLinkRecord(ChartArea& area, Handle record);
void RemoveLinkRecord(ChartArea& area, Handle record);
void DisposeLinkRecords(ChartArea& area);
// The first record of that id whose name is equal (case ignored); null.
Handle FindLinkRecord(const ChartArea& area, int32_t id, const unsigned char* name);
std::vector<int32_t> LinkMembers(Handle record);
[[nodiscard]] OSErr SetLinkMembers(Handle record, const std::vector<int32_t>& ids);
// Members whose objects are marked for removal (flag bit 15) leave every
// record; a record that lost one is marked changed and the area's links
// stale.
void DropMarkedLinkObjects(ChartArea& area);

// Names equal but for the case of their letters.
bool SameLinkName(const unsigned char* a, const unsigned char* b);

// --- an object's file link record ---
struct ObjectFileLink {
    int64_t modified = 0;   // seconds since 1970
    uint32_t type = 0;
    unsigned char name[kLinkNameMax + 1] = {};
};
// False when the object has no record (or one of length 0).
bool GetObjectFileLink(Handle object, ObjectFileLink* out);
// Call it before anything keeps a pointer into the object: the block grows.
[[nodiscard]] OSErr SetObjectFileLink(Handle object, const ObjectFileLink& link);
void ClearObjectFileLink(Handle object);

// --- files ---
// The module's current folder (the working folder until a file dialog
// chooses another).
std::string ModuleFolder();
void SetModuleFolder(const std::string& folder);
// The path of a link name in the module's folder; empty for a name that
// names no file.
std::string LinkedFilePath(const unsigned char* name);
// The type of the file; 0 when it has none of the two.
uint32_t LinkedFileType(const std::string& path);

// A picture file's bytes as a picture (its header made native): 21 for a
// file too short, too large, or whose frame is reversed or larger than a
// document side; memory errors pass through.
[[nodiscard]] int16_t ReadPictFileData(const uint8_t* data, int64_t size, Handle* picture);
[[nodiscard]] int16_t OpenPictFile(const std::string& path, Handle* picture);
// The picture of the objects (their frame in points, then their chart
// data) in a new handle.
[[nodiscard]] int16_t MakeObjectsPicture(ChartArea& area, const std::vector<Handle>& objects, Handle* picture);
// The objects' picture written as a picture file at path (replaced when it
// exists; deleted again on any error), typed 'PICT' for the creator 'KQ06'.
[[nodiscard]] int16_t SavePictureFile(ChartArea& area, const std::string& path, const std::vector<Handle>& objects);

// --- the module's answers about linked files ---
// No host service stands behind these: a name is in use when a file of
// that name and type is in the module's folder, and announcing or
// releasing a link always succeeds.
bool LinkedNameInUse(const unsigned char* name, uint32_t type);
[[nodiscard]] int16_t AnnounceLinkedFile(const unsigned char* name, uint32_t type);
[[nodiscard]] int16_t ReleaseLinkedFile(const unsigned char* name);

} // namespace plotwell
