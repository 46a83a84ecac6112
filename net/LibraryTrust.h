// Whether a file of code (a network component, a plug-in library) or the
// resources that describe it may be loaded: it must be a regular file that
// neither its group nor other users may write, owned by the running user or
// by the system, in a folder that neither its group nor other users may
// write. Anything else could have been put there by someone else.
#pragma once

#include <string>

// True when the file at path, in folder, may be loaded. On refusal, *why
// (when given) receives the reason, beginning with the path at fault.
bool MayLoadTrustedFile(const std::string& path, const std::string& folder, std::string* why);

// True when path (links resolved) lies inside root (links resolved) or is
// root itself. False when either does not exist.
bool PathIsInsideFolder(const std::string& path, const std::string& root);
