// The application's resource file: the one resource file through which the
// program's own resources (colour icons, pictures, string lists) are found
// when a caller names no other file. It is the engine bridge's resource file
// unless SetAppResourceFile names another (tools and tests); null before the
// start-up, when such lookups find nothing. The file stays its owner's.
#pragma once

class VResourceFile;

VResourceFile* AppResourceFile();
// Null goes back to the engine bridge's file.
void SetAppResourceFile(VResourceFile* file);
