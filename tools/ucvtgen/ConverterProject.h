// The build's converter generator as a conversion-table project: the project
// of the program's converters (one setting per script that has code pages:
// a dialect of the script, its Mac code page, or the Windows one when it has
// none, and its Windows code page, default options), and the build of a
// project's converter files by the program's own table builder, as the table
// tool builds the ticked rows of a project it has opened and saves them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the project of the program's converters; false with a message in
// error when it cannot.
bool WriteConverterProject(const std::string& projectPath, std::string& error);

// Loads every code-page mapping "<code page>.txt" of the folder (written by
// codepages.pl from Perl's Encode) into the code-page layer, so that those
// code pages are converted by their own tables. False with a message in
// error when the folder cannot be read, holds no mapping or a mapping is
// malformed.
bool LoadCodePageTables(const std::string& folder, std::string& error);

// Reads the project, builds its settings and writes one converter file per
// script into the folder. A code page served by a stand-in converter (one
// whose mapping was not loaded) is refused. The scripts written go to written; the build's
// remarks to diagnostics when given. False with a message in error when the
// project cannot be read, holds no setting, or a script of it got no file.
bool BuildConverterProject(const std::string& projectPath, const std::string& folder,
    std::vector<int32_t>& written, std::string* diagnostics, std::string& error);
