// The Mac file type and creator of a local file (kept in the file's Mac
// information record by the toolbox layer), for the files the connection
// layer writes (fetched server files and connection favourites) and for
// the files the server offers.
#pragma once

#include <cstdint>

// Records type and creator; 0 or the system's error (a file system without
// extended attributes keeps nothing and answers 0).
[[nodiscard]] int32_t WriteFileTypeAndCreator(const char* path, uint32_t type, uint32_t creator);
// The recorded type; false when the file has none.
bool ReadFileType(const char* path, uint32_t* type);
