// Writes compiled resources into a new Mac-style resource file through the
// toolbox layer's resource files.
#pragma once

#include "tools/rescomp/ResourceSource.h"

#include <string>
#include <vector>

// Replaces the file at path by one holding the resources; two resources of
// the same type and id are refused. Answers false with the reason in error.
bool WriteResourceFile(const std::string& path, const std::vector<SourceResource>& resources,
    std::string& error);
