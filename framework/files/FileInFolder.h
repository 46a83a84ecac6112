// The file a folder stands for: a document handed over as a folder (or as
// a link to one) is the folder's first visible entry, or its first entry
// that is a link, whichever comes first in name order; links are followed
// to their end. Hidden entries (names starting with ".") are passed over
// unless they are links. Paths are UTF-8.
#pragma once

#include <string>

// True with *output the real path of the file found; false, *output left
// as it was, when the input is not a folder, the folder holds no such
// entry, the entry's link leads nowhere, or the entry is itself a folder.
bool FindFileInFolder(const std::string& input, std::string* output);
