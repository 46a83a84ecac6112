// Replacing a whole file's contents so that a reader, or the file after a
// crash, sees either the old contents or the new ones, never a mixture or a
// cut file: the bytes go to a new file beside the target, reach the disk, and
// the new file is then renamed over the target. The target keeps its
// permission bits and its Mac type and creator record.
#pragma once

#include <cstdint>

// Writes count bytes of data as the whole contents of the file at path (a
// POSIX path in UTF-8), creating it when it does not exist. A symbolic link
// is followed: the file it names is replaced, the link stays. Answers 0 or
// the operating system's error number; on failure the target is untouched
// and no temporary file is left behind.
int32_t TbNativeReplaceFile(const char* path, const void* data, int32_t count);
