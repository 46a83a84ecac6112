// The server resource cache: pseudo resource files whose map comes from the
// server and whose data are fetched by request when first needed, kept in
// memory and copied into a local cache file with the server's stamp, so that
// the next session fetches only what changed. This header holds the session
// side (the server's file list, the structure file and its companion) and
// the entry of the server's change notices; the server-mode operations are
// slots of CPseudoResFile. Replies are checked against their length: a short
// or inconsistent reply is an error, never read past its end.
#pragma once

#include "platform/toolbox/TbTypes.h"

class CPseudoCustResFile;
class CPseudoResFile;
class VHandleArray;
class VPtrArray;
class VWordArray;
struct TbFSSpec;

// The creator of the cache files ('6+QK', or a built application's own).
extern uint32_t gPseudoCacheCreator;
constexpr uint32_t kPseudoDefaultCreator = FourCC("6+QK");

// The cache file's record of the client version that wrote it.
constexpr uint32_t kPseudoVersionType = FourCC("pver");
constexpr int16_t kPseudoVersionID = 0;

// Kinds of the server's files and of the files that play their roles.
constexpr uint32_t kPseudoKindStructure = FourCC("BAS5");
constexpr uint32_t kPseudoKindCompanion = FourCC("AlDB");
constexpr uint32_t kPseudoFileKindCompanion = FourCC("BASA");

// The first file reference of the server-backed files of a session.
constexpr int16_t kPseudoFirstServerFileRef = 32000;

// A cached copy is kept when its stamp is at most this many seconds older
// than the server's.
constexpr int64_t kPseudoCacheFreshSeconds = 30;

// The server file list of the session (from request 194): the references
// of the structure's file and of its companion's, 0 when not listed.
extern int32_t gServerStructureFileRef;
extern int32_t gServerCompanionFileRef;

// Sends request 194, records the server's files, and opens the structure's
// server file with its local cache at the file specification. Answers the
// reference number of the new file, or 0 (the error in PseudoResError).
int16_t OpenServerStructureFile(const TbFSSpec& cacheSpec);
// Marks the file as the structure file (kind 'BAS5'); null clears the mark.
void PseudoSetStructureFile(CPseudoResFile* file);
// The structure file, null when none is marked or it was closed.
CPseudoResFile* PseudoStructureFile();
// The companion of a server-backed file, created on first use.
CPseudoCustResFile* GetCompanionFile(CPseudoResFile* owner, uint32_t creator);
// Hands a change notice of the server to the server-backed file with that
// server file reference; the error words keep their values.
void PseudoApplyServerNotice(uint32_t type, int16_t id, int32_t serverFileRef, int16_t kind);

// The server halves of three operations of a server-backed file, which its
// GetAllOfType, GetResourceIDByName and SetResourceName hand on to:
// - up to count resources of the type in one request (201), taken as the
//   data of the type's entries in map order; a record of length 0 adds a
//   null handle; names come as zero-terminated texts the caller frees
//   (TbDisposePtr). A malformed reply gives 0 and changes nothing.
int16_t PseudoServerGetAllOfType(CPseudoResFile* file, uint32_t type, int16_t count,
    VHandleArray* handles, VWordArray* ids, VPtrArray* names);
// - the id of the named resource of the structure (request 168), 0 for none;
int16_t PseudoServerGetResourceIDByName(CPseudoResFile* file, uint32_t type,
    const unsigned char* name);
// - names a resource of the structure (request 170).
bool PseudoServerSetResourceName(CPseudoResFile* file, uint32_t type, int16_t id,
    const unsigned char* name);

// Whether a cached copy with that stamp may stand for the server's: the
// server's stamp is 0 to 30 seconds newer. Stamps are unsigned 32-bit
// seconds, compared without wrapping.
bool PseudoCachedStampIsFresh(uint32_t serverStamp, uint32_t cachedStamp);
